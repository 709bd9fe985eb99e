// The text rules of a file read on a channel: the line read (CR ends a line unless an LF of the
// same line stands right before it; LF is kept; 0x00 is dropped; 0x1A or the physical end ends
// the data), the end-of-file test with its one-byte look-ahead, and the separator test.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // The complete lines ahead in the buffer as a copy writes them, each as read_line would give
  // it and then CR LF, taken as read; none is a separator line or too long, and none holds CR
  // LF itself. Where the bytes stand that way already (every CR with its LF, no other LF, no NUL)
  // they are handed out in place; otherwise (NULs to drop, LFs inside lines, lines ended by CR
  // alone) the lines are copied out cleaned, valid until the next call. Empty when the next
  // line is not such a line, or is not wholly buffered; read_line then takes it by the full rules.
  std::string_view take_plain_lines();
  // Where in the listing the next line starts.
  std::uint64_t position() const { return channel_.position(); }
  // Goes on at the line that starts at `offset`: the lines before it are taken as read.
  void skip_to(std::uint64_t offset) { channel_.skip_to(offset); }
  ReadChannel& channel() { return channel_; }

 private:
  // take_plain_lines where the bytes do not stand as written: line by line, into cleaned_.
  std::string_view take_cleaned_lines();
  // The slow path: byte by byte, into scratch_.
  std::string_view read_line_bytewise(CallSite site);
  // The next byte before the end of data, or -1 at the end of data; `consume` moves past it.
  int peek_byte();

  ReadChannel& channel_;
  std::string scratch_;
  std::string cleaned_;
};

// Ten hyphens at the start of the line; whatever follows does not matter.
inline bool is_separator_line(std::string_view line) {
  return line.size() >= 10 && line.substr(0, 10) == "----------";
}

}  // namespace sniplist
