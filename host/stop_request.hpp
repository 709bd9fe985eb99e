// The one process-wide flag: the number of a SIGTERM or SIGHUP that asked the run to stop, or 0.
// Set only from the signal handler; read at each line or screen step.
#pragma once

#include <csignal>

namespace sniplist {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by a signal handler.
extern volatile std::sig_atomic_t g_stop_signal;

}  // namespace sniplist
