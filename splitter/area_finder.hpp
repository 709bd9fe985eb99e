// Finds the areas of a listing ahead of the pass, for the work ahead: from where the pass begins
// the areas, each area whose lines a copy writes as they stand, so that its file is its own
// lines and then a stretch of the listing. Only what the pass's line rules give unchanged
// counts: every line ends in CR LF and holds no CR, NUL or 0x1A, no LF right before its CR (an
// LF elsewhere in it stays, as the rules keep it), and is no longer than the rules allow. The
// first area that is not so (or that runs into the end of the data without a CR LF right before
// it) ends the finding: the pass decides it and all after it. The listing is scanned in
// stretches side by side (StretchScouts), which the finding joins in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/work_ahead.hpp"
#include "host/file_system.hpp"
#include "splitter/stretch_scouts.hpp"

namespace sniplist {

class AreaFinder {
 public:
  // A body shorter than this is written by the pass: a thread and an unnamed file cost more
  // than the bytes.
  static constexpr std::uint64_t kSmallestAhead = 256 * 1024;
  // Bytes read at a time for the areas' own lines (a title, the line under it, a separator).
  static constexpr std::size_t kWindow = 64 * 1024;
  // The areas begin at `from` in the listing read through `files` and `source`, `size` bytes
  // long when the run looked (it is read to its end, wherever that is then); each file starts
  // with the heading line, the title and `rule`, and one ended by a separator line ends with
  // `rule`.
  AreaFinder(FileSystem& files, HostHandle source, std::uint64_t from, std::uint64_t size,
             std::string_view heading, std::string_view rule,
             ListingScouting scouting = StretchScouts::default_scouting());

  // Whether a listing with `bytes` left from where the areas begin can hold an area worth
  // preparing ahead.
  static bool worth_finding(std::uint64_t bytes);
  // Whether the pass waits for an area to be found rather than write it itself (a test build
  // told to prepare every area).
  static bool pass_waits_for_finding();

  // The next area; nothing when no more can be found.
  std::optional<WorkAhead::Piece> next(const WorkAhead& ahead);

 private:
  struct Line {
    std::uint64_t start = 0;
    std::size_t length = 0;  // without its CR LF
  };
  std::optional<WorkAhead::Piece> find(const WorkAhead& ahead);
  // The line at `at` when it is plain; nothing when not, or at the end of the data.
  std::optional<Line> line_at(std::uint64_t at);
  // Makes the bytes [at, at + count) readable in the window, as far as the file has them;
  // false on a failed read.
  bool hold(std::uint64_t at, std::size_t count);
  std::string_view held(std::uint64_t at, std::size_t count) const;
  // From a line start, the body's plain lines up to the next separator line: its start, or
  // nothing. `last`: the data ended right after a whole line instead.
  std::optional<std::uint64_t> body_end(std::uint64_t at, bool& last, const WorkAhead& ahead);
  // The next stretch joined to those before it.
  void join(const StretchScouts::Stretch& stretch);

  FileSystem& files_;
  const HostHandle source_;
  const std::uint64_t from_;
  const std::uint64_t size_;
  std::uint64_t next_;
  const std::string heading_;
  const std::string rule_;
  const std::uint64_t smallest_ahead_;
  const ListingScouting scouting_;
  std::vector<char> window_;
  std::uint64_t window_from_ = 0;
  std::size_t window_size_ = 0;
  bool file_end_in_window_ = false;
  bool done_ = false;

  // The stretches joined so far: the separator lines not passed yet, the start of the line
  // after the last line end, the first place the finding stops at, and where the data ends.
  std::unique_ptr<StretchScouts> scouts_;
  std::deque<std::uint64_t> separators_;
  std::uint64_t line_start_ = 0;
  std::optional<std::uint64_t> stop_at_;
  std::optional<std::uint64_t> data_end_;
};

}  // namespace sniplist
