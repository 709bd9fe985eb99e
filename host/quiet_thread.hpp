// A helper thread of the program's own that takes no signals: SIGTERM, SIGHUP and the job-control
// signals always reach the main thread, whose handlers and steps act on them. Only
// interrupt_quiet_thread() reaches it, to cut short a system call it waits in.
#pragma once

#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

namespace sniplist {

// The body takes no exception out of the thread (that would end the process): what it cannot
// do it leaves as a value for the main thread to act on. Throws std::system_error when no
// thread can be had and std::bad_alloc when no memory for one, with nothing started.
std::thread start_quiet_thread(std::function<void()> body);
// The cores the process may run on (its affinity); 1 when that cannot be asked.
unsigned usable_cores();

// The thread's waiting system call returns (EINTR) and it goes on as its code says.
void interrupt_quiet_thread(std::thread& thread);

// A helper thread is only ever a speed-up: `start` starts one (a thread, or an object that
// starts its thread and takes the memory it needs), and what it returns is returned. Where no
// thread can be had (a process limit) or no memory for it, an empty value (a thread that is not
// joinable, a null pointer), with nothing started: the caller does the work itself.
template <class Start>
std::invoke_result_t<Start> try_start_quiet_thread(Start&& start) {
  try {
    return start();
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return {};
}

// The shape of a helper thread's body, which takes no exception out of the thread: `work`, and
// where an exception ends it, `rescue`, called while that exception is handled (so
// std::current_exception() gives it), to leave what happened for the main thread to act on. An
// exception out of `rescue` itself (not even the lock can be had) is dropped: nothing more can
// be done from this thread. True when `work` ended on an exception.
template <class Work, class Rescue>
bool run_or_rescue(Work&& work, Rescue&& rescue) noexcept {
  try {
    work();
    return false;
  } catch (...) {
    try {
      rescue();
    } catch (...) {
      // Not even that: nothing more can be done from this thread.
    }
    return true;
  }
}

}  // namespace sniplist
