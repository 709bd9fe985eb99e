// The line rules taken one byte at a time over a whole file's bytes, written apart from the
// program's reader: the yardstick the fuzz targets hold the program to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "splitter/listing_reader.hpp"

namespace sniplist_fuzz {

struct Lines {
  std::vector<std::string> lines;  // every line before the end of data, in order
  bool too_long = false;           // the line after them is longer than the reader holds
};

inline Lines lines_of(std::string_view data) {
  Lines out;
  const std::size_t end = std::min(data.find('\x1A'), data.size());
  std::size_t at = 0;
  while (at < end) {
    std::string line;
    bool previous_lf = false;
    while (at < end) {
      const char byte = data[at++];
      if (byte == '\r' && !previous_lf) {
        if (at < end && data[at] == '\n') ++at;
        break;
      }
      previous_lf = byte == '\n';
      if (byte == '\0') continue;
      if (line.size() == sniplist::kMaxLineLength) {
        out.too_long = true;
        return out;
      }
      line.push_back(byte);
    }
    out.lines.push_back(std::move(line));
  }
  return out;
}

}  // namespace sniplist_fuzz
