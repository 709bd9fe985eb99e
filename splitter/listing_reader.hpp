// The text rules of a file read on a channel: the line read (CR ends a line unless an LF of the
// same line stands right before it; LF is kept; 0x00 is dropped; 0x1A or the physical end ends
// the data), the end-of-file test with its one-byte look-ahead, and the separator test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "failure/failure.hpp"
#include "files/read_channel.hpp"

namespace sniplist {

// The longest line held; a longer one ends the run with "Illegal function call".
inline constexpr std::size_t kMaxLineLength = 32767;

class ListingReader {
 public:
  explicit ListingReader(ReadChannel& channel) : channel_(channel) {}

  // The next line, valid until the next call. "Input past end of file" when no byte is left;
  // the failure names the caller's step.
  std::string_view read_line(CallSite site = CallSite::here());
  // True when no byte is left before the end of data. Never consumes a byte.
  bool at_end() {
    // The common answer, inline: a byte is buffered and it is not the end mark.
    const std::string_view bytes = channel_.buffered();
    if (!channel_.end_of_data && !bytes.empty() && bytes.front() != '\x1A') {
      return false;
    }
    return peek_byte() < 0;
  }
  // The complete lines ahead in the buffer that a copy can take as they stand, with their line
  // ends, taken as read: each ends in CR LF, holds no other CR and no LF, NUL or 0x1A, is not a
  // separator line and is not too long. Empty when the next line is not such a line, or is not
  // wholly buffered; read_line then takes it by the full rules.
  std::string_view take_plain_lines();

 private:
  // The slow path: byte by byte, into scratch_.
  std::string_view read_line_bytewise(CallSite site);
  // The next byte before the end of data, or -1 at the end of data; `consume` moves past it.
  int peek_byte();

  ReadChannel& channel_;
  std::string scratch_;
};

// Ten hyphens at the start of the line; whatever follows does not matter.
inline bool is_separator_line(std::string_view line) {
  return line.size() >= 10 && line.substr(0, 10) == "----------";
}

}  // namespace sniplist
