// The one process-wide flag: the number of a SIGTERM or SIGHUP that asked the run to stop, or 0.
// Set only from the signal handler; read at each line or screen step, which then throws
// StopRequested, and by the helper threads' waits. Needs nothing but the standard library.
//
// Set in host/posix_job_control.cpp (the handler). Noticed in:
// - splitter/listing_reader.cpp: at each line and each run of plain lines taken at once;
// - files/read_channel.cpp: at each refill of the buffer, and after a read that failed (given
//   up for the stop: see below);
// - console/text_console.cpp: at each console operation, while a step waits for the pacer's
//   write, and when the pacer is stopped (its write is cut short);
// - host/posix_file_system.cpp: a read interrupted by the signal is not made again;
// - host/stream_write.cpp: a write to standard output or error waits only so long;
// - host/posix_keyboard.cpp: the wait for a key ends;
// - app/run_sequence.cpp: at the end, where the run ends by the signal and says nothing more.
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
