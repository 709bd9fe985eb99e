/*
 * Replaces the global operator new and delete with versions that can refuse large requests. The
 * forms of new go through allocate(), which asks refuse() before taking memory from the C library.
 * RefusedAllocations only sets the counters that refuse() reads. They are shared by the whole
 * process, so two objects alive at once would overwrite each other's limits.
 */
#include "tests/no_memory/refused_allocations.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: nothing is refused.
std::atomic<std::size_t> g_refused_size{0};
std::atomic<int> g_allowed{0};
std::atomic<int> g_refused{0};

bool refuse(std::size_t size) {
  // Loaded once, so both comparisons see the same limit even if another thread resets it in
  // between.
  const std::size_t from = g_refused_size.load();
  if (from == 0 || size < from) {
    return false;
  }
  // fetch_sub returns the count before the subtraction, so each thread takes its own turn. With 1
  // allowed, the first large request sees 1 and passes, the second sees 0 and is refused, and
  // later ones see negative numbers. Smaller requests never get here and use up nothing.
  if (g_allowed.fetch_sub(1) > 0) {
    return false;
  }
  ++g_refused;
  return true;
}

void* allocate(std::size_t size) {
  if (refuse(size)) {
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would be taken for a lack of memory, so one byte is asked
  // for.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

void* allocate(std::size_t size, std::align_val_t alignment) {
  if (refuse(size)) {
    throw std::bad_alloc();
  }
  const auto align = static_cast<std::size_t>(alignment);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
  // aligned to 64 become 128. refuse() has judged the size before rounding.
  void* memory = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

}  // namespace

namespace sniplist {

RefusedAllocations::RefusedAllocations(std::size_t size, int allowed) {
  g_refused = 0;
  g_allowed = allowed;
  // Set last, because a size other than 0 switches the refusing on and the counters must be ready
  // by then.
  g_refused_size = size;
}

// Only the limit is cleared; the refused count stays readable until the next object resets it.
RefusedAllocations::~RefusedAllocations() { g_refused_size = 0; }

int RefusedAllocations::refused() { return g_refused.load(); }

}  // namespace sniplist

// The replaceable allocation functions, every form.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}
// The nothrow forms must catch the exception themselves, since one leaving a noexcept function
// ends the process.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// free() takes memory from both malloc and aligned_alloc, so every form of delete can ignore size
// and alignment.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
