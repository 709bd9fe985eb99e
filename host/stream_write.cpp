#include "host/stream_write.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "host/stop_request.hpp"

namespace sniplist {
namespace {

// How long a write waits for the terminal between looks at the stop request, and how long in
// all it may still wait once a stop is requested: the run must end even when nobody reads.
constexpr int kWaitSliceMs = 50;
constexpr int kStopBudgetMs = 200;

bool takes_now(int fd) {
  pollfd out{fd, POLLOUT, 0};
  return ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
}

}  // namespace

int write_stream(int fd, std::string_view bytes, StreamWait wait) noexcept {
  const bool bounded = wait == StreamWait::UntilStop || wait == StreamWait::UntilStopMayBlock;
  int stop_waited_ms = 0;
  while (!bytes.empty()) {
    if (wait == StreamWait::UntilStopMayBlock && g_stop_signal != 0 && !takes_now(fd)) {
      return EAGAIN;
    }
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    const int error = written < 0 ? errno : EIO;
    const bool interrupted = error == EINTR;
    const bool not_ready = error == EAGAIN || error == EWOULDBLOCK;
    if (!interrupted && !not_ready) {
      return error;  // refused for good
    }
    if (!bounded) {
      if (interrupted) continue;
      if (wait == StreamWait::Never) return error;
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, -1);
      continue;
    }
    if (g_stop_signal != 0) {
      if (stop_waited_ms >= kStopBudgetMs) {
        return error;  // the run is ending by a signal and nobody takes the bytes
      }
      stop_waited_ms += kWaitSliceMs;
    }
    if (not_ready || g_stop_signal != 0) {
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, kWaitSliceMs);
    }
  }
  return 0;
}

}  // namespace sniplist
