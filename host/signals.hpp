// Break keys and stop requests. While held, SIGINT and SIGQUIT are ignored, and SIGTERM and SIGHUP
// only record a stop request (see stop_request.hpp) that the run acts on at its next step.
#pragma once

namespace sniplist {

class Signals {
 public:
  virtual ~Signals() = default;
  // Saves the earlier dispositions and installs the run's own.
  virtual void hold() = 0;
  // Puts back the dispositions saved by hold(). Does nothing when nothing is held.
  virtual void release() = 0;
  // Ends the process by `signal_number` with its default action (used after a stop request,
  // once files and terminal are given back). Returns only if the signal did not end it.
  virtual void end_by(int signal_number) = 0;
};

}  // namespace sniplist
