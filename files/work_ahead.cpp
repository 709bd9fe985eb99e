#include "files/work_ahead.hpp"

#include <algorithm>
#include <chrono>
#include <span>
#include <utility>

#include "host/quiet_thread.hpp"
#include "host/stop_request.hpp"

namespace sniplist {
namespace {

// How often a wait of the pass looks at the stop request, which no condition variable signals.
constexpr auto kStopLook = std::chrono::milliseconds(2);

}  // namespace

std::unique_ptr<WorkAhead> WorkAhead::start(FileSystem& files, HostHandle source,
                                            std::string directory, Find find,
                                            bool wait_for_finding) {
  const unsigned cores = usable_cores();
  if (!files.prepares_ahead() || cores < kFewestCores) {
    return nullptr;
  }
  auto ahead = try_start_quiet_thread([&] {
    return std::make_unique<WorkAhead>(files, source, std::move(directory), std::move(find));
  });
  if (!ahead) {
    return nullptr;
  }
  ahead->workers_wanted_ = std::min(cores, kMaxWorkers);
  ahead->wait_for_finding_ = wait_for_finding;
  if (!ahead->start_finding()) {
    return nullptr;
  }
  return ahead;
}

WorkAhead::WorkAhead(FileSystem& files, HostHandle source, std::string directory, Find find)
    : files_(files),
      source_(source),
      directory_(std::move(directory)),
      find_(std::move(find)),
      size_limit_(files.file_size_limit()) {}

WorkAhead::~WorkAhead() { drop(); }

namespace {

// A helper thread running `body` joins `threads`; false when none can be had.
bool start_into(std::vector<std::thread>& threads, std::function<void()> body) {
  std::thread thread = try_start_quiet_thread([&] { return start_quiet_thread(std::move(body)); });
  if (!thread.joinable()) {
    return false;
  }
  threads.push_back(std::move(thread));
  return true;
}

}  // namespace

bool WorkAhead::start_finding() {
  threads_.reserve(workers_wanted_ + 1);
  return start_into(threads_, [this] { find_all(); });
}

bool WorkAhead::start_workers() {
  workers_started_ = true;
  unsigned started = 0;
  while (started < workers_wanted_ && start_into(threads_, [this] { work(); })) {
    ++started;
  }
  return started > 0;
}

bool WorkAhead::stopping() const {
  MutexLock lock(mutex_);
  return stopping_;
}

WorkAhead::Job& WorkAhead::job(std::uint64_t number) {
  return jobs_[static_cast<std::size_t>(number - first_)];
}

void WorkAhead::find_all() noexcept {
  run_or_rescue(
      [this] {
        for (;;) {
          {
            MutexLock lock(mutex_);
            if (first_ + jobs_.size() >= at_pass_ + kFoundAhead) {
              // Full: found again once the pass has taken half of them, not one by one.
              lock.wait(room_, [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
                return stopping_ || has_room();
              });
            }
            if (stopping_) {
              return;
            }
          }
          std::optional<Piece> piece = find_(*this);
          MutexLock lock(mutex_);
          if (!piece) {
            found_all_ = true;
            progress_.notify_all();
            work_.notify_all();
            return;
          }
          found_to_prepare_ = found_to_prepare_ || !piece->by_pass;
          jobs_.push_back(Job{.piece = std::move(*piece)});
          progress_.notify_all();
          work_.notify_all();
        }
      },
      [this] {
        // No memory to find more: what was found is prepared, the pass does the rest.
        MutexLock lock(mutex_);
        found_all_ = true;
        progress_.notify_all();
        work_.notify_all();
      });
}

bool WorkAhead::has_room() const { return first_ + jobs_.size() < at_pass_ + kFoundAhead / 2; }

std::optional<std::uint64_t> WorkAhead::pick() {
  const std::uint64_t end = first_ + jobs_.size();
  while (next_to_begin_ < end && !passes(next_to_begin_) &&
         job(next_to_begin_).state != State::Found) {
    ++next_to_begin_;
  }
  // The largest first: a large area begun late would be copied alone while the others wait.
  std::optional<std::uint64_t> largest;
  for (std::uint64_t number = next_to_begin_; number < end && number < at_pass_ + kPreparedAhead;
       ++number) {
    if (passes(number)) {
      break;  // past an area that the pass writes itself only once the pass is past it too
    }
    const Job& here = job(number);
    if (here.state == State::Found &&
        (!largest || here.piece.body_size > job(*largest).piece.body_size)) {
      largest = number;
    }
  }
  return largest;
}

bool WorkAhead::passes(std::uint64_t number) const {
  return number < pass_took_upto_ || jobs_[static_cast<std::size_t>(number - first_)].piece.by_pass;
}

void WorkAhead::work() noexcept {
  for (;;) {
    Job* taken = nullptr;
    {
      MutexLock lock(mutex_);
      std::optional<std::uint64_t> next;
      lock.wait(work_, [&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
        next = stopping_ ? std::nullopt : pick();
        return stopping_ || next || (found_all_ && next_to_begin_ >= first_ + jobs_.size());
      });
      if (!next) {
        return;
      }
      taken = &job(*next);
      taken->state = State::Working;
    }
    // A job at or after the pass stays in the list until the pass is past it, which it cannot
    // be before the job is done: the reference holds.
    prepare(*taken);
  }
}

void WorkAhead::prepare(Job& job) {
  const Piece& piece = job.piece;  // fixed once found
  const auto fail = [&] {
    MutexLock lock(mutex_);
    job.state = State::Failed;
    progress_.notify_all();
  };
  const std::uint64_t size = piece.head.size() + piece.body_size + piece.tail.size();
  if (size > size_limit_) {
    fail();  // the pass meets the file size limit itself
    return;
  }
  const HostResult<HostHandle> made = files_.create_unnamed(directory_);
  if (!made.ok()) {
    fail();
    return;
  }
  const HostHandle handle = made.value;
  {
    MutexLock lock(mutex_);
    job.handle = handle;
  }
  const HostResult<std::size_t> head =
      files_.write_at(handle, std::span<const char>(piece.head.data(), piece.head.size()), 0);
  if (!head.ok() || head.value != piece.head.size()) {
    fail();
    return;
  }
  std::uint64_t copied = 0;
  while (copied < piece.body_size) {
    {
      MutexLock lock(mutex_);
      if (stopping_) {
        job.state = State::Failed;
        progress_.notify_all();
        return;
      }
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.body_size - copied, kCopyPiece));
    const HostResult<std::size_t> got =
        files_.copy_range(source_, piece.body_from + copied, handle, head.value + copied, count);
    if (!got.ok() || got.value == 0) {
      fail();  // refused, or the listing is shorter than it was
      return;
    }
    copied += got.value;
  }
  const HostResult<std::size_t> tail = files_.write_at(
      handle, std::span<const char>(piece.tail.data(), piece.tail.size()), head.value + copied);
  MutexLock lock(mutex_);
  job.written = head.value + copied + (tail.ok() ? tail.value : 0);
  job.state = tail.ok() && tail.value == piece.tail.size() ? State::Done : State::Failed;
  progress_.notify_all();
}

