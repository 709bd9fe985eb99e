// A helper thread of the program's own that takes no signals: SIGTERM, SIGHUP and the job-control
// signals always reach the main thread, whose handlers and steps act on them.
#pragma once

#include <functional>
#include <thread>

namespace sniplist {

std::thread start_quiet_thread(std::function<void()> body);

}  // namespace sniplist
