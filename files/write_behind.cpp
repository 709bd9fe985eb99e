#include "files/write_behind.hpp"

#include <algorithm>
#include <new>
#include <span>
#include <utility>

#include "host/quiet_thread.hpp"

namespace sniplist {

WriteBehind::WriteBehind(FileSystem& files) : files_(files) {
  free_.reserve(kInFlight + 1);
  writer_ = start_quiet_thread([this] { write_all(); });
}

WriteBehind::~WriteBehind() {
  {
    MutexLock lock(mutex_);
    // Until everything handed over is written.
    lock.wait(changed_,
              [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return jobs_.empty() && !writing_; });
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void WriteBehind::hand_over(HostHandle handle, UnclearedBuffer& buffer, std::size_t used,
                            CallSite site) {
  const std::size_t size = buffer.size();
  const auto out = [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
    return jobs_.size() + (writing_ ? 1 : 0);
  };
  MutexLock lock(mutex_);
  UnclearedBuffer next;
  if (free_.empty() && out() < kInFlight) {
    // Another buffer joins the round; from here on they go round.
    lock.unlock();
    std::exception_ptr no_memory;
    try {
      next = UnclearedBuffer(size);
    } catch (const std::bad_alloc&) {
      no_memory = std::current_exception();
    }
    lock.lock();
    if (no_memory && free_.empty() && out() == 0) {
      std::rethrow_exception(no_memory);  // none would ever come back
    }
    // Without it, the buffers out come back as they are written: the round goes on with those.
  }
  if (next.empty()) {
    // Until a buffer comes back: written, or dropped when the thread is gone.
    lock.wait(changed_, [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return !free_.empty(); });
    if (free_.back().size() != size) {
      free_.back().resize(size);
    }
    next = std::move(free_.back());
    free_.pop_back();
  }
  if (gone_) {
    // Nobody writes any more: the bytes are dropped, and the pass hears it at the next settle.
    if (!outcome_.failed) {
      outcome_.failed = true;
      outcome_.thrown = gone_reason_;
      outcome_.site = site;
    }
    free_.push_back(std::move(buffer));
    buffer = std::move(next);
    return;
  }
  try {
    jobs_.push_back(Job{handle, {}, used, site});
  } catch (...) {
    free_.push_back(std::move(next));  // room for it is reserved
    throw;
  }
  jobs_.back().buffer.swap(buffer);
  buffer = std::move(next);
  changed_.notify_all();
}

WriteBehind::Outcome WriteBehind::settle() {
  MutexLock lock(mutex_);
  // Until everything handed over is written.
  lock.wait(changed_,
            [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return jobs_.empty() && !writing_; });
  return std::exchange(outcome_, Outcome{});
}

void WriteBehind::write_all() noexcept {
  const bool gone = run_or_rescue([this] { write_jobs(); }, [this] { drop_all_out(); });
  if (gone) changed_.notify_all();
}

void WriteBehind::drop_all_out() {
  // Only the locking itself can have failed here. Whatever is out is dropped, so that nobody
  // waits for it; the pass raises it at its next settle.
  const MutexLock lock(mutex_);
  gone_ = true;
  gone_reason_ = std::current_exception();
  if (!outcome_.failed) {
    outcome_.failed = true;
    outcome_.thrown = gone_reason_;
    outcome_.site = jobs_.empty() ? writing_site_ : jobs_.front().site;
  }
  for (Job& job : jobs_) {
    free_.push_back(std::move(job.buffer));
  }
  jobs_.clear();
  writing_ = false;
}

void WriteBehind::write_jobs() {
  MutexLock lock(mutex_);
  for (;;) {
    // Until a job is queued, or the stop.
    lock.wait(changed_,
              [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) {
      return;  // stopping, with nothing left to write
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    writing_ = true;
    writing_site_ = job.site;
    const bool failed_before = outcome_.failed;
    lock.unlock();
    HostResult<std::size_t> stored{0, HostError::None};
    std::exception_ptr thrown;
    if (!failed_before) {
      // Nothing is written after a write that failed: the pass would have stopped there.
      try {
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
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    lock.lock();
    if (!failed_before) {
      outcome_.stored += stored.value;
      if (thrown || !stored.ok() || stored.value != job.used) {
        outcome_.failed = true;
        outcome_.error = stored.error;
        outcome_.site = job.site;
        outcome_.thrown = thrown;
      }
    }
    free_.push_back(std::move(job.buffer));  // room for it is reserved
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace sniplist