template <typename Until>
void WorkAhead::wait_or_stop(MutexLock& lock, Until until) {
  while (!until()) {
    check_stop_request();
    lock.wait_for(progress_, kStopLook);
  }
}

WorkAhead::Claim WorkAhead::claim(std::uint64_t offset) {
  if (dropped_) {
    return Claim::None;
  }
  {
    MutexLock lock(mutex_);
    if (claimed_) {
      // The pass is past the area it claimed last: its job leaves the list.
      at_pass_ = *claimed_ + 1;
      claimed_.reset();
      while (!jobs_.empty() && first_ < at_pass_) {
        const Job& passed = jobs_.front();
        if (passed.handle >= 0 && !passed.taken) {
          files_.close(passed.handle);
        }
        jobs_.pop_front();
        ++first_;
      }
      // Areas the pass wrote itself may leave the list before a worker has passed over them.
      next_to_begin_ = std::max(next_to_begin_, first_);
      if (has_room()) {
        room_.notify_one();
      }
      if (workers_started_) {
        work_.notify_all();
      }
    }
    if (wait_for_finding_) {
      wait_or_stop(lock, [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
        return found_all_ || at_pass_ < first_ + jobs_.size();
      });
    }
    if (!found_all_ && at_pass_ >= first_ + jobs_.size()) {
      // Not found yet: the pass writes it itself rather than wait for the finding (the first
      // area of a large listing, or small areas that the pass takes as fast as they are
      // found), and nothing after it is prepared before the pass is past it.
      pass_took_upto_ = at_pass_ + 1;
      claimed_ = at_pass_;
      return Claim::ByPass;
    }
    if (at_pass_ < first_ + jobs_.size() && job(at_pass_).piece.starts_at == offset) {
      Job& here = job(at_pass_);
      if (!workers_started_ && found_to_prepare_) {
        lock.unlock();
        const bool started = start_workers();
        lock.lock();
        if (!started) {
          lock.unlock();
          drop();
          return Claim::None;
        }
      }
      if (here.piece.by_pass) {
        claimed_ = at_pass_;
        return Claim::ByPass;
      }
      wait_or_stop(lock, [&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
        return here.state == State::Done || here.state == State::Failed;
      });
      if (here.state != State::Failed) {
        claimed_ = at_pass_;
        return Claim::Prepared;
      }
    }
  }
  drop();
  return Claim::None;
}

UniqueHandle WorkAhead::take_prepared() {
  MutexLock lock(mutex_);
  Job& here = job(*claimed_);
  here.taken = true;
  return UniqueHandle(files_, here.handle);
}

std::uint64_t WorkAhead::prepared_size() const {
  MutexLock lock(mutex_);
  return jobs_[static_cast<std::size_t>(*claimed_ - first_)].written;
}

std::uint64_t WorkAhead::prepared_head_size() const {
  MutexLock lock(mutex_);
  return jobs_[static_cast<std::size_t>(*claimed_ - first_)].piece.head.size();
}

std::uint64_t WorkAhead::resumes_at() const {
  MutexLock lock(mutex_);
  return jobs_[static_cast<std::size_t>(*claimed_ - first_)].piece.resumes_at;
}

bool WorkAhead::prepared_last() const {
  MutexLock lock(mutex_);
  return jobs_[static_cast<std::size_t>(*claimed_ - first_)].piece.last;
}

void WorkAhead::stop_threads() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    progress_.notify_all();
    room_.notify_all();
    work_.notify_all();
  }
  for (std::thread& thread : threads_) {
    thread.join();
  }
  threads_.clear();
}

void WorkAhead::drop() {
  if (dropped_) {
    return;
  }
  dropped_ = true;
  stop_threads();
  MutexLock lock(mutex_);
  for (const Job& left : jobs_) {
    if (left.handle >= 0 && !left.taken) {
      files_.close(left.handle);
    }
  }
  jobs_.clear();
  claimed_.reset();
}

}  // namespace sniplist
