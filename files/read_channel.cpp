#include "files/read_channel.hpp"

#include <algorithm>
#include <cstring>

#include "failure/failure.hpp"
#include "files/medium_failure.hpp"
#include "host/stop_request.hpp"

namespace sniplist {
namespace {

// Room for a whole block after a line of up to 32 KiB that is still being read.
constexpr std::size_t kFirstBlockSize = 4096;
constexpr std::size_t kInitialCapacity = ReadChannel::kBlockSize + 64 * 1024;
constexpr std::size_t kLineSize = 64;

// A read refused for any reason but the medium's is an access refusal.
FailureNumber read_failure(HostError error) {
  return medium_failure(error).value_or(FailureNumber::PathFileAccessError);
}

}  // namespace

ReadChannel::ReadChannel(FileSystem& files, HostHandle handle) : files_(files), handle_(handle) {}

bool ReadChannel::fill() {
  // A stop request is seen here too, so that no line, however long, and no endless device
  // keeps the run from stopping.
  check_stop_request();
  if (physical_end_) {
    return false;
  }
  if (begin_ == end_) {
    begin_ = end_ = 0;
  }
  // A small file (the scratch file is read once per area) is read with a small buffer; the
  // first read that fills it shows a large file, which is then read in whole blocks.
  const std::size_t block = small_ ? kFirstBlockSize : kBlockSize;
  if (buffer_.size() - end_ < block) {
    // Move what is still unread to the front, so that one line stays in one piece. The read
    // goes to the start of a cache line: copying from the kernel into memory that starts
    // elsewhere in one took up to twice as long on the machines measured.
    const std::size_t unread = end_ - begin_;
    const std::size_t lead = (kLineSize - unread % kLineSize) % kLineSize;
    if (begin_ != lead && unread > 0) {
      std::memmove(buffer_.data() + lead, buffer_.data() + begin_, unread);
    }
    begin_ = lead;
    end_ = lead + unread;
    if (buffer_.size() - end_ < block) {
      buffer_.resize(std::max(end_ + block, small_ ? block : kInitialCapacity));
    }
  }
  const HostResult<std::size_t> got =
      files_.read(handle_, std::span<char>(buffer_.data() + end_, block));
  if (!got.ok()) {
    check_stop_request();  // the read was given up for a stop request
    throw host_failure(read_failure(got.error), got.error);
  }
  if (got.value == 0) {
    physical_end_ = true;
    return false;
  }
  end_ += got.value;
  small_ = small_ && got.value < block;
  return true;
}

}  // namespace sniplist
