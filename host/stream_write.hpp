// Writes to standard output and standard error, which the program shares with others: a
// partial write is continued, an interrupted one (EINTR) made again, and a descriptor that
// takes nothing now (EAGAIN, a non-blocking one whose reader is behind) is dealt with as the
// caller says.
#pragma once

#include <string_view>

namespace sniplist {

enum class StreamWait {
  // What a full descriptor does not take is dropped: before the run, with nothing to wait by.
  Never,
  // Waited for as long as it takes: a plain answer (--help, --version).
  AsLongAsItTakes,
  // Waited for, in slices; once a stop is requested, only for a bounded time in all, so that
  // an output nobody reads cannot hold the run.
  UntilStop,
  // The same, for a descriptor on which a write may block for as long as nobody reads: once a
  // stop is requested it gets only what it takes at once.
  UntilStopMayBlock,
};

// 0 once every byte went; else the errno of the write refused for good (EPIPE, EBADF, a full
// device; EIO for a write that took nothing), or EAGAIN where the wait gave up.
int write_stream(int fd, std::string_view bytes, StreamWait wait) noexcept;

}  // namespace sniplist
