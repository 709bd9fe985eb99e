// The time the display paces its frames by, and Ctrl-Z held back while a frame is owed to the
// terminal, so that a suspended run leaves its picture current on the screen.
#pragma once

#include <cstdint>

namespace sniplist {

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // A monotonic time in nanoseconds; only differences mean anything.
  virtual std::int64_t now_ns() const = 0;
  // While held, a Ctrl-Z only records its request; suspend_if_requested() carries it out.
  virtual void hold_suspend() = 0;
  // From here on a Ctrl-Z suspends at once again; a request recorded meanwhile stays recorded.
  virtual void release_suspend() = 0;
  virtual bool suspend_requested() const = 0;
  // Carries out a recorded Ctrl-Z: the terminal given back, the process stopped as Ctrl-Z stops
  // it; returns once it is continued (fg). Does nothing when no request is recorded.
  virtual void suspend_if_requested() = 0;
};

}  // namespace sniplist
