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
#include <mutex>
#include <thread>
#include <vector>

#include "failure/failure.hpp"
#include "host/file_system.hpp"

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
  // handed over before; `site` is the step that filled it. Gives back an empty buffer of the
  // same size, waiting while every buffer is out.
  std::vector<char> hand_over(HostHandle handle, std::vector<char> buffer, std::size_t used,
                              CallSite site);

  struct Outcome {
    std::uint64_t stored = 0;  // bytes the medium took since the last settle
    bool failed = false;
    HostError error = HostError::None;  // None with failed: the medium took fewer bytes
    CallSite site{nullptr, 0};          // the step that handed over the failed write
  };
  // Waits until everything handed over is written, and tells how it went since the last time.
  Outcome settle();

 private:
  struct Job {
    HostHandle handle;
    std::vector<char> buffer;
    std::size_t used;
    CallSite site;
  };
  void write_all();

  FileSystem& files_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::vector<std::vector<char>> free_;
  bool writing_ = false;  // a job is out of the queue and being written
  bool stopping_ = false;
  Outcome outcome_;
  std::thread writer_;
};

}  // namespace sniplist
