// Set by the SIGCONT handler when a suspended run goes on (Ctrl-Z, then fg): whatever the shell
// printed meanwhile is on the terminal, so the next frame draws the whole picture again.
#pragma once

#include <csignal>

namespace sniplist {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by a signal handler.
extern volatile std::sig_atomic_t g_resumed;

}  // namespace sniplist
