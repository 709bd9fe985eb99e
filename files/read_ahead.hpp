// Reads a large regular file ahead of its reader, on a helper thread, into a ring of blocks:
// the reading side copies the next block out of the kernel while the pass still scans and
// writes the one before. Whatever a read answers (bytes, the end, an error) is handed over in
// order and acted on only when the pass takes that block, so a read error met ahead is raised
// where the pass would have met it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "host/file_system.hpp"
#include "host/mutex.hpp"
#include "host/thread_annotations.hpp"

namespace sniplist {

class ReadAhead {
 public:
  static constexpr std::size_t kSlots = 6;

  // Reads `block` bytes at a time from where the handle stands. Each block has `headroom`
  // bytes before its data, for the taker to put what it had not consumed of the block before.
  ReadAhead(FileSystem& files, HostHandle handle, std::size_t block, std::size_t headroom);
  // Stops the reading and waits for it: the handle may be closed once this returns.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  struct Block {
    char* data = nullptr;  // `headroom` writable bytes lie before it
    std::size_t size = 0;  // 0 with error None: the end of the file
    HostError error = HostError::None;
    // The read did not come back with an answer but with this exception (no memory, say):
    // nothing follows it.
    std::exception_ptr thrown;
  };
  // The next block in file order, waiting for it if need be. After the end or an error, that
  // same answer again. A block taken stays the caller's until it is given back.
  Block take();
  // Gives back the oldest block taken and not yet given back, to be read into again.
  void give_back();

 private:
  struct Slot {
    std::unique_ptr<char[]> memory;
    Block block;
    bool filled = false;
  };
  // The reading thread's body: takes no exception out of the thread.
  void read_all() noexcept;
  void read_blocks();
  // Nothing follows `block`: the end, an error, or an exception.
  void finish(const Block& block) EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  // Fixed before the reading thread starts.
  FileSystem& files_;
  const HostHandle handle_;  // read by the reading thread alone
  const std::size_t block_size_;
  const std::size_t headroom_;
  // The slots and their memory are fixed too. A slot's bytes are the reading thread's while it
  // is not filled, then the taker's until given back; `block` and `filled` are guarded by mutex_
  // (said here only: the analysis sees no member of a vector's element).
  std::vector<Slot> slots_;

  Mutex mutex_;
  // Signalled when a slot is filled or given back, and when stopping_ is set.
  std::condition_variable changed_;
  std::size_t next_to_take_ GUARDED_BY(mutex_) = 0;  // counts blocks, slot = count % kSlots
  std::size_t next_to_fill_ GUARDED_BY(mutex_) = 0;
  std::size_t held_ GUARDED_BY(mutex_) = 0;  // taken and not given back
  bool stopping_ GUARDED_BY(mutex_) = false;
  // The end or an error was read: nothing more will be.
  bool finished_ GUARDED_BY(mutex_) = false;
  Block last_ GUARDED_BY(mutex_);  // that answer

  // The owner's thread alone: started in the constructor, joined in the destructor.
  std::thread reader_;
};

}  // namespace sniplist
