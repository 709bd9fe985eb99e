#include "splitter/stretch_scouts.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "host/quiet_thread.hpp"

namespace sniplist {

ListingScouting StretchScouts::default_scouting() {
  const unsigned cores = usable_cores();
  return {.stretch = kStretch, .scouts = std::min(cores > 1 ? cores - 1 : 0, kMostScouts)};
}

StretchScouts::StretchScouts(FileSystem& files, HostHandle source, std::uint64_t from,
                             std::uint64_t end, std::uint64_t stretch, unsigned scouts)
    : files_(files),
      source_(source),
      from_(from),
      stretch_(stretch),
      scouted_count_(end > from ? (end - from + stretch - 1) / stretch : 0),
      own_(files, source) {
  // The finding takes the first stretch itself: a scout is of use from the second on.
  const std::uint64_t useful = scouted_count_ > 1 ? scouted_count_ - 1 : 0;
  const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>(scouts, useful));
  ahead_ = kAheadPerScout * wanted;
  threads_.reserve(wanted);
  for (unsigned started = 0; started < wanted; ++started) {
    std::thread thread =
        try_start_quiet_thread([this] { return start_quiet_thread([this] { scout(); }); });
    if (!thread.joinable()) {
      break;  // as many as could be had
    }
    threads_.push_back(std::move(thread));
  }
}

StretchScouts::~StretchScouts() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    taken_.notify_all();
  }
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

bool StretchScouts::may_take() const {
  return next_free_ < scouted_count_ && next_free_ < first_ + ahead_;
}

void StretchScouts::scout() noexcept {
  StretchScanner scanner(files_, source_);
  for (;;) {
    std::uint64_t number = 0;
    {
      MutexLock lock(mutex_);
      lock.wait(taken_, [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
        return stopping_ || may_take() || next_free_ >= scouted_count_;
      });
      if (stopping_ || !may_take()) {
        return;
      }
      try {
        slots_.emplace_back();
      } catch (...) {
        return;  // no memory for one more: the others, and the finding, scan the rest
      }
      number = next_free_++;
    }
    StretchFinding finding;
    try {
      finding = scanner.scan(from_of(number), from_of(number + 1));
    } catch (...) {
      // No memory for the scan: the finding stops there, and the pass does the rest.
      finding = StretchFinding{};
      finding.read_failed = true;
    }
    MutexLock lock(mutex_);
    Slot& slot = slots_[static_cast<std::size_t>(number - first_)];
    slot.finding = std::move(finding);
    slot.done = true;
    done_.notify_all();
  }
}

StretchScouts::Stretch StretchScouts::take() {
  MutexLock lock(mutex_);
  const std::uint64_t number = first_;
  const std::uint64_t from = from_of(number);
  const std::uint64_t to = from_of(number + 1);
  if (number == next_free_) {
    // No scout has taken it: scanned here.
    ++next_free_;
    ++first_;
    taken_.notify_all();
    lock.unlock();
    return {from, to, own_.scan(from, to)};
  }
  lock.wait(done_, [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return slots_.front().done; });
  Stretch stretch{from, to, std::move(slots_.front().finding)};
  slots_.pop_front();
  ++first_;
  taken_.notify_all();
  return stretch;
}

}  // namespace sniplist
