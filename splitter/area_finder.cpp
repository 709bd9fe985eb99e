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

std::optional<std::uint64_t> AreaFinder::body_end(std::uint64_t at, bool& last,
                                                  const WorkAhead& ahead) {
  for (;;) {
    if (ahead.stopping() || !hold(at, kLineSpan)) {
      return std::nullopt;
    }
    const char* const begin = window_.data() + (at - window_from_);
    const char* const end = window_.data() + window_size_;
    // Lines are taken while a whole line and the start of the next are held (or the data ends
    // within the window); then the window moves on.
    const char* const safe = file_end_in_window_ ? end : end - kLineSpan;
    const char* line = begin;
    while (line <= safe) {
      const auto left = static_cast<std::size_t>(end - line);
      if (left == 0) {
        last = true;  // the data ends right after a whole line
        return window_from_ + static_cast<std::uint64_t>(line - window_.data());
      }
      if (left >= kSeparatorStart && starts_separator(line)) {
        return window_from_ + static_cast<std::uint64_t>(line - window_.data());
      }
      const char* const limit = line + std::min(left, kMaxLineLength + 1);
      const char* const hit = find_special(line, limit);
      if (hit == limit || hit + 1 >= end || hit[0] != kCr || hit[1] != kLf) {
        return std::nullopt;
      }
      line = hit + 2;
    }
    at = window_from_ + static_cast<std::uint64_t>(line - window_.data());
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
