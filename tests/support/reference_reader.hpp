// For tests, benchmarks and fuzz targets: the text rules of a file read, taken one byte at a time
// over the whole file's bytes, with no buffer and no shortcut. It is the yardstick the buffered
// ListingReader is held to; the program itself never uses it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sniplist {

class ReferenceReader {
 public:
  // `file` must outlive the reader.
  explicit ReferenceReader(std::string_view file) : file_(file) {}

  // The next line. Throws Failure: "Input past end of file" when no byte is left, "Illegal
  // function call" for a line longer than kMaxLineLength.
  std::string read_line();
  // True when no byte is left before the end of data; the next byte stays unread.
  bool at_end();

 private:
  // The next byte (0-255) without taking it, or -1 at the end of data, which it then records.
  int peek();

  std::string_view file_;
  std::size_t at_ = 0;
  bool end_of_data_ = false;
};

struct ReferenceLines {
  std::vector<std::string> lines;  // every line before the end of data, in order
  bool too_long = false;           // the line after them is longer than kMaxLineLength
};

// Every line an entry loop gets (end-of-file test, line read, until the test is true), up to a
// line too long to be held.
ReferenceLines reference_lines(std::string_view file);

}  // namespace sniplist
