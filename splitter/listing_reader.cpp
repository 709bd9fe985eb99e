#include "splitter/listing_reader.hpp"

#include <cstdint>
#include <cstring>

#include "failure/failure.hpp"
#include "host/stop_request.hpp"
#include "splitter/byte_scans.hpp"

namespace sniplist {
namespace {

// Cleaned lines handed out by one take_plain_lines at most (and one line more).
constexpr std::size_t kCleanedRun = 256 * 1024;

// The end of the last CR LF in [begin, begin + count), or 0.
std::size_t after_last_line_end(const char* begin, std::size_t count) {
  while (count > 0) {
    const void* const lf = memrchr(begin, kLf, count);
    if (lf == nullptr) {
      return 0;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
    if (at > 0 && begin[at - 1] == kCr) {
      return at + 1;
    }
    count = at;
  }
  return 0;
}

[[noreturn]] void fail_past_end(CallSite site) {
  throw Failure(FailureNumber::InputPastEndOfFile, site);
}
[[noreturn]] void fail_too_long(CallSite site) {
  throw Failure(FailureNumber::IllegalFunctionCall, site);
}

}  // namespace

std::string_view ListingReader::read_line(CallSite site) {
  check_stop_request();
  if (channel_.end_of_data) {
    fail_past_end(site);
  }
  // Fast path: the line is ordinary bytes up to a CR, all inside the buffer, so it can be
  // handed out in place. Anything else (LF, NUL, a line cut by the buffer's end) goes byte by
  // byte, which is the rule itself.
  std::size_t scanned = 0;
  for (;;) {
    const std::string_view bytes = channel_.buffered();
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* const hit = find_special(begin + scanned, end);
    if (hit == end) {
      if (bytes.size() > kMaxLineLength) {
        fail_too_long(site);
      }
      scanned = bytes.size();
      if (!channel_.fill()) {
        // A last line without a line end (fill may have moved the bytes).
        const std::string_view rest = channel_.buffered();
        channel_.end_of_data = true;
        if (rest.empty()) {
          fail_past_end(site);
        }
        channel_.consume(rest.size());
        return rest;
      }
      continue;
    }
    const auto length = static_cast<std::size_t>(hit - begin);
    if (length > kMaxLineLength) {
      fail_too_long(site);
    }
    if (*hit == kEndMark) {
      channel_.end_of_data = true;
      if (length == 0) {
        fail_past_end(site);
      }
      channel_.consume(length);
      return {begin, length};
    }
    if (*hit != kCr) {
      return read_line_bytewise(site);
    }
    if (hit + 1 == end) {
      // The CR is the last byte buffered: the look-ahead needs the next block.
      return read_line_bytewise(site);
    }
    channel_.consume(length + (hit[1] == kLf ? 2 : 1));
    return {begin, length};
  }
}

int ListingReader::peek_byte() {
  if (channel_.end_of_data) {
    return -1;
  }
  if (channel_.buffered().empty() && !channel_.fill()) {
    channel_.end_of_data = true;
    return -1;
  }
  const char next = channel_.buffered().front();
  if (next == kEndMark) {
    channel_.end_of_data = true;
    return -1;
  }
  return static_cast<unsigned char>(next);
}

std::string_view ListingReader::read_line_bytewise(CallSite site) {
  scratch_.clear();
  bool taken = false;
  bool after_lf = false;  // the byte just taken was an LF stored in this line
  for (;;) {
    const int byte = peek_byte();
    if (byte < 0) {
      if (!taken) {
        fail_past_end(site);
      }
      return scratch_;
    }
    channel_.consume(1);
    taken = true;
    if (byte == kCr && !after_lf) {
      if (peek_byte() == kLf) {
        channel_.consume(1);
      }
      return scratch_;
    }
    after_lf = byte == kLf;
    if (byte == kNul) {
      continue;
    }
    if (scratch_.size() == kMaxLineLength) {
      fail_too_long(site);
    }
    scratch_.push_back(static_cast<char>(byte));
  }
}

// Where every CR has its LF right behind it, no LF inside a line is followed by a CR, and there
// is no NUL or 0x1A, each CR ends a line and takes the LF after it, and every other LF is a byte
// of its line: so the bytes are lines that a copy writes unchanged. A line start with a hyphen
// is looked at more closely, since a separator line must end the run. Anything doubtful ends the
// run before its line, and read_line decides that line: so do a line cut by the end of the buffer
// and any stretch without an LF long enough that the line might pass the length limit.
std::string_view ListingReader::take_plain_lines() {
  check_stop_request();
  if (channel_.end_of_data) {
    return {};
  }
  const std::string_view bytes = channel_.buffered();
  const char* const begin = bytes.data();
  if (bytes.empty() || is_separator_line(bytes.substr(0, 10)) ||
      (begin[0] == '-' && bytes.size() < 10)) {
    return {};
  }
  if (begin[0] == kLf) {
    return take_cleaned_lines();
  }
  // Bytes [0, checked) passed; the run ends after the last LF among them.
  std::size_t checked = 0;
  std::size_t last_lf_block = 0;
  while (checked + kScanBlock + 1 <= bytes.size()) {
    const BlockScan scan = scan_block(begin + checked, checked == 0);
    std::uint64_t stop = scan.doubt;
    std::uint64_t starts = scan.hyphen_start;
    if (stop != 0) {
      starts &= (stop & -stop) | ((stop & -stop) - 1);  // lines after the first doubt wait
    }
    for (; starts != 0; starts &= starts - 1) {
      // The LF at bit i is followed by a hyphen: is the line at i + 1 a separator line?
      const std::size_t start = checked + static_cast<std::size_t>(__builtin_ctzll(starts)) + 1;
      if (start + 10 > bytes.size() || is_separator_line(bytes.substr(start, 10))) {
        stop |= starts & -starts;
        break;
      }
    }
    if (stop != 0) {
      // Every byte before the first doubt is plain, and the LF the doubt may sit on too.
      checked += static_cast<std::size_t>(__builtin_ctzll(stop)) + 1;
      break;
    }
    if (scan.has_line_end) {
      last_lf_block = checked;
    }
    checked += kScanBlock;
    // Half the limit, so that no line of the run can come near it; longer lines are rare.
    if (checked - last_lf_block > kMaxLineLength / 2) {
      break;
    }
  }
  const std::size_t taken = after_last_line_end(begin, checked);
  if (taken == 0) {
    return take_cleaned_lines();
  }
  channel_.consume(taken);
  return {begin, taken};
}

// The line rules over whole lines at a time: segments between the bytes they act on are copied
// in one piece. A line that needs more than this (one cut by the buffer's end, one with a CR LF
// of its own, a 0x1A, a separator line, one too long) ends the run before it.
std::string_view ListingReader::take_cleaned_lines() {
  const std::string_view bytes = channel_.buffered();
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  // Room for the run and one more whole line with its CR LF, so that nothing below checks room.
  cleaned_.resize(kCleanedRun + kMaxLineLength + 2);
  char* const first = cleaned_.data();
  char* out = first;
  const char* line = begin;
  while (line != end && out - first < static_cast<std::ptrdiff_t>(kCleanedRun)) {
    char* const start = out;
    const char* at = line;
    const char* next_line = nullptr;
    bool after_lf = false;  // the last byte taken is an LF stored in this line
    for (;;) {
      // Bytes the rules act on often come together (a NUL before the line end, a run of NULs,
      // CR LF): the byte after one is looked at before a scan is started.
      const char* const hit =
          at != end && scan_internal::is_special(*at) ? at : find_special(at, end);
      const auto count = static_cast<std::size_t>(hit - at);
      if (static_cast<std::size_t>(out - start) + count + 1 > kMaxLineLength) {
        break;  // too long, or nearly: read_line decides
      }
      if (count > 0) {
        after_lf = false;
        std::memcpy(out, at, count);
        out += count;
      }
      if (hit == end || *hit == kEndMark) {
        break;
      }
      if (*hit == kNul) {
        after_lf = false;
      } else if (*hit == kLf) {
        if (out != start && out[-1] == kCr) {
          break;  // LF CR (NULs) LF: the line holds a CR LF of its own
        }
        *out++ = kLf;
        after_lf = true;
      } else if (hit + 1 == end) {
        break;  // a CR as the last byte buffered: what follows it decides
      } else if (!after_lf) {
        next_line = hit + (hit[1] == kLf ? 2 : 1);  // the CR that ends the line
        break;
      } else {
        *out++ = kCr;
        after_lf = false;
      }
      at = hit + 1;
    }
    if (next_line == nullptr ||
        is_separator_line(std::string_view(start, static_cast<std::size_t>(out - start)))) {
      out = start;
      break;
    }
    *out++ = kCr;
    *out++ = kLf;
    line = next_line;
  }
  channel_.consume(static_cast<std::size_t>(line - begin));
  return {first, static_cast<std::size_t>(out - first)};
}

}  // namespace sniplist
