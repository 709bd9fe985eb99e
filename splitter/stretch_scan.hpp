// One stretch of a listing as the finding ahead needs it, so that several stretches can be
// scanned at once and joined in order: where its separator lines start, where its lines end,
// and the first place the finding must stop at. A stretch is the bytes [from, to); what belongs
// to it is placed by a byte inside it: a line end by its LF, a separator line by the LF before
// it (so one may start at `to`), a byte the rules act on by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/file_system.hpp"
#include "splitter/listing_reader.hpp"

namespace sniplist {

struct StretchFinding {
  // The starts of the lines that begin with ten hyphens, each right after a CR LF, before
  // `stop_at`.
  std::vector<std::uint64_t> separators;
  // The LFs of the first and the last CR LF in the stretch, before `stop_at`.
  std::optional<std::uint64_t> first_line_end;
  std::optional<std::uint64_t> last_line_end;
  // The first place the finding must stop at: a byte the line rules act on (a CR alone, an LF
  // right before a line's CR, a NUL, a 0x1A), or a byte of a line found longer than they allow.
  // Nothing after it is looked at.
  std::optional<std::uint64_t> stop_at;
  // Where the listing ends, when it ends inside the stretch or at its end.
  std::optional<std::uint64_t> data_end;
  bool read_failed = false;
};

class StretchScanner {
 public:
  // Bytes read at a time: small enough to stay in the processor's cache between the read and
  // the scan.
  static constexpr std::size_t kWindow = 128 * 1024;
  // Bytes between two line ends' LFs above which the line between them is too long: the line,
  // its CR, and its LF.
  static constexpr std::uint64_t kLongestGap = kMaxLineLength + 2;

  StretchScanner(FileSystem& files, HostHandle source) : files_(files), source_(source) {}

  StretchFinding scan(std::uint64_t from, std::uint64_t to);

 private:
  // Reads the window at `at`, with the byte before it and what follows it that the scan looks
  // at; the bytes of the listing from `at` now held, or nothing on a failed read.
  std::optional<std::size_t> read_window(std::uint64_t at, std::size_t count);

  FileSystem& files_;
  const HostHandle source_;
  std::vector<char> buffer_;
};

}  // namespace sniplist
