#include "splitter/area_finder.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "splitter/byte_scans.hpp"
#include "splitter/listing_reader.hpp"

namespace sniplist {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kSeparatorStart = 10;
// A whole line, its CR LF, and the start of the next one.
constexpr std::size_t kLineSpan = kMaxLineLength + 2 + kSeparatorStart;

bool starts_separator(const char* at) {
  return std::memcmp(at, "----------", kSeparatorStart) == 0;
}

// Where the body is long enough to be prepared ahead.
std::uint64_t smallest_ahead() {
#if defined(SNIPLIST_TEST_HOOKS)
  if (const char* from = std::getenv("SNIPLIST_TEST_AHEAD_FROM"); from != nullptr && *from) {
    return std::strtoull(from, nullptr, 10);
  }
#endif
  return AreaFinder::kSmallestAhead;
}

}  // namespace

bool AreaFinder::pass_waits_for_finding() {
#if defined(SNIPLIST_TEST_HOOKS)
  // With every area prepared, as the tests ask, each is: the pass does not take one itself.
  const char* from = std::getenv("SNIPLIST_TEST_AHEAD_FROM");
  return from != nullptr && *from;
#else
  return false;
#endif
}

AreaFinder::AreaFinder(FileSystem& files, HostHandle source, std::uint64_t from,
                       std::string_view heading, std::string_view rule)
    : files_(files),
      source_(source),
      next_(from),
      heading_(heading),
      rule_(rule),
      smallest_ahead_(smallest_ahead()) {}

bool AreaFinder::hold(std::uint64_t at, std::size_t count) {
  const std::uint64_t window_end = window_from_ + window_size_;
  if (at >= window_from_ && (at + count <= window_end || file_end_in_window_)) {
    return true;
  }
  if (window_.empty()) {
    window_.resize(kWindow + kLineSpan);
  }
  // What the window holds from `at` on moves to its front; the rest is read.
  std::size_t kept = 0;
  if (at >= window_from_ && at < window_end) {
    kept = static_cast<std::size_t>(window_end - at);
    std::memmove(window_.data(), window_.data() + (at - window_from_), kept);
  }
  window_from_ = at;
  window_size_ = kept;
  file_end_in_window_ = false;
  while (window_size_ < window_.size()) {
    const HostResult<std::size_t> got = files_.read_at(
        source_, std::span<char>(window_.data() + window_size_, window_.size() - window_size_),
        window_from_ + window_size_);
    if (!got.ok()) {
      return false;
    }
    if (got.value == 0) {
      file_end_in_window_ = true;
      break;
    }
    window_size_ += got.value;
  }
  return true;
}

std::string_view AreaFinder::held(std::uint64_t at, std::size_t count) const {
  const auto from = static_cast<std::size_t>(at - window_from_);
  return {window_.data() + from, std::min(count, window_size_ - from)};
}

std::optional<AreaFinder::Line> AreaFinder::line_at(std::uint64_t at) {
  if (!hold(at, kMaxLineLength + 2)) {
    return std::nullopt;
  }
  const std::string_view bytes = held(at, kMaxLineLength + 2);
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* const hit = find_special(begin, end);
  if (hit + 1 >= end || hit[0] != kCr || hit[1] != kLf) {
    return std::nullopt;  // too long, cut by the data's end, or a byte the rules act on
  }
  return Line{.start = at, .length = static_cast<std::size_t>(hit - begin)};
}

namespace {

// The start of the line after the last CR LF in [from, to), or nullptr.
const char* after_last_line_end(const char* from, const char* to) {
  while (to - from >= 2) {
    const void* const lf = memrchr(from + 1, kLf, static_cast<std::size_t>(to - from - 1));
    if (lf == nullptr) {
      return nullptr;
    }
    const char* const at = static_cast<const char*>(lf);
    if (at[-1] == kCr) {
      return at + 1;
    }
    to = at;
  }
  return nullptr;
}

}  // namespace

