/*
 * Cuts a listing into areas (a title line, the line under it, a body up to the next separator line
 * or the data's end) and describes them one by one as pieces of work for a WorkAhead. Two views of
 * the source are combined: a sliding window, through which the short lines around a body are read,
 * and the scouts' findings, joined stretch by stretch into a queue of separator positions, so the
 * bodies are not read through the window as a whole. Calls depend on each other, since each piece
 * starts where the one before it resumes. The first area that cannot be settled ends the finding
 * for good.
 */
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

// Where the body is long enough to be prepared ahead.
std::uint64_t smallest_ahead() {
#if defined(SNIPLIST_TEST_HOOKS)
  // An empty value counts as unset. With 0 no body size is below the limit, so no piece is left to
  // the pass.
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

bool AreaFinder::worth_finding(std::uint64_t bytes) { return bytes >= smallest_ahead(); }

AreaFinder::AreaFinder(FileSystem& files, HostHandle source, std::uint64_t from, std::uint64_t size,
                       std::string_view heading, std::string_view rule, ListingScouting scouting)
    : files_(files),
      source_(source),
      from_(from),
      size_(size),
      next_(from),
      heading_(heading),
      rule_(rule),
      smallest_ahead_(smallest_ahead()),
      scouting_(scouting),
      line_start_(from) {}

// Makes `count` bytes from `at` available to held(), or fewer where the file ends first; false
// only when a read fails.
bool AreaFinder::hold(std::uint64_t at, std::size_t count) {
  const std::uint64_t window_end = window_from_ + window_size_;
  if (at >= window_from_ && (at + count <= window_end || file_end_in_window_)) {
    return true;
  }
  if (window_.empty()) {
    // Sized once, with room for a longest line and its CR LF beyond kWindow.
    window_.resize(kWindow + kMaxLineLength + 2);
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

// Valid only after hold() succeeded for `at`, and only until the next hold() that moves the
// window. Shorter than `count` at the file's end.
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

// Stretches must come in file order: line_start_ carries the start of a line left open at one
// stretch's end into the next.
void AreaFinder::join(const StretchScouts::Stretch& stretch) {
  const StretchFinding& found = stretch.finding;
  if (found.read_failed) {
    stop_at_ = stretch.from;
    return;
  }
  // With line_start_ at 990, a border at 1000 and the first line end at 1009, the line measures 20
  // bytes, though this stretch saw only 10 of them.
  if (found.first_line_end &&
      *found.first_line_end + 1 - line_start_ > StretchScanner::kLongestGap) {
    stop_at_ = line_start_;  // the line across the stretches' border is too long
    return;
  }
  // Queued before any stop is noted, so areas that end ahead of the stop can still be handed out.
  separators_.insert(separators_.end(), found.separators.begin(), found.separators.end());
  if (found.last_line_end) {
    line_start_ = *found.last_line_end + 1;
  }
  if (found.stop_at) {
    stop_at_ = found.stop_at;
  } else if (found.data_end) {
    data_end_ = found.data_end;
    if (line_start_ != *data_end_) {
      stop_at_ = line_start_;  // the last line has no line end
    }
  }
}

// A separator exactly at `at` is kept and gives an empty body. The queue is looked at before
// stop_at_, and stop_at_ before data_end_, so an unfinished last line never passes for a whole
// last area.
std::optional<std::uint64_t> AreaFinder::body_end(std::uint64_t at, bool& last,
                                                  const WorkAhead& ahead) {
  for (;;) {
    // Separator lines before the body (a title or the line under it may look like one) are
    // passed by.
    while (!separators_.empty() && separators_.front() < at) {
      separators_.pop_front();
    }
    if (!separators_.empty()) {
      const std::uint64_t end = separators_.front();
      if (stop_at_ && *stop_at_ <= end) {
        return std::nullopt;
      }
      return end;
    }
    if (stop_at_) {
      return std::nullopt;
    }
    if (data_end_) {
      last = true;  // the data ends right after a whole line
      return *data_end_;
    }
    if (ahead.stopping()) {
      return std::nullopt;
    }
    if (!scouts_) {
      scouts_ = std::make_unique<StretchScouts>(files_, source_, from_, size_, scouting_.stretch,
                                                scouting_.scouts);
    }
    join(scouts_->take());
  }
}

std::optional<WorkAhead::Piece> AreaFinder::next(const WorkAhead& ahead) {
  std::optional<WorkAhead::Piece> piece = find(ahead);
  if (!piece || done_) {
    scouts_.reset();  // no more to find: the scouts stop now
  }
  return piece;
}

std::optional<WorkAhead::Piece> AreaFinder::find(const WorkAhead& ahead) {
  if (done_) {
    return std::nullopt;
  }
  // Every early return below therefore leaves the finder finished.
  done_ = true;  // until this area is found whole
  const std::optional<Line> title = line_at(next_);
  if (!title) {
    return std::nullopt;
  }
  // Copied, because the next line_at() may move the window under the view.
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
  // Title at 0 with 10 characters, 20 under it: the body starts at 12 + 22 = 34. A separator at
  // 500 makes it 466 bytes, and 20 characters there resume the next area at 522.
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
