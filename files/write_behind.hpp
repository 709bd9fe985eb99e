// Writes a large file's full buffers behind the pass, on a helper thread, so that the kernel's
// copy of one buffer overlaps the filling of the next. Every byte handed over is written in
// order; after a write that fails, nothing more is. The pass learns how the writes went when
// it settles, which it does before any step that another program or the user could see, so a
// failure is raised with the step that handed the bytes over, and nothing later has happened.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <thread>
#include <vector>

#include "failure/failure.hpp"
#include "files/uncleared_buffer.hpp"
#include "host/file_system.hpp"
#include "host/mutex.hpp"
#include "host/thread_annotations.hpp"

namespace sniplist {

class WriteBehind {
 public:
  // Buffers out at once; one more is being filled.
  static constexpr std::size_t kInFlight = 2;
  // The most one write hands the kernel.
  static constexpr std::size_t kWritePiece = 128 * 1024;

  explicit WriteBehind(FileSystem& files);
  // Writes out what was handed over, then stops.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Hands over the first `used` bytes of `buffer`, to be written to `handle` after everything
  // handed over before; `site` is the step that filled it. `buffer` becomes an empty buffer of
  // the same size, taken from those written out (waiting while every buffer is out) or made
  // anew. Where no memory for another one can be had and none is out to come back,
  // std::bad_alloc, and `buffer` is the caller's as it was: nothing was handed over.
  void hand_over(HostHandle handle, UnclearedBuffer& buffer, std::size_t used, CallSite site);

  struct Outcome {
    std::uint64_t stored = 0;  // bytes the medium took since the last settle
    bool failed = false;
    HostError error = HostError::None;  // None with failed: the medium took fewer bytes
    CallSite site{nullptr, 0};          // the step that handed over the failed write
    // With failed: the write did not come back with an answer but with this exception (no
    // memory, say); what it stored is not known.
    std::exception_ptr thrown;
  };
  // Waits until everything handed over is written, and tells how it went since the last time.
  Outcome settle();

 private:
  struct Job {
    HostHandle handle;
    UnclearedBuffer buffer;
    std::size_t used;
    CallSite site;
  };
  // The writing thread's body: takes no exception out of the thread.
  void write_all() noexcept;
  void write_jobs();
  // After an exception outside any write, in the writing thread's rescue: see gone_.
  void drop_all_out();

  // Fixed before the writing thread starts.
  FileSystem& files_;

  Mutex mutex_;
  // Signalled when a job is queued, when one is written (its buffer is free again), when the
  // thread is gone, and when stopping_ is set.
  std::condition_variable changed_;
  std::deque<Job> jobs_ GUARDED_BY(mutex_);
  // Room for every buffer of the round is reserved at the start, so that giving one back never
  // needs memory.
  std::vector<UnclearedBuffer> free_ GUARDED_BY(mutex_);
  bool writing_ GUARDED_BY(mutex_) = false;  // a job is out of the queue and being written
  bool stopping_ GUARDED_BY(mutex_) = false;
  // The writing thread met an exception outside any write and is gone: what is handed over
  // from then on is dropped at once, and the next settle tells it as a failed write.
  bool gone_ GUARDED_BY(mutex_) = false;
  std::exception_ptr gone_reason_ GUARDED_BY(mutex_);
  // The step that handed over the job being written.
  CallSite writing_site_ GUARDED_BY(mutex_){nullptr, 0};
  Outcome outcome_ GUARDED_BY(mutex_);

  // The writing thread's alone: the job it took out of jobs_ (a local of write_jobs), with its
  // buffer, until it gives the buffer back to free_.

  // The owner's thread alone: started in the constructor, joined in the destructor.
  std::thread writer_;
};

}  // namespace sniplist
