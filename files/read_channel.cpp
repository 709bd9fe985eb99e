#include "files/read_channel.hpp"

#include <algorithm>
#include <cstring>

#include "failure/failure.hpp"
#include "files/cache_line.hpp"
#include "files/medium_failure.hpp"
#include "host/quiet_thread.hpp"
#include "host/stop_request.hpp"

namespace sniplist {
namespace {

// Room for a whole block after a line of up to 32 KiB that is still being read.
constexpr std::size_t kFirstBlockSize = 4096;
constexpr std::size_t kInitialCapacity = ReadChannel::kBlockSize + 64 * 1024;

}  // namespace

// Bytes of an unfinished line carried over in front of the next block read ahead: more than the
// longest line the text rules allow, so the carrying nearly always is a small copy.
constexpr std::size_t kHeadroom = 64 * 1024;

ReadChannel::ReadChannel(FileSystem& files, UniqueHandle handle)
    : files_(files), handle_(std::move(handle)) {}

ReadChannel::ReadChannel(FileSystem& files, UniqueHandle handle, std::uint64_t offset)
    : files_(files), handle_(std::move(handle)), positioned_(true), offset_(offset) {}

ReadChannel::ReadChannel(FileSystem& files, UniqueHandle handle, std::string known)
    : files_(files), handle_(std::move(handle)), known_(std::move(known)), positioned_(true) {}

ReadChannel::~ReadChannel() {
  // The thread that reads ahead through the handle is joined before the handle is closed.
  ahead_.reset();
}

UniqueHandle ReadChannel::hand_back() {
  ahead_.reset();
  return std::move(handle_);
}

ReadChannel::ReadChannel(ReadChannel&& other) noexcept
    : end_of_data(other.end_of_data),
      files_(other.files_),
      handle_(std::move(other.handle_)),
      buffer_(std::move(other.buffer_)),
      known_(std::move(other.known_)),
      data_(other.data_),
      ahead_(std::move(other.ahead_)),
      in_block_(other.in_block_),
      begin_(other.begin_),
      end_(other.end_),
      physical_end_(other.physical_end_),
      small_(other.small_),
      positioned_(other.positioned_),
      offset_(other.offset_),
      received_(other.received_) {
  if (!in_block_) {
    data_ = known_ ? known_->data() : buffer_.data();
  }
}

bool ReadChannel::fill() {
  // A stop request is seen here too, so that no line, however long, and no endless device
  // keeps the run from stopping.
  check_stop_request();
  if (physical_end_) {
    return false;
  }
  if (known_) {
    // Given whole by the first fill; the next finds the end.
    if (offset_ == 0 && !known_->empty()) {
      data_ = known_->data();
      begin_ = 0;
      end_ = known_->size();
      offset_ = end_;
      return true;
    }
    physical_end_ = true;
    return false;
  }
  if (ahead_) {
    return fill_from_ahead();
  }
  if (begin_ == end_) {
    begin_ = end_ = 0;
  }
  // A small file (the scratch file at its first use) is read with a small buffer; the
  // first read that fills it shows a large file, which is then read in whole blocks.
  const std::size_t block = small_ ? kFirstBlockSize : kBlockSize;
  if (buffer_.size() - end_ < block) {
    // Move what is still unread to the front, so that one line stays in one piece. The read
    // goes to the start of a cache line: copying from the kernel into memory that starts
    // elsewhere in one took up to twice as long on the machines measured.
    const std::size_t unread = end_ - begin_;
    const std::size_t lead = (kCacheLine - unread % kCacheLine) % kCacheLine;
    if (begin_ != lead && unread > 0) {
      std::memmove(buffer_.data() + lead, buffer_.data() + begin_, unread);
    }
    begin_ = lead;
    end_ = lead + unread;
    if (buffer_.size() - end_ < block) {
      buffer_.resize(std::max(end_ + block, small_ ? block : kInitialCapacity));
    }
  }
  data_ = buffer_.data();
  const std::span<char> into(buffer_.data() + end_, block);
  const HostResult<std::size_t> got =
      positioned_ ? files_.read_at(handle_.get(), into, offset_) : files_.read(handle_.get(), into);
  if (!got.ok()) {
    check_stop_request();  // the read was given up for a stop request
    throw host_failure(read_failure(got.error), got.error);
  }
  if (got.value == 0) {
    physical_end_ = true;
    return false;
  }
  end_ += got.value;
  offset_ += got.value;
  received_ += got.value;
  small_ = small_ && got.value < block;
  if (!small_ && !positioned_) {
    start_reading_ahead();
  }
  return true;
}

void ReadChannel::start_reading_ahead() {
  if (!files_.io_alongside()) {
    return;
  }
  // Only a regular file: reading ahead from a pipe or a terminal would take bytes from it that
  // the pass may never come to.
  const HostResult<EntryInfo> info = files_.identify(handle_.get());
  if (info.ok() && info.value.kind == EntryKind::Regular) {
    // Without a thread or the memory for the ring, the pass reads for itself, as it can.
    ahead_ = try_start_quiet_thread([this] {
      return std::make_unique<ReadAhead>(files_, handle_.get(), kBlockSize, kHeadroom);
    });
  }
}

bool ReadChannel::fill_from_ahead() {
  const char* const unread_from = data_ + begin_;
  const std::size_t unread = end_ - begin_;
  const ReadAhead::Block next = ahead_->take();
  if (next.thrown) {
    throw failure_from(next.thrown);
  }
  if (next.error != HostError::None) {
    check_stop_request();  // the read was given up for a stop request
    throw host_failure(read_failure(next.error), next.error);
  }
  if (next.size == 0) {
    physical_end_ = true;
    return false;
  }
  if (unread <= kHeadroom) {
    // The unread bytes go in front of the new block, so that one line stays in one piece.
    char* const to = next.data - unread;
    std::memcpy(to, unread_from, unread);
    if (in_block_) {
      ahead_->give_back();  // the block they came from
    }
    data_ = to;
    in_block_ = true;
  } else {
    // A long unfinished line: it and the new block are gathered in the channel's own buffer.
    if (in_block_) {
      buffer_.resize(std::max(buffer_.size(), unread + next.size));
      std::memcpy(buffer_.data(), unread_from, unread);
    } else {
      std::memmove(buffer_.data(), unread_from, unread);
      buffer_.resize(std::max(buffer_.size(), unread + next.size));
    }
    std::memcpy(buffer_.data() + unread, next.data, next.size);
    if (in_block_) {
      ahead_->give_back();
    }
    ahead_->give_back();
    data_ = buffer_.data();
    in_block_ = false;
  }
  begin_ = 0;
  end_ = unread + next.size;
  received_ += next.size;
  return true;
}

void ReadChannel::skip_to(std::uint64_t offset) {
  if (offset <= received_) {
    begin_ = end_ - static_cast<std::size_t>(received_ - offset);
    return;
  }
  // Past what is buffered: the read-ahead is stopped (it read from the file's position) and
  // the file read anew from there, a small block first, as at its start.
  ahead_.reset();
  in_block_ = false;
  data_ = buffer_.data();
  begin_ = end_ = 0;
  small_ = true;
  physical_end_ = false;
  received_ = offset;
  if (const HostError error = files_.seek(handle_.get(), offset); error != HostError::None) {
    throw host_failure(read_failure(error), error);
  }
}

}  // namespace sniplist
