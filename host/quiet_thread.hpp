// A helper thread of the program's own that takes no signals: SIGTERM, SIGHUP and the job-control
// signals always reach the main thread, whose handlers and steps act on them. Only
// interrupt_quiet_thread() reaches it, to cut short a system call it waits in.
#pragma once

#include <functional>
#include <thread>

namespace sniplist {

std::thread start_quiet_thread(std::function<void()> body);
// The thread's waiting system call returns (EINTR) and it goes on as its code says.
void interrupt_quiet_thread(std::thread& thread);

}  // namespace sniplist
