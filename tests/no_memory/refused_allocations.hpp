// For tests: memory that cannot be had. The test binary's operator new and delete are its own
// (malloc and free underneath); while a RefusedAllocations lives, every allocation of at least
// `size` bytes after the first `allowed` of them throws std::bad_alloc, on every thread.
#pragma once

#include <cstddef>

namespace sniplist {

class RefusedAllocations {
 public:
  RefusedAllocations(std::size_t size, int allowed);
  ~RefusedAllocations();
  RefusedAllocations(const RefusedAllocations&) = delete;
  RefusedAllocations& operator=(const RefusedAllocations&) = delete;

  // How many allocations the last one refused so far.
  static int refused();
};

}  // namespace sniplist
