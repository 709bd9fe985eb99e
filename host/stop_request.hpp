// The one process-wide flag: the number of a SIGTERM or SIGHUP that asked the run to stop, or 0.
// Set only from the signal handler; read at each line or screen step, which then throws
// StopRequested, and by the helper threads' waits. Needs nothing but the standard library.
#pragma once

#include <atomic>
#include <exception>

namespace sniplist {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by a signal handler.
extern std::atomic<int> g_stop_signal;
// A signal handler may write it and any thread read it only if no lock stands behind it.
static_assert(std::atomic<int>::is_always_lock_free);

// Thrown at the next line or screen step after SIGTERM or SIGHUP asked the run to stop.
class StopRequested : public std::exception {
 public:
  explicit StopRequested(int signal_number) noexcept : signal_number_(signal_number) {}
  int signal_number() const noexcept { return signal_number_; }
  const char* what() const noexcept override { return "sniplist stop request"; }

 private:
  int signal_number_;
};

// The check made at each line or screen step: a pending SIGTERM or SIGHUP stops the run there.
inline void check_stop_request() {
  if (g_stop_signal != 0) {
    throw StopRequested(g_stop_signal);
  }
}

}  // namespace sniplist
