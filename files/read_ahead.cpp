/*
 * Fills a ring of blocks from a file on a helper thread, while the owner takes them in order and
 * gives them back. Three counts under one mutex tell which slots are free, waiting or held, and
 * one condition variable wakes either side. The thread ends at the first empty read, error or
 * exception, which is stored as the answer to repeat.
 */
#include "files/read_ahead.hpp"

#include <cstdint>
#include <new>
#include <span>

#include "files/cache_line.hpp"
#include "host/quiet_thread.hpp"

namespace sniplist {
namespace {

// Blocks start on a cache line.
char* aligned(char* memory) {
  const auto at = reinterpret_cast<std::uintptr_t>(memory);
  // The outer remainder makes the step 0 when the memory is already aligned.
  return memory + (kCacheLine - at % kCacheLine) % kCacheLine;
}

}  // namespace

ReadAhead::ReadAhead(FileSystem& files, HostHandle handle, std::size_t block, std::size_t headroom)
    : files_(files),
      handle_(handle),
      block_size_(block),
      headroom_((headroom + kCacheLine - 1) / kCacheLine * kCacheLine),
      slots_(kSlots) {
  for (Slot& slot : slots_) {
    // The extra cache line covers the bytes that aligned() may skip. As headroom_ is a whole
    // number of lines, the data after it is aligned too.
    slot.memory = std::make_unique_for_overwrite<char[]>(headroom_ + block_size_ + kCacheLine);
    slot.block.data = aligned(slot.memory.get()) + headroom_;
  }
  // Started last, because the thread uses the slots at once.
  reader_ = start_quiet_thread([this] { read_all(); });
}

ReadAhead::~ReadAhead() {
  {
    const MutexLock lock(mutex_);
    // Set under the mutex, so the reading thread cannot miss the wake-up between testing its
    // condition and going to sleep.
    stopping_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void ReadAhead::read_all() noexcept {
  const bool rescued = run_or_rescue([this] { read_blocks(); },
                                     [this] {
                                       // Only the locking itself can have failed here: the pass
                                       // meets it as the next block.
                                       Block lost;
                                       lost.thrown = std::current_exception();
                                       const MutexLock lock(mutex_);
                                       finish(lost);
                                     });
  if (rescued) changed_.notify_all();
}

void ReadAhead::read_blocks() {
  MutexLock lock(mutex_);
  for (;;) {
    // Until a slot is free (neither filled and waiting nor held by the taker), or the stop.
    lock.wait(changed_, [this]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
      // With 9 filled, 5 taken and 1 held, 4 + 1 = 5 slots are in use and slot 9 % 6 = 3 is free.
      return stopping_ || next_to_fill_ - next_to_take_ + held_ < kSlots;
    });
    if (stopping_) {
      return;
    }
    Slot& slot = slots_[next_to_fill_ % kSlots];
    // The read runs unlocked, so the taker can go on with other blocks meanwhile.
    lock.unlock();
    HostResult<std::size_t> got{0, HostError::None};
    std::exception_ptr thrown;
    try {
      got = files_.read(handle_, std::span<char>(slot.block.data, block_size_));
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    slot.block.size = got.value;
    slot.block.error = got.error;
    slot.block.thrown = thrown;
    slot.filled = true;
    ++next_to_fill_;
    if (thrown || !got.ok() || got.value == 0) {
      finish(slot.block);
      changed_.notify_all();
      return;
    }
    changed_.notify_all();
  }
}

void ReadAhead::finish(const Block& block) {
  finished_ = true;
  last_ = block;
}

ReadAhead::Block ReadAhead::take() {
  MutexLock lock(mutex_);
  // Blocks still waiting go out first; last_ answers only once they are used up, and does not
  // count as held.
  if (next_to_take_ == next_to_fill_ && finished_) {
    return last_;
  }
  Slot& slot = slots_[next_to_take_ % kSlots];
  lock.wait(changed_, [&] { return slot.filled; });  // until the reading thread fills it
  ++next_to_take_;
  ++held_;
  return slot.block;
}

void ReadAhead::give_back() {
  {
    const MutexLock lock(mutex_);
    if (held_ == 0) {
      return;
    }
    // With 9 taken and 2 held, the oldest is block 7, in slot 1.
    slots_[(next_to_take_ - held_) % kSlots].filled = false;
    --held_;
  }
  changed_.notify_all();
}

}  // namespace sniplist
