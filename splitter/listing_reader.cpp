#include "splitter/listing_reader.hpp"

#include <cstring>

#include "failure/failure.hpp"
#include "failure/stop_check.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sniplist {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr char kEndMark = '\x1A';

bool is_special(char c) { return c == kCr || c == kLf || c == kNul || c == kEndMark; }

// The first CR, LF, NUL or 0x1A in [from, to), or `to`. Sixteen bytes at a time where the
// processor allows: a listing line is mostly ordinary text.
const char* find_special(const char* from, const char* to) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i nul = _mm_setzero_si128();
  const __m128i end_mark = _mm_set1_epi8(kEndMark);
  while (to - from >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, end_mark)));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) {
      return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
    from += 16;
  }
#endif
  while (from != to && !is_special(*from)) {
    ++from;
  }
  return from;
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

bool ListingReader::at_end() { return peek_byte() < 0; }

}  // namespace sniplist
