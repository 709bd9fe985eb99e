// Test bytes in which no short run repeats: a block read twice, skipped or put in the wrong place
// shows in the comparison.
#pragma once

#include <cstddef>
#include <string>

namespace sniplist {

inline std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7919U) % 251U);
  }
  return bytes;
}

}  // namespace sniplist
