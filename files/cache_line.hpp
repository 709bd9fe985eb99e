// Reads go to memory that starts on a cache line: the kernel copies into such memory much
// faster (up to twice as fast as into memory that starts elsewhere in one, on the machines
// measured).
#pragma once

#include <cstddef>

namespace sniplist {

inline constexpr std::size_t kCacheLine = 64;

}  // namespace sniplist
