/*
 * Splits a file's bytes into lines, with peek as the one place that decides where the data ends.
 * The line reader and the end test both go through it, and reference_lines alternates the two
 * until the data ends or a line is too long.
 */
#include "tests/support/reference_reader.hpp"

#include "failure/failure.hpp"
#include "splitter/listing_reader.hpp"

namespace sniplist {
namespace {

constexpr int kCr = 0x0D;
constexpr int kLf = 0x0A;
constexpr int kNul = 0x00;
constexpr int kEndMark = 0x1A;

}  // namespace

int ReferenceReader::peek() {
  if (end_of_data_) {
    return -1;
  }
  if (at_ == file_.size() || static_cast<unsigned char>(file_[at_]) == kEndMark) {
    // The end mark and everything after it are never looked at again.
    end_of_data_ = true;
    return -1;
  }
  return static_cast<unsigned char>(file_[at_]);
}

std::string ReferenceReader::read_line() {
  std::string line;
  bool taken = false;
  int previous = -1;  // the byte taken just before, in this line
  for (;;) {
    const int byte = peek();
    if (byte < 0) {
      if (!taken) {
        throw Failure(FailureNumber::InputPastEndOfFile);
      }
      return line;
    }
    ++at_;
    taken = true;
    // A CR straight after an LF is kept as text; any other CR ends the line, together with one LF
    // after it.
    if (byte == kCr && previous != kLf) {
      if (peek() == kLf) {
        ++at_;
      }
      return line;
    }
    previous = byte;
    // Dropped from the line, yet it counts as taken and as the previous byte, so LF NUL CR does
    // end the line.
    if (byte == kNul) {
      continue;
    }
    // Tested before adding, so a line of exactly kMaxLineLength bytes still passes.
    if (line.size() == kMaxLineLength) {
      throw Failure(FailureNumber::IllegalFunctionCall);
    }
    line.push_back(static_cast<char>(byte));
  }
}

bool ReferenceReader::at_end() { return peek() < 0; }

ReferenceLines reference_lines(std::string_view file) {
  ReferenceReader reader(file);
  ReferenceLines out;
  try {
    while (!reader.at_end()) {
      out.lines.push_back(reader.read_line());
    }
  } catch (const Failure& failure) {
    if (failure.number() != FailureNumber::IllegalFunctionCall) {
      throw;
    }
    out.too_long = true;
  }
  return out;
}

}  // namespace sniplist
