#include "files/channel_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "files/medium_failure.hpp"

namespace sniplist {

ChannelWriter::ChannelWriter(FileSystem& files, UniqueHandle handle, std::uint64_t cut_from,
                             bool may_go_behind, WriteBehindOnDemand& behind)
    : files_(files),
      handle_(std::move(handle)),
      behind_(behind),
      cut_from_(cut_from),
      may_go_behind_(may_go_behind) {}

void ChannelWriter::write_at_offsets() { at_offsets_ = true; }

void ChannelWriter::write(std::string_view text, LineEnd line_end, CallSite site) {
  const std::string_view end_bytes = line_end == LineEnd::Yes ? "\r\n" : "";
  // A file written through whole buffers is written behind: every byte goes through them.
  const bool behind = may_go_behind_ && !at_offsets_ && behind_.wanted();
  if (text.size() >= kDirectWriteSize && !behind) {
    // A long text (the splitter hands over whole runs of lines) goes to the file straight from
    // the caller's memory after what is buffered: one copy less. Tested first: a long
    // text that would still fit into the buffer must not be copied there.
    flush();
    write_out(text);
    std::memcpy(buffer_.data(), end_bytes.data(), end_bytes.size());
    used_ = end_bytes.size();
    return;
  }
  const std::size_t room = buffer_.size() - used_;
  if (text.size() + end_bytes.size() <= room) {
    char* at = buffer_.data() + used_;
    std::memcpy(at, text.data(), text.size());
    std::memcpy(at + text.size(), end_bytes.data(), end_bytes.size());
    used_ += text.size() + end_bytes.size();
    return;
  }
  // A line longer than the room left goes through the buffer in pieces.
  const std::array<std::string_view, 2> pieces{text, end_bytes};
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      if (used_ == buffer_.size()) {
        if (behind) {
          hand_over(site);
        } else {
          flush();
        }
      }
      const std::size_t take = std::min(piece.size(), buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, piece.data(), take);
      used_ += take;
      piece.remove_prefix(take);
    }
  }
}

void ChannelWriter::hand_over(CallSite site) {
  WriteBehind* thread = behind_.thread();
  if (thread == nullptr) {
    flush();
    return;
  }
  try {
    thread->hand_over(handle_.get(), buffer_, used_, site);
  } catch (const std::bad_alloc&) {
    // No memory for a second buffer, and none out to come back: the buffer is as it was, and
    // is written at once, after whatever was handed over before it.
    settle();
    flush();
    return;
  }
  out_ = true;
  used_ = 0;
}

void ChannelWriter::settle() {
  if (!out_) {
    return;
  }
  out_ = false;
  const WriteBehind::Outcome outcome = behind_.settle();
  written_ += outcome.stored;
  if (!outcome.failed) {
    return;
  }
  // As a write made at once would have failed, but as the failure of the step that handed
  // the bytes over.
  Failure failure = give_up(outcome.error);
  if (outcome.thrown) {
    failure = failure_from(outcome.thrown);
  }
  throw failure.at(outcome.site);
}

void ChannelWriter::flush() {
  if (used_ == 0) {
    return;
  }
  write_out(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

void ChannelWriter::write_out(std::string_view bytes) {
  // In pieces, as the writing thread writes: see WriteBehind::kWritePiece.
  while (!bytes.empty()) {
    const std::span<const char> span(bytes.data(),
                                     std::min(bytes.size(), WriteBehind::kWritePiece));
    const HostResult<std::size_t> stored = at_offsets_
                                               ? files_.write_at(handle_.get(), span, written_)
                                               : files_.write(handle_.get(), span);
    written_ += stored.value;
    if (!stored.ok() || stored.value != span.size()) {
      throw give_up(stored.error);
    }
    bytes.remove_prefix(span.size());
  }
}

void ChannelWriter::stored_elsewhere(std::uint64_t count) {
  written_ += count;
  if (const HostError error = files_.seek(handle_.get(), written_); error != HostError::None) {
    throw give_up(error);
  }
}

void ChannelWriter::keep_first(std::uint64_t count) {
  written_ = std::min(written_, count);
  if (const HostError cut = files_.truncate(handle_.get(), written_); cut != HostError::None) {
    throw give_up(cut);
  }
  if (const HostError error = files_.seek(handle_.get(), written_); error != HostError::None) {
    throw give_up(error);
  }
}

void ChannelWriter::cut_to_written() {
  if (cut_from_ <= written_) {
    return;
  }
  if (const HostError cut = files_.truncate(handle_.get(), written_); cut != HostError::None) {
    throw give_up(cut);
  }
}

HostError ChannelWriter::close() {
  // Closed here, so that what the close reports is seen.
  const HostHandle handle = handle_.release();
  const HostError cut = cut_from_ > written_ ? files_.truncate(handle, written_) : HostError::None;
  const HostError closed = files_.close(handle);
  return cut != HostError::None ? cut : closed;
}

Failure ChannelWriter::give_up(HostError error) {
  // Closed at once, so that the end of the run does not try the same write again, and here,
  // so that what the close reports is seen.
  given_up_ = true;
  const HostHandle handle = handle_.release();
  if (cut_from_ > written_) {
    files_.truncate(handle, written_);
  }
  files_.close(handle);
  return host_failure(write_failure(error), error);
}

}  // namespace sniplist