std::optional<std::uint64_t> AreaFinder::body_end(std::uint64_t at, bool& last,
                                                  const WorkAhead& ahead) {
  const auto offset_of = [this](const char* byte) {
    return window_from_ + static_cast<std::uint64_t>(byte - window_.data());
  };
  const std::uint64_t from = at;
  for (;;) {
    if (ahead.stopping() || at - from > kLargestAhead || !hold(at, kLineSpan)) {
      return std::nullopt;
    }
    const char* const begin = window_.data() + (at - window_from_);
    const char* const end = window_.data() + window_size_;
    if (end - begin >= static_cast<std::ptrdiff_t>(kSeparatorStart) && starts_separator(begin)) {
      return at;
    }
    // Sixty-four bytes at a time, as the reader takes its plain runs, while a block, the byte
    // after it and the start of a line after it are held. A line starts after each CR LF only;
    // an LF inside a line is a byte of it, as the rules keep it.
    const char* block = begin;
    const char* last_line_end_block = begin;
    bool long_line = false;
    while (end - block >= static_cast<std::ptrdiff_t>(kScanBlock + 1 + kSeparatorStart)) {
      const bool first = block == begin;
      const BlockScan scan = scan_block(block, first);
      std::uint64_t starts = scan.hyphen_start;
      if (scan.doubt != 0) {
        starts &= (scan.doubt & -scan.doubt) - 1;  // lines before the first doubt only
      }
      for (; starts != 0; starts &= starts - 1) {
        const auto bit = static_cast<std::size_t>(__builtin_ctzll(starts));
        // The block at a line start follows the LF of a CR LF.
        const char before = bit > 0 ? block[bit - 1] : first ? kLf : block[-1];
        if (before == kCr && starts_separator(block + bit + 1)) {
          return offset_of(block + bit + 1);
        }
      }
      if (scan.doubt != 0) {
        return std::nullopt;  // a byte the rules act on: the pass decides this area
      }
      if (scan.has_line_end) {
        last_line_end_block = block;
      } else if (static_cast<std::size_t>(block - last_line_end_block) > kMaxLineLength / 2) {
        long_line = true;  // a line that may be too long: its length is counted below
        break;
      }
      block += kScanBlock;
    }
    // What is left of the window goes line by line from the last line start (a long line too),
    // to the end of the data or to where the window moves on.
    const char* line = block == begin ? nullptr : after_last_line_end(begin, block + 1);
    if (line == nullptr) {
      line = begin;
    }
    if (!file_end_in_window_ && !long_line && line != begin) {
      at = offset_of(line);
      continue;
    }
    const char* const safe = file_end_in_window_ ? end : end - kLineSpan;
    while (line <= safe) {
      const auto left = static_cast<std::size_t>(end - line);
      if (left == 0) {
        last = true;  // the data ends right after a whole line
        return offset_of(line);
      }
      if (left >= kSeparatorStart && starts_separator(line)) {
        return offset_of(line);
      }
      const char* const limit = line + std::min(left, kMaxLineLength + 1);
      const char* hit = find_special(line, limit);
      // An LF inside the line stays in it, unless a CR follows it (the line's own CR).
      while (hit + 1 < limit && hit[0] == kLf && hit[1] != kCr) {
        hit = find_special(hit + 1, limit);
      }
      if (hit == limit || hit + 1 >= end || hit[0] != kCr || hit[1] != kLf) {
        return std::nullopt;
      }
      line = hit + 2;
    }
    at = offset_of(line);
  }
}

std::optional<WorkAhead::Piece> AreaFinder::next(const WorkAhead& ahead) {
  if (done_) {
    return std::nullopt;
  }
  done_ = true;  // until this area is found whole
  const std::optional<Line> title = line_at(next_);
  if (!title) {
    return std::nullopt;
  }
  const std::string title_text(held(title->start, title->length));
  const std::optional<Line> under = line_at(title->start + title->length + 2);
  if (!under) {
    return std::nullopt;
  }
  WorkAhead::Piece piece;
  piece.starts_at = next_;
  piece.body_from = under->start + under->length + 2;
  bool last = false;
  const std::optional<std::uint64_t> end = body_end(piece.body_from, last, ahead);
  if (!end) {
    return std::nullopt;
  }
  piece.body_size = *end - piece.body_from;
  if (last) {
    piece.resumes_at = *end;
    piece.last = true;
  } else {
    const std::optional<Line> separator = line_at(*end);
    if (!separator) {
      return std::nullopt;
    }
    piece.resumes_at = separator->start + separator->length + 2;
    piece.tail.append(rule_).append(kLineEnd);
    done_ = false;
  }
  piece.head.append(heading_).append(kLineEnd).append(title_text).append(kLineEnd);
  piece.head.append(rule_).append(kLineEnd);
  piece.by_pass = piece.body_size < smallest_ahead_;
  next_ = piece.resumes_at;
  return piece;
}

}  // namespace sniplist
