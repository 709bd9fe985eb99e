#include "files/write_behind.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "host/quiet_thread.hpp"

namespace sniplist {

WriteBehind::WriteBehind(FileSystem& files) : files_(files) {
  writer_ = start_quiet_thread([this] { write_all(); });
}

WriteBehind::~WriteBehind() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !writing_; });
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

std::vector<char> WriteBehind::hand_over(HostHandle handle, std::vector<char> buffer,
                                         std::size_t used, CallSite site) {
  const std::size_t size = buffer.size();
  std::unique_lock lock(mutex_);
  jobs_.push_back(Job{handle, std::move(buffer), used, site});
  changed_.notify_all();
  const auto room = [this] { return jobs_.size() + (writing_ ? 1 : 0) <= kInFlight; };
  if (free_.empty() && room()) {
    // Another buffer joins the round; from here on they go round.
    lock.unlock();
    return std::vector<char>(size);
  }
  changed_.wait(lock, [&] { return !free_.empty(); });
  std::vector<char> next = std::move(free_.back());
  free_.pop_back();
  if (next.size() != size) {
    next.resize(size);
  }
  return next;
}

WriteBehind::Outcome WriteBehind::settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty() && !writing_; });
  return std::exchange(outcome_, Outcome{});
}

void WriteBehind::write_all() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) {
      return;  // stopping, with nothing left to write
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    writing_ = true;
    const bool failed_before = outcome_.failed;
    lock.unlock();
    HostResult<std::size_t> stored{0, HostError::None};
    if (!failed_before) {
      // Nothing is written after a write that failed: the pass would have stopped there.
      // In pieces: see kWritePiece.
      for (std::size_t at = 0; at < job.used && stored.ok();) {
        const std::size_t piece = std::min(kWritePiece, job.used - at);
        const HostResult<std::size_t> part =
            files_.write(job.handle, std::span<const char>(job.buffer.data() + at, piece));
        stored.value += part.value;
        stored.error = part.error;
        at += piece;
        if (part.value != piece) {
          break;
        }
      }
    }
    lock.lock();
    if (!failed_before) {
      outcome_.stored += stored.value;
      if (!stored.ok() || stored.value != job.used) {
        outcome_.failed = true;
        outcome_.error = stored.error;
        outcome_.site = job.site;
      }
    }
    free_.push_back(std::move(job.buffer));
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace sniplist
