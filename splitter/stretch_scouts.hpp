// The stretches of a listing scanned side by side on helper threads for the finding ahead, and
// handed to it in order. Each scout takes the next stretch no one has taken, a few ahead of the
// finding at most; the finding takes a stretch no scout has taken yet itself, so that with no
// scout at all (no thread to be had) it scans them one after another.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

#include "host/file_system.hpp"
#include "host/mutex.hpp"
#include "host/thread_annotations.hpp"
#include "splitter/stretch_scan.hpp"

namespace sniplist {

// How a listing is scanned: stretches of `stretch` bytes, on up to `scouts` helper threads
// besides the finding's own thread.
struct ListingScouting {
  std::uint64_t stretch;
  unsigned scouts;
};

class StretchScouts {
 public:
  // Stretches of the listing a scout takes at a time: enough for the cost of handing one over
  // to vanish, few enough for the first areas to be found soon.
  static constexpr std::uint64_t kStretch = 2 * 1024 * 1024;
  // Stretches scanned (or being scanned) ahead of the finding, for each scout.
  static constexpr std::size_t kAheadPerScout = 3;
  // Scouts at most: with the finding's own thread, eight scan at once, and the preparing
  // threads copy meanwhile.
  static constexpr unsigned kMostScouts = 7;
  // One fewer than the cores the process may use, at most kMostScouts, in stretches of
  // kStretch.
  static ListingScouting default_scouting();

  // The stretches of `stretch` bytes from `from` on, read through `files` at offsets of
  // `source`; up to `scouts` threads scan those before `end` (the listing's size when the
  // finding began), and the finding scans any after it itself.
  StretchScouts(FileSystem& files, HostHandle source, std::uint64_t from, std::uint64_t end,
                std::uint64_t stretch, unsigned scouts);
  // Stops the scouts and waits for them.
  ~StretchScouts();
  StretchScouts(const StretchScouts&) = delete;
  StretchScouts& operator=(const StretchScouts&) = delete;

  // The next stretch, in order: where it starts and ends, and what it holds.
  struct Stretch {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    StretchFinding finding;
  };
  Stretch take();

 private:
  struct Slot {
    bool done = false;
    StretchFinding finding;
  };
  void scout() noexcept;
  std::uint64_t from_of(std::uint64_t number) const { return from_ + number * stretch_; }
  bool may_take() const EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  FileSystem& files_;
  const HostHandle source_;
  const std::uint64_t from_;
  const std::uint64_t stretch_;
  // The stretches that start before the listing's size at the start.
  const std::uint64_t scouted_count_;
  std::size_t ahead_ = 0;

  Mutex mutex_;
  std::condition_variable taken_;  // the finding took a stretch, or the scouts are to stop
  std::condition_variable done_;   // a scout finished one
  // The stretches from number first_ on that a scout took.
  std::deque<Slot> slots_ GUARDED_BY(mutex_);
  std::uint64_t first_ GUARDED_BY(mutex_) = 0;
  std::uint64_t next_free_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;

  // The finding's own scans.
  StretchScanner own_;
  std::vector<std::thread> threads_;
};

}  // namespace sniplist
