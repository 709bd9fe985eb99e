// The memory the files' bytes pass through on their way in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "files/cache_line.hpp"

namespace sniplist {

// Makes room without zeroing it first, on a cache line of its own: every byte of a read or a
// write buffer is put there (by a read, or by the line copied in) before it is looked at. A run
// may read thousands of small files, and a fresh 512 KiB write buffer cleared page by page was a
// fifth of the time of a split of four small areas; the kernel copies fastest from and into
// memory that starts on a cache line.
// The line is found inside an ordinary allocation rather than asked of an aligned one: the
// allocator carves an aligned request out of a larger free block and leaves the rest in pieces,
// and one such buffer per area left the heap growing by more than a kilobyte an area.
template <typename T>
struct UnclearedAllocator {
  using value_type = T;
  static constexpr std::size_t kAlignment = kCacheLine;
  UnclearedAllocator() = default;
  template <typename U>
  explicit UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) {
    auto* raw = static_cast<unsigned char*>(::operator new(count * sizeof(T) + kAlignment));
    // At least one byte in front of the line start, which says how far the allocation began
    // before it.
    const std::size_t lead = kAlignment - reinterpret_cast<std::uintptr_t>(raw) % kAlignment;
    unsigned char* at = raw + lead;
    at[-1] = static_cast<unsigned char>(lead);
    return reinterpret_cast<T*>(at);
  }
  void deallocate(T* at, std::size_t) noexcept {
    auto* start = reinterpret_cast<unsigned char*>(at);
    ::operator delete(start - start[-1]);
  }
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const UnclearedAllocator<U>&) const noexcept {
    return true;
  }
};

using UnclearedBuffer = std::vector<char, UnclearedAllocator<char>>;

}  // namespace sniplist
