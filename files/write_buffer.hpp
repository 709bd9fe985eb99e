// The memory an area file's bytes gather in before they are written. It is not cleared when it
// is had: the system hands out fresh pages cleared already, and the bytes are put in before any
// is read, so a small file touches only the pages its bytes take (clearing the 512 KiB of a
// fresh buffer was a fifth of the time of a split of four small areas).
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace sniplist {

template <typename T>
class UninitializedAllocator : public std::allocator<T> {
 public:
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  explicit UninitializedAllocator(const UninitializedAllocator<U>& /*other*/) noexcept {}

  // Made without a value (the vector's resize and sized constructor call this).
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using WriteBuffer = std::vector<char, UninitializedAllocator<char>>;

}  // namespace sniplist
