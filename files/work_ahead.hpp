// Area files prepared ahead of the pass, several at once on helper threads, in files that have
// no name yet: each is its few lines of its own and then a stretch of the listing copied into it.
// The pass meets them in order and gives each its name where it would have created it; until then
// none is seen in the directory, and dropping the work ahead (a stop, a failure, a file that could
// not be prepared) closes them and leaves nothing behind.
//
// A failure met ahead is never reported: the file is not prepared, every file after it is
// dropped, and the pass writes that area itself and meets what it meets. Only the pass reports.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/unique_handle.hpp"
#include "host/file_system.hpp"
#include "host/mutex.hpp"
#include "host/thread_annotations.hpp"

namespace sniplist {

class WorkAhead {
 public:
  // One area file: `head`, then `body_size` bytes of the listing from `body_from`, then `tail`.
  // The pass meets it with the listing at `starts_at` and goes on at `resumes_at`.
  struct Piece {
    std::uint64_t starts_at = 0;
    std::uint64_t resumes_at = 0;
    std::string head;
    std::uint64_t body_from = 0;
    std::uint64_t body_size = 0;
    std::string tail;
    // The area runs to the listing's end: the pass keeps its file open after it.
    bool last = false;
    // Too small to be worth a thread: the pass writes it itself, and nothing after it is
    // prepared before the pass is past it (the pass's own writes never meet a disk that the work
    // ahead has filled).
    bool by_pass = false;
  };
  // Finds the next area on the finding thread, reading the listing at offsets; nothing when no
  // more can be prepared (the listing's end, or lines the pass must decide). It may ask
  // stopping() between reads.
  using Find = std::function<std::optional<Piece>(const WorkAhead&)>;

  // Bytes copied per call: every write hands the system at most this much, and a stop or a
  // drop waits for at most one piece.
  static constexpr std::size_t kCopyPiece = 128 * 1024;
  // Areas prepared (or being prepared) beyond the one the pass is at: each holds an open file.
  // Among them the largest are begun first, so that one large area late in the listing is not
  // copied alone at the end (1 GiB in 99 areas, one of them 82 MB near the end: 0.39x `cat`
  // with 48 ahead, 0.48x with 16 taken in order).
  static constexpr std::size_t kPreparedAhead = 48;
  // Areas found beyond the one the pass is at: a few hundred bytes each, and far enough for a
  // large area near the end to be found early.
  static constexpr std::size_t kFoundAhead = 1024;
  // The cores the process must be able to use. On two, the work ahead took 1.15x `cat` where
  // the pass with its reading and writing threads took 1.16-1.26x (1 GiB in 99 areas, cold),
  // but 1.28x where the pass took 0.98x for 1 GiB in 3 areas: the scan and the copies take the
  // cores the pass's own writing needs, and an area not found in time holds back all after it.
  // There the pass does the work.
  static constexpr unsigned kFewestCores = 3;
  // Threads that prepare areas, at most: twelve were no faster than eight.
  static constexpr unsigned kMaxWorkers = 8;

  // Started where the file system can prepare files and the process may use kFewestCores
  // cores; nothing (the pass does all the work) where not, or where no thread can be had.
  // `directory`: where the files are made; `source`: the listing's handle, read at offsets.
  // `wait_for_finding`: the pass waits for each area to be found instead of writing one that
  // is not found yet itself (so that a test knows which areas are prepared).
  static std::unique_ptr<WorkAhead> start(FileSystem& files, HostHandle source,
                                          std::string directory, Find find,
                                          bool wait_for_finding = false);
  WorkAhead(FileSystem& files, HostHandle source, std::string directory, Find find);
  // Drops whatever is not handed over and waits for the threads.
  ~WorkAhead();
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;

  // What the pass finds for the area it meets at `offset`: its file prepared whole, one it
  // writes itself (too small, or not found yet) with more prepared after it, or nothing, and
  // with nothing the work ahead is over (dropped). Waits for a file being prepared; at a stop
  // request throws StopRequested, with nothing claimed: the pass stops before the area, as at a
  // step between its lines.
  enum class Claim { Prepared, ByPass, None };
  Claim claim(std::uint64_t offset);
  // The claimed area's file, now the caller's, and its size; and where the pass goes on after
  // the area.
  UniqueHandle take_prepared();
  std::uint64_t prepared_size() const;
  // The size of its own lines, before the listing's.
  std::uint64_t prepared_head_size() const;
  std::uint64_t resumes_at() const;
  // Whether the claimed area runs to the listing's end.
  bool prepared_last() const;
  // Ends the work ahead: the threads stop, every file not taken is closed, unnamed.
  void drop();

  // For the finding thread: whether it should stop looking.
  bool stopping() const;
  FileSystem& files() const { return files_; }
  HostHandle source() const { return source_; }

 private:
  enum class State { Found, Working, Done, Failed };
  struct Job {
    Piece piece;
    State state = State::Found;
    HostHandle handle = -1;
    std::uint64_t written = 0;
    bool taken = false;
  };
  // The finding thread, at the start; false when none can be had.
  bool start_finding();
  // The threads that prepare the areas, once an area to prepare has been found (a listing of
  // small areas never starts them); false when none can be had.
  bool start_workers();
  void find_all() noexcept;
  void work() noexcept;
  // Prepares `job` (taken from the list, state Working), the mutex not held.
  void prepare(Job& job);
  // Whether the finding thread, once full, may find more.
  bool has_room() const EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Whether the pass writes the area of the job numbered `number` (one that is found).
  bool passes(std::uint64_t number) const EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The job a worker begins next, if any may be begun now: of those found and not begun, up to
  // kPreparedAhead beyond the pass and before an area the pass writes itself, the largest.
  std::optional<std::uint64_t> pick() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  Job& job(std::uint64_t number) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Waits for `until`, giving up at a stop request (StopRequested thrown, the lock held).
  template <typename Until>
  void wait_or_stop(MutexLock& lock, Until until) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void stop_threads();

  FileSystem& files_;
  const HostHandle source_;
  const std::string directory_;
  const Find find_;
  const std::uint64_t size_limit_;

  mutable Mutex mutex_;
  // What the pass waits for: an area found, a job done or failed (and stopping_).
  std::condition_variable progress_;
  // What the finding thread waits for, once it is far enough ahead: room for more.
  std::condition_variable room_;
  // What the preparing threads wait for: an area found, the pass moving on.
  std::condition_variable work_;
  // The jobs from number first_ on, in listing order.
  std::deque<Job> jobs_ GUARDED_BY(mutex_);
  std::uint64_t first_ GUARDED_BY(mutex_) = 0;
  // Every job before this one is begun, or passed by the pass.
  std::uint64_t next_to_begin_ GUARDED_BY(mutex_) = 0;
  // The job the pass has claimed or will claim next.
  std::uint64_t at_pass_ GUARDED_BY(mutex_) = 0;
  bool found_all_ GUARDED_BY(mutex_) = false;
  bool found_to_prepare_ GUARDED_BY(mutex_) = false;  // a piece not by_pass was found
  // The areas numbered below this one that the pass took before they were found: its own.
  std::uint64_t pass_took_upto_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;

  // The pass's thread alone.
  std::optional<std::uint64_t> claimed_;
  std::vector<std::thread> threads_;
  unsigned workers_wanted_ = 0;
  bool wait_for_finding_ = false;
  bool workers_started_ = false;
  bool dropped_ = false;
};

}  // namespace sniplist
