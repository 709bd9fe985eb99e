/*
 * Makes each POSIX part through its factory, owns them all, and lends them out together as one
 * Host.
 */
#include "host/posix_host.hpp"

namespace sniplist {

PosixHost::PosixHost()
    : terminal_(make_posix_terminal()),
      keyboard_(make_posix_keyboard()),
      signals_(make_posix_signals()),
      files_(make_posix_file_system()),
      frame_clock_(make_posix_frame_clock()) {}

PosixHost::~PosixHost() = default;

// The Host only borrows the parts, so it must not be used after this PosixHost is destroyed.
Host PosixHost::host() {
  return Host{*terminal_, *keyboard_, *signals_, *files_, frame_clock_.get()};
}

}  // namespace sniplist
