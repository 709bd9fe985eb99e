#include "splitter/stretch_scan.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "splitter/byte_scans.hpp"

namespace sniplist {
namespace {

// A separator line starts with this many hyphens.
constexpr std::size_t kSeparatorStart = 10;
// Held after a window: the byte after its last one and a separator line's start after an LF in
// it.
constexpr std::size_t kAfter = kSeparatorStart;

}  // namespace

std::optional<std::size_t> StretchScanner::read_window(std::uint64_t at, std::size_t count) {
  // [0]: the byte before `at` (none at the listing's start: a NUL, which no rule reads as a CR
  // or an LF); then the window, what follows it, and room for the last block to be read whole.
  if (buffer_.empty()) {
    buffer_.resize(1 + kWindow + kAfter + kScanBlock + 1);
  }
  const std::size_t lead = at == 0 ? 1 : 0;
  buffer_[0] = '\0';
  const std::size_t wanted = 1 + count + kAfter;
  std::size_t held = lead;
  while (held < wanted) {
    const HostResult<std::size_t> got = files_.read_at(
        source_, std::span<char>(buffer_.data() + held, wanted - held), at - 1 + held);
    if (!got.ok()) {
      return std::nullopt;
    }
    if (got.value == 0) {
      break;
    }
    held += got.value;
  }
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(held), buffer_.end(), '\0');
  return held == 0 ? 0 : held - 1;
}

StretchFinding StretchScanner::scan(std::uint64_t from, std::uint64_t to) {
  StretchFinding found;
  std::optional<std::uint64_t> line_end;  // the last one so far
  for (std::uint64_t at = from; at < to && !found.stop_at;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, kWindow));
    const std::optional<std::size_t> held = read_window(at, count);
    if (!held) {
      found.read_failed = true;
      return found;
    }
    const std::size_t length = std::min(*held, count);
    const char* const window = buffer_.data() + 1;
    for (std::size_t block = 0; block < length; block += kScanBlock) {
      const LineBlock scan = scan_line_block(window + block);
      const std::size_t left = length - block;
      const std::uint64_t inside =
          left >= kScanBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
      const std::uint64_t doubt = scan.doubt & inside;
      std::uint64_t ends = scan.line_end & inside;
      if (doubt != 0) {
        ends &= (doubt & -doubt) - 1;  // what comes before the first doubt only
      }
      const std::uint64_t block_at = at + block;
      if (ends != 0) {
        const std::uint64_t first = block_at + static_cast<unsigned>(__builtin_ctzll(ends));
        if (!line_end) {
          found.first_line_end = first;
        } else if (first - *line_end > kLongestGap) {
          found.stop_at = *line_end + 1;  // the line after it is too long
          break;
        }
        line_end = block_at + 63 - static_cast<unsigned>(__builtin_clzll(ends));
      }
      for (std::uint64_t starts = scan.hyphen_start & ends; starts != 0; starts &= starts - 1) {
        const auto bit = static_cast<std::size_t>(__builtin_ctzll(starts));
        if (std::memcmp(window + block + bit + 1, "----------", kSeparatorStart) == 0) {
          found.separators.push_back(block_at + bit + 1);
        }
      }
      if (doubt != 0) {
        found.stop_at = block_at + static_cast<unsigned>(__builtin_ctzll(doubt));
        break;
      }
    }
    at += length;
    if (!found.stop_at) {
      // A line that has run on for longer than a line may be, with no end in sight: it is too
      // long whatever follows (one that started before the stretch included).
      const std::uint64_t line_start = line_end ? *line_end + 1 : from;
      if (at + 1 - line_start > kLongestGap) {
        found.stop_at = line_start;
      }
    }
    if (*held < count) {
      found.data_end = at;
      break;
    }
  }
  found.last_line_end = line_end;
  return found;
}

}  // namespace sniplist
