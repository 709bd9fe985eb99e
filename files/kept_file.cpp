#include "files/kept_file.hpp"

#include <algorithm>
#include <utility>

namespace sniplist {
namespace {

// The most bytes of the kept file that are held to be read back without reading the file.
constexpr std::size_t kKnownBytesLimit = 256;

}  // namespace

std::optional<KeptFile::Parked> KeptFile::take(OpenMode mode) {
  const auto slot =
      std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.mode == mode; });
  if (slot == slots_.end()) {
    return std::nullopt;
  }
  std::optional<Parked> taken(std::move(slot->parked));
  slots_.erase(slot);
  return taken;
}

void KeptFile::give_back(OpenMode mode, Parked parked) {
  slots_.push_back(Slot{.mode = mode, .parked = std::move(parked)});
}

bool KeptFile::holds(std::string_view path) const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [&](const Slot& slot) { return slot.parked.path == path; });
}

HostError KeptFile::forget() {
  bytes_known_ = false;
  HostError first = HostError::None;
  for (Slot& slot : slots_) {
    const HostError closed = files_.close(slot.parked.handle.release());
    if (first == HostError::None) {
      first = closed;
    }
  }
  slots_.clear();
  return first;
}

void KeptFile::writer_opened() {
  writing_.clear();
  writing_known_ = true;
}

void KeptFile::note_written(std::string_view text, bool end_line) {
  if (!writing_known_) {
    return;
  }
  writing_known_ = writing_.size() + text.size() + 2 <= kKnownBytesLimit;
  if (writing_known_) {
    writing_.append(text);
    if (end_line) {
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
