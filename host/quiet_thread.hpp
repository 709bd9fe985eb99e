// A helper thread of the program's own that takes no signals: SIGTERM, SIGHUP and the job-control
// signals always reach the main thread, whose handlers and steps act on them. Only
// interrupt_quiet_thread() reaches it, to cut short a system call it waits in.
#pragma once

#include <functional>
#include <thread>

namespace sniplist {

// The body takes no exception out of the thread (that would end the process): what it cannot
// do it leaves as a value for the main thread to act on. Throws std::system_error when no
// thread can be had and std::bad_alloc when no memory for one, with nothing started.
std::thread start_quiet_thread(std::function<void()> body);
// The thread's waiting system call returns (EINTR) and it goes on as its code says.
void interrupt_quiet_thread(std::thread& thread);

}  // namespace sniplist
