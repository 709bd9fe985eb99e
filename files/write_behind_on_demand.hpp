// The writing thread a run's channels share, started when the first full buffer is handed
// over, and the channel whose handed-over writes wait on it to be settled.
#pragma once

#include <memory>
#include <utility>

#include "files/write_behind.hpp"
#include "host/file_system.hpp"

namespace sniplist {

class WriteBehindOnDemand {
 public:
  explicit WriteBehindOnDemand(FileSystem& files);

  // Whether full buffers go to a writing thread: the file system serves one, and one could be
  // started (asked once, not per line).
  bool wanted() const { return wanted_; }
  // The thread, started at its first use. Nothing when none can be had (a process limit, or no
  // memory for it): from then on the run writes at once, as it can.
  WriteBehind* thread();
  // Waits for what was handed over; only after a hand-over.
  WriteBehind::Outcome settle() { return thread_->settle(); }

  // After a write to `channel`: whether buffers of its own are out on the thread now.
  void note_writes_out(int channel, bool out) {
    if (out) {
      pending_ = channel;
    } else if (pending_ == channel) {
      pending_ = 0;
    }
  }
  // The channel with writes handed over and not yet settled; 0 for none.
  int pending_channel() const { return pending_; }
  // The same, taken: the caller settles them now.
  int take_pending_channel() { return std::exchange(pending_, 0); }

 private:
  FileSystem& files_;
  bool wanted_;
  std::unique_ptr<WriteBehind> thread_;
  int pending_ = 0;
};

}  // namespace sniplist
