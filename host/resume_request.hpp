// Set by the SIGCONT handler when a suspended run goes on (Ctrl-Z, then fg): whatever the shell
// printed meanwhile is on the terminal, so the next frame draws the whole picture again.
#pragma once

#include <atomic>

namespace sniplist {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by a signal handler.
extern std::atomic<int> g_resumed;
// A signal handler may write it and any thread read it only if no lock stands behind it.
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace sniplist
