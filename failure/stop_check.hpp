// The check made at each line or screen step: a pending SIGTERM or SIGHUP stops the run there.
#pragma once

#include "failure/failure.hpp"
#include "host/stop_request.hpp"

namespace sniplist {

inline void check_stop_request() {
  if (g_stop_signal != 0) {
    throw StopRequested(g_stop_signal);
  }
}

}  // namespace sniplist
