/*
 * Closes the parked handles of one reused file, remembers which file the run wrote, and holds
 * short output in memory. Text gathers in writing_ and becomes bytes_ only at finish_writing;
 * forget drops those bytes and records the written file's identity, which left_behind compares
 * with what stands at the path.
 */
#include "files/kept_file.hpp"

#include <algorithm>
#include <utility>

namespace sniplist {
namespace {

// The most bytes of the kept file that are held to be read back without reading the file.
constexpr std::size_t kKnownBytesLimit = 256;

}  // namespace

bool KeptFile::holds(std::string_view path) const {
  return std::any_of(parked_.begin(), parked_.end(), [&](const std::optional<Parked>& parked) {
    return parked && parked->path == path;
  });
}

HostError KeptFile::forget() {
  bytes_known_ = false;
  HostError first = HostError::None;
  const OpenMode order[] = {older_, older_ == OpenMode::Read ? OpenMode::Write : OpenMode::Read};
  for (const OpenMode mode : order) {
    std::optional<Parked>& kept = parked_[slot_of(mode)];
    if (!kept) {
      continue;
    }
    // The identity has to be taken before the close below gives the handle up; a parked inode of 0
    // counts as unknown, so the host is asked.
    if (mode == OpenMode::Write && written_this_run_ && kept->path == written_.path &&
        !written_.identity) {
      // What the run wrote there: the end removes the name only while it names this file.
      const HostResult<EntryInfo> identity =
          kept->identity.inode != 0 ? HostResult<EntryInfo>{kept->identity, HostError::None}
                                    : files_.identify(kept->handle.get());
      if (identity.ok() && identity.value.inode != 0) {
        written_.identity = identity.value;
      }
    }
    const HostError closed = files_.close(kept->handle.release());
    if (first == HostError::None) {
      first = closed;
    }
    kept.reset();
  }
  return first;
}

void KeptFile::note_written_this_run(std::string path) {
  written_this_run_ = true;
  written_.path = std::move(path);
  written_.identity.reset();
  written_.removed = false;
}

void KeptFile::note_removed(std::string_view path) {
  if (wrote_at(path)) {
    written_.removed = true;
  }
}

bool KeptFile::left_behind() {
  if (!written_this_run_ || written_.removed) {
    return false;
  }
  const HostResult<EntryInfo> info = files_.stat(written_.path);
  if (!info.ok() || info.value.kind != EntryKind::Regular || info.value.is_link) {
    return false;
  }
  // With no identity recorded, a regular file at the path is enough to count as the run's.
  return !written_.identity || same_file(*written_.identity, info.value);
}

void KeptFile::writer_opened() {
  writing_.clear();
  writing_known_ = true;
}

void KeptFile::hold_written(std::string_view text, LineEnd line_end) {
  // Two bytes are counted for a line end even when none follows: from empty, 254 bytes of text are
  // held and 255 are not. Once over, note_written stops calling here until writer_opened or
  // finish_writing resets the flag.
  writing_known_ = writing_.size() + text.size() + 2 <= kKnownBytesLimit;
  if (writing_known_) {
    writing_.append(text);
    if (line_end == LineEnd::Yes) {
      writing_.append("\r\n");
    }
  } else {
    writing_.clear();
  }
}

void KeptFile::finish_writing() {
  bytes_known_ = writing_known_;
  bytes_ = std::move(writing_);
  writing_.clear();
  writing_known_ = true;
}

}  // namespace sniplist
