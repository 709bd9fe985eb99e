// The whole program in one process over the host's doubles: each row is a listing and a
// situation, and what the run must leave behind: the files of the current directory, the end of
// standard output or the rows of the final picture, the failure it reports, its exit status,
// and the keys it waited for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/run_sequence.hpp"
#include "console/text_console.hpp"
#include "format/rule_line.hpp"
#include "host/host.hpp"
#include "host/stop_request.hpp"
#include "splitter/area_splitter.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/fake_keyboard.hpp"
#include "tests/support/fake_signals.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/forwarding_file_system.hpp"

namespace sniplist {
namespace {

constexpr const char* kDirectory = "/run";
constexpr std::string_view kAddressText = " in module SNIPLIST at address ";
constexpr std::string_view kPrompt = "Hit any key to return to system";

using Files = std::map<std::string, std::string>;  // name in the current directory -> bytes

std::string crlf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line + "\r\n";
  }
  return bytes;
}

const std::string kRule(kRuleLine);
const std::string kHeader = crlf(std::vector<std::string>(8, "header"));
const std::string kSeparator = "------------------------------\r\n";

// Two areas: "Disks" with two entries, "Tapes" with one; the last runs to the end.
const std::string kTwoAreas = kHeader + kSeparator + crlf({"Disks", "=====", "d1", "d2"}) +
                              kSeparator + crlf({"Tapes", "=====", "t1"});

std::string area_file(const std::string& title, const std::vector<std::string>& entries,
                      bool closed) {
  std::vector<std::string> lines{std::string(kAreaHeading), title, kRule};
  lines.insert(lines.end(), entries.begin(), entries.end());
  if (closed) {
    lines.push_back(kRule);
  }
  return crlf(lines);
}

const std::string kDisks = area_file("Disks", {"d1", "d2"}, true);
const std::string kTapes = area_file("Tapes", {"t1"}, false);

// A listing large enough for both helper threads: it is read ahead (more than one block), and
// its first area is written behind the pass (more than one write buffer).
std::vector<std::string> big_entries() {
  std::vector<std::string> entries;
  for (int i = 0; i < 30000; ++i) {
    entries.push_back("DISK" + std::to_string(100000 + i) + ".ZIP  123456  10-01-94  Entry " +
                      std::to_string(i));
  }
  return entries;
}
const std::vector<std::string> kBigEntries = big_entries();
std::string big_listing() {
  std::vector<std::string> area{"Disks", "====="};
  area.insert(area.end(), kBigEntries.begin(), kBigEntries.end());
  return kHeader + kSeparator + crlf(area) + kSeparator + crlf({"Tapes", "=====", "t1"});
}
const std::string kBigListing = big_listing();
const std::string kBigDisks = area_file("Disks", kBigEntries, true);

// The first area's file as a pass leaves it that has read the listing's first `count` bytes
// and no more: the entries whose line ends within them.
std::string big_disks_within(std::size_t count) {
  std::vector<std::string> entries;
  std::size_t end = kHeader.size() + kSeparator.size() + crlf({"Disks", "====="}).size();
  for (const std::string& entry : kBigEntries) {
    end += entry.size() + 2;
    if (end > count) break;
    entries.push_back(entry);
  }
  return area_file("Disks", entries, false);
}

// The failure report line, its code location masked, since that changes from build to build.
std::string report(std::string_view text) {
  return "\r\n" + std::string(text) + std::string(kAddressText) + "####:####\r\n";
}

// `text` with the four-and-four hex digits after " at address " masked.
std::string masked(std::string text) {
  for (std::size_t at = text.find(kAddressText); at != std::string::npos;
       at = text.find(kAddressText, at + 1)) {
    const std::size_t digits = at + kAddressText.size();
    if (digits + 9 <= text.size()) {
      text.replace(digits, 9, "####:####");
    }
  }
  return text;
}

// The text of the failure report in the bytes written, or "" when there is none.
std::string reported_failure(const std::string& written) {
  const std::size_t at = written.rfind(kAddressText);
  if (at == std::string::npos) {
    return "";
  }
  const std::size_t start = written.rfind("\r\n", at);
  return written.substr(start + 2, at - start - 2);
}

// How a run ended, and the exit status that tells a caller so.
enum class End { Split, NotSplit, Usage };

int exit_status(End end) {
  switch (end) {
    case End::Split:
      return 0;
    case End::NotSplit:
      return 1;
    case End::Usage:
      return 2;
  }
  return -1;
}

// Closing a handle opened from one path (or given that name) fails with Io, after the close
// itself is done.
class FailingClose final : public ForwardingFileSystem {
 public:
  FailingClose(FileSystem& target, std::string path)
      : ForwardingFileSystem(target), path_(std::move(path)) {}

  HostResult<HostHandle> open(const std::string& path, HostOpen how, HostLinks links) override {
    const HostResult<HostHandle> opened = ForwardingFileSystem::open(path, how, links);
    if (opened.ok() && path == path_) {
      failing_.push_back(opened.value);
    }
    return opened;
  }
  HostError link_unnamed(HostHandle handle, const std::string& path) override {
    const HostError linked = ForwardingFileSystem::link_unnamed(handle, path);
    if (linked == HostError::None && path == path_) {
      failing_.push_back(handle);
    }
    return linked;
  }
  HostError close(HostHandle handle) override {
    const HostError closed = ForwardingFileSystem::close(handle);
    const auto failing = std::find(failing_.begin(), failing_.end(), handle);
    if (failing == failing_.end()) {
      return closed;
    }
    failing_.erase(failing);
    return HostError::Io;
  }

 private:
  std::string path_;
  std::vector<HostHandle> failing_;
};

// SIGTERM arrives as the run opens one path (or gives a prepared file that name): the open
// itself goes through.
class StopAtOpen final : public ForwardingFileSystem {
 public:
  StopAtOpen(FileSystem& target, std::string path)
      : ForwardingFileSystem(target), path_(std::move(path)) {}

  HostResult<HostHandle> open(const std::string& path, HostOpen how, HostLinks links) override {
    if (path == path_) {
      g_stop_signal = SIGTERM;
    }
    return ForwardingFileSystem::open(path, how, links);
  }
  // A file prepared ahead is made under its name here instead.
  HostError link_unnamed(HostHandle handle, const std::string& path) override {
    if (path == path_) {
      g_stop_signal = SIGTERM;
    }
    return ForwardingFileSystem::link_unnamed(handle, path);
  }

 private:
  std::string path_;
};

// A double over the fake file system, for a failure the fake cannot plant itself.
using Wrap = std::function<std::unique_ptr<FileSystem>(FileSystem&)>;

struct RunCase {
  const char* name;
  std::string input_name{};
  Files before{};                                // the current directory before the run
  std::function<void(FakeFileSystem&)> setup{};  // anything else the situation needs
  Wrap wrap{};                                   // the run sees this double, if any
  bool helpers = false;                          // the file system allows helper threads
  bool display = false;                          // standard output is a terminal
  bool frame_clock = false;       // frames and stream bytes paced by a clock, as the program's own
  bool keyboard_terminal = true;  // standard input is a terminal
  Files after{};                  // every file of the current directory after
  std::string stream_tail{};      // stream mode: how standard output ends
  std::vector<std::pair<int, std::string>> rows{};  // display mode: rows of the final picture
  std::string failure{};                            // the failure report's text, "" for none
  End end = End::Split;
  std::optional<int> ended_by{};  // the signal the run asked to end by
  int key_waits = 0;
};

void PrintTo(const RunCase& run, std::ostream* out) { *out << run.name; }

const std::string kCompletionTail = "Thank you for using SnipLIST!\r\n" + kRule + "\r\n";
const std::string kPastEnd = "Input past end of file";
const std::string kPastEndRow = kPastEnd + std::string(kAddressText) + "####:####";
// A listing that ends right after the third area's title.
const std::string kEndsAfterTitle = kTwoAreas + kSeparator + crlf({"Reels"});
const Files kAfterTitleFiles = {
    {"FILES.LST", kEndsAfterTitle},
    {"AREA1.TXT", kDisks},
    {"AREA2.TXT", area_file("Tapes", {"t1"}, true)},
    {"AREA3.TXT", area_file("Reels", {}, false)},
    {"TEMP.$$$", " 3 \r\n"},
};

const std::vector<RunCase> kRunCases = {
    {.name = "TwoAreasSplitAndTheScratchFileGoes",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kTwoAreas}},
     .after = {{"FILES.LST", kTwoAreas}, {"AREA1.TXT", kDisks}, {"AREA2.TXT", kTapes}},
     .stream_tail = kCompletionTail},
    {.name = "TwoAreasOnTheTerminal",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kTwoAreas}},
     .display = true,
     .after = {{"FILES.LST", kTwoAreas}, {"AREA1.TXT", kDisks}, {"AREA2.TXT", kTapes}},
     .rows = {{2, "SnipLIST! has reached the end of the file FILES.LST."},
              {4, "                       There are  2  areas in the file."},
              {19, "Thank you for using SnipLIST!"}}},
    // Paced by a clock, a picture owed between steps is drawn by the pacer thread.
    {.name = "TwoAreasOnTheTerminalPacedByAClock",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kTwoAreas}},
     .display = true,
     .frame_clock = true,
     .after = {{"FILES.LST", kTwoAreas}, {"AREA1.TXT", kDisks}, {"AREA2.TXT", kTapes}},
     .rows = {{2, "SnipLIST! has reached the end of the file FILES.LST."},
              {4, "                       There are  2  areas in the file."},
              {19, "Thank you for using SnipLIST!"}}},
    {.name = "TwoAreasSplitWithTheStreamPacedByAClock",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kTwoAreas}},
     .frame_clock = true,
     .after = {{"FILES.LST", kTwoAreas}, {"AREA1.TXT", kDisks}, {"AREA2.TXT", kTapes}},
     .stream_tail = kCompletionTail},
    {.name = "AnOldScratchFileAndAreaFileAreReplaced",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kTwoAreas}, {"TEMP.$$$", "left over"}, {"AREA1.TXT", "old"}},
     .after = {{"FILES.LST", kTwoAreas}, {"AREA1.TXT", kDisks}, {"AREA2.TXT", kTapes}},
     .stream_tail = kCompletionTail},
    {.name = "NoNameGivesTheUsageScreen",
     .input_name = "",
     .stream_tail = "SNIPLIST <directory and filename to break>\r\n" + kRule + "\r\n",
     .end = End::Usage},
    {.name = "AMissingListingIsNotLeftBehind",
     .input_name = "NOLIST.TXT",
     .stream_tail = "Cannot find NOLIST.TXT\r\n" + kRule + "\r\n",
     .end = End::NotSplit},
    {.name = "MissingListingInUnwritableDirIsNotFound",
     .input_name = "NOLIST.TXT",
     .setup =
         [](FakeFileSystem& files) {
           files.fail(FakeFileSystem::Call::Open, "/run/NOLIST.TXT", HostError::AccessDenied);
         },
     .stream_tail = "Cannot find NOLIST.TXT\r\n" + kRule + "\r\n",
     .end = End::NotSplit},
    {.name = "AnEmptyListingStays",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", ""}},
     .after = {{"FILES.LST", ""}},
     .stream_tail = "Cannot find FILES.LST\r\n" + kRule + "\r\n",
     .end = End::NotSplit},
    {.name = "AListingThatStartsWithTheEndMarkStays",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", "\x1A" + kTwoAreas}},
     .after = {{"FILES.LST", "\x1A" + kTwoAreas}},
     .stream_tail = "Cannot find FILES.LST\r\n" + kRule + "\r\n",
     .end = End::NotSplit},
    {.name = "NotAListingIsRefused",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kHeader + "---------\r\n"}},
     .after = {{"FILES.LST", kHeader + "---------\r\n"}},
     .stream_tail = "Filtering Header...\a\r\n" + kRule + "\r\n" +
                    "Not a KELP output list or the file has been damaged or altered.\r\n" + kRule +
                    "\r\n",
     .end = End::NotSplit},
    {.name = "AFailureWithOutputRedirectedAsksForNoKey",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kEndsAfterTitle}},
     .after = kAfterTitleFiles,
     .stream_tail = "Writing AREA3.TXT\r\n" + report(kPastEnd),
     .failure = kPastEnd,
     .end = End::NotSplit},
    {.name = "AFailureOnTheTerminalWaitsForAKey",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kEndsAfterTitle}},
     .display = true,
     .after = kAfterTitleFiles,
     .rows = {{14, std::string(30, ' ') + "Writing AREA3.TXT"},
              {16, kPastEndRow},
              {17, ""},
              {18, std::string(kPrompt)}},
     .failure = kPastEnd,
     .end = End::NotSplit,
     .key_waits = 1},
    {.name = "AFailureWithInputRedirectedAsksForNoKey",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kEndsAfterTitle}},
     .display = true,
     .keyboard_terminal = false,
     .after = kAfterTitleFiles,
     .rows = {{16, kPastEndRow}, {18, ""}},
     .failure = kPastEnd,
     .end = End::NotSplit},
    {.name = "ADiskFullInTheSecondAreaKeepsTheFirst",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kTwoAreas}},
     .setup =
         [](FakeFileSystem& files) {
           files.fail(FakeFileSystem::Call::Write, "/run/AREA2.TXT", HostError::NoSpace);
         },
     .after = {{"FILES.LST", kTwoAreas},
               {"AREA1.TXT", kDisks},
               {"AREA2.TXT", ""},
               {"TEMP.$$$", " 2 \r\n"}},
     .stream_tail = report("Disk full"),
     .failure = "Disk full",
     .end = End::NotSplit},
    {.name = "LastAreaCloseFailsAfterCompletionReport",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kTwoAreas}},
     .wrap = [](FileSystem& files) -> std::unique_ptr<FileSystem> {
       return std::make_unique<FailingClose>(files, "/run/AREA2.TXT");
     },
     .after = {{"FILES.LST", kTwoAreas},
               {"AREA1.TXT", kDisks},
               {"AREA2.TXT", kTapes},
               {"TEMP.$$$", " 2 \r\n"}},
     .stream_tail = kCompletionTail + report("Device I/O error"),
     .failure = "Device I/O error",
     .end = End::NotSplit},
    {.name = "AReadOnlyAreaFileIsLeftAlone",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kTwoAreas}},
     .setup =
         [](FakeFileSystem& files) {
           files.add_file("/run/AREA1.TXT", "mine", /*owner_writable=*/false);
         },
     .after = {{"FILES.LST", kTwoAreas}, {"AREA1.TXT", "mine"}, {"TEMP.$$$", " 1 \r\n"}},
     .stream_tail = report("Path/File access error"),
     .failure = "Path/File access error",
     .end = End::NotSplit},
    {.name = "ABigListingOnHelperThreads",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kBigListing}},
     .helpers = true,
     .after = {{"FILES.LST", kBigListing}, {"AREA1.TXT", kBigDisks}, {"AREA2.TXT", kTapes}},
     .stream_tail = kCompletionTail},
    {.name = "ADiskFullMetBehindThePass",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kBigListing}},
     .setup =
         [](FakeFileSystem& files) {
           files.fail(FakeFileSystem::Call::Write, "/run/AREA1.TXT", HostError::NoSpace);
         },
     .helpers = true,
     .after = {{"FILES.LST", kBigListing}, {"AREA1.TXT", ""}, {"TEMP.$$$", " 1 \r\n"}},
     .stream_tail = report("Disk full"),
     .failure = "Disk full",
     .end = End::NotSplit},
    {.name = "AReadErrorMetByReadAhead",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kBigListing}},
     // The first read (4 KiB) is the pass's own; the next ones (256 KiB) are made ahead.
     .setup = [](FakeFileSystem& files) { files.fail_read("/run/FILES.LST", 4, HostError::Io); },
     .helpers = true,
     .after = {{"FILES.LST", kBigListing},
               {"AREA1.TXT", big_disks_within(4096 + 2 * 256 * 1024)},
               {"TEMP.$$$", " 1 \r\n"}},
     .stream_tail = report("Device I/O error"),
     .failure = "Device I/O error",
     .end = End::NotSplit},
    {.name = "SigtermMidSplitClosesEveryFile",
     .input_name = "FILES.LST",
     .before = {{"FILES.LST", kBigListing}},
     .wrap = [](FileSystem& files) -> std::unique_ptr<FileSystem> {
       return std::make_unique<StopAtOpen>(files, "/run/AREA2.TXT");
     },
     .helpers = true,
     .after = {{"FILES.LST", kBigListing},
               {"AREA1.TXT", kBigDisks},
               {"AREA2.TXT", area_file("Tapes", {}, false)}},
     .stream_tail = "Writing AREA2.TXT\r\n",
     .end = End::NotSplit,
     .ended_by = SIGTERM},
    {.name = "AListingNamedAsAnAreaFileIsKept",
     .input_name = "AREA1.TXT",
     .before = {{"AREA1.TXT", kTwoAreas}},
     .after = {{"AREA1.TXT", kTwoAreas}, {"TEMP.$$$", " 1 \r\n"}},
     .stream_tail = report("File already open"),
     .failure = "File already open",
     .end = End::NotSplit},
};

// Every file in the current directory, by name.
Files files_in(FakeFileSystem& files) {
  Files found;
  const HostResult<std::vector<std::string>> names = files.list_directory(kDirectory);
  for (const std::string& name : names.value) {
    found[name] = files.bytes(std::string(kDirectory) + "/" + name);
  }
  return found;
}

std::string printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += {'<', kHex[byte >> 4], kHex[byte & 15], '>'};
    }
  }
  return out;
}

// A frame clock whose time moves on by a quarter of a frame interval at each look: some steps
// draw at once, others leave a frame owed, and the pacer draws those. No Ctrl-Z.
class SteppingClock final : public FrameClock {
 public:
  std::int64_t now_ns() const override { return now_ns_ += kStep_ns; }
  void hold_suspend() override {}
  void release_suspend() override {}
  bool suspend_requested() const override { return false; }
  void suspend_if_requested() override {}

 private:
  static constexpr std::int64_t kStep_ns = TextConsole::kFrameInterval_ns / 4;
  mutable std::atomic<std::int64_t> now_ns_{0};
};

// What a run left: the files of the current directory, what it wrote, how it ended.
struct Outcome {
  int status = 0;
  Files files;
  std::string written;  // failure addresses masked
  std::string errors;
  int open_handles = 0;
  int unnamed_made = 0;  // files prepared ahead
  int key_waits = 0;
  std::optional<int> ended_by;
  int stop_signal = 0;  // the stop request as the run left it
  bool signals_held = false;
  int signal_holds = 0;
  bool echo_held = false;
  TerminalScreen screen{TerminalSize{80, 25}};
};

Outcome run_case(const RunCase& c, bool helpers, bool ahead = false) {
  FakeFileSystem files;
  files.add_directory(kDirectory);
  files.set_current_directory(kDirectory);
  files.set_io_alongside(helpers);
  files.set_prepares_ahead(ahead);
  for (const auto& [name, bytes] : c.before) {
    files.add_file(std::string(kDirectory) + "/" + name, bytes);
  }
  if (c.setup) {
    c.setup(files);
  }
  FakeTerminal terminal(c.display, TerminalSize{80, 25});
  FakeKeyboard keyboard(c.keyboard_terminal);
  FakeSignals signals;
  const std::unique_ptr<FileSystem> wrapped = c.wrap ? c.wrap(files) : nullptr;
  SteppingClock clock;
  Host host{terminal, keyboard, signals, wrapped ? *wrapped : files,
            c.frame_clock ? &clock : nullptr};

  Outcome outcome;
  outcome.status = run_program(host, c.input_name);
  outcome.stop_signal = g_stop_signal.exchange(0);
  outcome.files = files_in(files);
  outcome.written = masked(terminal.written());
  outcome.errors = terminal.errors();
  outcome.open_handles = files.open_handles();
  outcome.unnamed_made = files.unnamed_made();
  outcome.key_waits = keyboard.waits();
  outcome.ended_by = signals.ended_by();
  outcome.signals_held = signals.held();
  outcome.signal_holds = signals.holds();
  outcome.echo_held = keyboard.echo_held();
  outcome.screen.feed(terminal.written());
  return outcome;
}

class RunProgramTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunProgramTest, Run) {
  const RunCase& c = GetParam();
  const Outcome run = run_case(c, c.helpers);

  EXPECT_EQ(run.status, exit_status(c.end));
  EXPECT_EQ(run.stop_signal, c.ended_by.value_or(0));
  EXPECT_EQ(run.ended_by, c.ended_by);
  const Files& after = run.files;
  EXPECT_EQ(after.size(), c.after.size()) << "files in the current directory";
  for (const auto& [name, bytes] : c.after) {
    const auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << name << " is missing";
    } else {
      EXPECT_EQ(printable(found->second), printable(bytes)) << name;
    }
  }
  for (const auto& [name, bytes] : after) {
    EXPECT_TRUE(c.after.contains(name)) << name << " is left behind";
  }
  EXPECT_EQ(run.open_handles, 0);

  const std::string& written = run.written;
  EXPECT_EQ(reported_failure(written), c.failure);
  // One line on standard error after a run that did not split its listing, naming the failure
  // that ended it, and one after the usage screen; nothing after a split or a stop by a signal.
  const std::string& errors = run.errors;
  if (c.end == End::Usage) {
    EXPECT_EQ(errors, "sniplist: no listing named; try 'sniplist --help'\n");
  } else if (c.end == End::NotSplit && !c.ended_by) {
    EXPECT_TRUE(errors.starts_with("sniplist: ")) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    if (!c.failure.empty()) {
      EXPECT_NE(errors.find(": " + c.failure), std::string::npos) << errors;
    }
  } else {
    EXPECT_EQ(errors, "");
  }
  if (!c.display) {
    ASSERT_GE(written.size(), c.stream_tail.size()) << printable(written);
    EXPECT_EQ(printable(written.substr(written.size() - c.stream_tail.size())),
              printable(c.stream_tail));
  } else {
    EXPECT_TRUE(run.screen.faults().empty());
    EXPECT_TRUE(run.screen.cursor_visible());
    for (const auto& [row, text] : c.rows) {
      std::string want = text;
      want.resize(80, ' ');
      EXPECT_EQ(masked(run.screen.row_text(row)), want) << "row " << row;
    }
  }

  EXPECT_EQ(run.key_waits, c.key_waits);
  EXPECT_FALSE(run.echo_held);
  EXPECT_EQ(run.signal_holds, 1);
  EXPECT_FALSE(run.signals_held);
}

// Reading ahead and writing behind change nothing a run leaves: the same files, the same
// bytes on standard output and standard error, the same end.
TEST_P(RunProgramTest, SameWithoutThreads) {
  const RunCase& c = GetParam();
  const Outcome alone = run_case(c, false);
  const Outcome helped = run_case(c, true);
  EXPECT_EQ(helped.status, alone.status);
  EXPECT_EQ(helped.ended_by, alone.ended_by);
  EXPECT_EQ(helped.files.size(), alone.files.size());
  for (const auto& [name, bytes] : alone.files) {
    const auto found = helped.files.find(name);
    if (found == helped.files.end()) {
      ADD_FAILURE() << name << " is missing with helper threads";
    } else {
      EXPECT_TRUE(found->second == bytes) << name << " differs with helper threads";
    }
  }
  if (c.display && c.frame_clock) {
    // Which frames the pacer draws depends on when its thread gets to run; the picture it
    // leaves does not.
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(masked(helped.screen.row_text(row)), masked(alone.screen.row_text(row)))
          << "row " << row;
    }
  } else {
    EXPECT_TRUE(helped.written == alone.written) << "standard output differs";
  }
  EXPECT_EQ(helped.errors, alone.errors);
  EXPECT_EQ(helped.open_handles, 0);
}

// Areas prepared ahead of the pass (every one, however small) change nothing a run leaves
// either.
TEST_P(RunProgramTest, SameWithWorkAhead) {
  const RunCase& c = GetParam();
  const Outcome single = run_case(c, true);
  ::setenv("SNIPLIST_TEST_AHEAD_FROM", "0", 1);
  const Outcome ahead = run_case(c, true, true);
  ::unsetenv("SNIPLIST_TEST_AHEAD_FROM");
  EXPECT_EQ(ahead.status, single.status);
  EXPECT_EQ(ahead.ended_by, single.ended_by);
  EXPECT_EQ(ahead.files.size(), single.files.size());
  for (const auto& [name, bytes] : single.files) {
    const auto found = ahead.files.find(name);
    if (found == ahead.files.end()) {
      ADD_FAILURE() << name << " is missing with work ahead";
    } else {
      EXPECT_EQ(printable(found->second), printable(bytes)) << name << " with work ahead";
    }
  }
  if (c.display && c.frame_clock) {
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(masked(ahead.screen.row_text(row)), masked(single.screen.row_text(row)))
          << "row " << row;
    }
  } else {
    EXPECT_TRUE(ahead.written == single.written) << "standard output differs";
  }
  EXPECT_EQ(ahead.errors, single.errors);
  EXPECT_EQ(ahead.open_handles, 0);
}

// The comparison above is not an empty one: in a clean split every area is prepared ahead.
TEST(WorkAheadRunTest, PreparesEveryAreaOfACleanSplit) {
  ::setenv("SNIPLIST_TEST_AHEAD_FROM", "0", 1);
  const Outcome ahead = run_case(kRunCases.front(), true, true);
  ::unsetenv("SNIPLIST_TEST_AHEAD_FROM");
  EXPECT_EQ(ahead.status, 0);
  EXPECT_EQ(ahead.unnamed_made, 2);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunProgramTest, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase>& run) {
                           return std::string(run.param.name);
                         });

// A stopped run takes away the scratch file it wrote; one from an earlier run that it did not
// reach yet stays, as a failure would leave it. Area files stay as written.
TEST(StoppedRunTest, RemovesTheScratchFileOnlyWhenItWroteIt) {
  struct Case {
    const char* stop_at;
    bool scratch_left;
  };
  for (const Case& c : {Case{"/run/AREA2.TXT", false}, Case{"/run/FILES.LST", true}}) {
    SCOPED_TRACE(c.stop_at);
    FakeFileSystem files;
    files.add_directory(kDirectory);
    files.set_current_directory(kDirectory);
    files.add_file("/run/FILES.LST", kTwoAreas);
    files.add_file("/run/TEMP.$$$", "left over");
    StopAtOpen stopping(files, c.stop_at);
    FakeTerminal terminal(false, TerminalSize{80, 25});
    FakeKeyboard keyboard(true);
    FakeSignals signals;
    Host host{terminal, keyboard, signals, stopping};

    run_program(host, "FILES.LST");
    g_stop_signal = 0;

    EXPECT_EQ(signals.ended_by(), SIGTERM);
    EXPECT_EQ(files.has("/run/TEMP.$$$"), c.scratch_left);
    EXPECT_EQ(files.bytes("/run/FILES.LST"), kTwoAreas);
    if (!c.scratch_left) {
      EXPECT_EQ(files.bytes("/run/AREA1.TXT"), kDisks);
    }
    EXPECT_EQ(files.open_handles(), 0);
  }
}

// In the background (Ctrl-Z, then bg) the shell has the terminal. A run that ends there
// splits its listing and draws nothing at all; one that fails waits to be in the foreground
// (the host stops it until fg), and only then draws its whole picture, the report and the
// prompt.
TEST(BackgroundRunTest, DrawsNothingAndReportsAFailureOnlyInTheForeground) {
  struct Case {
    const char* name;
    std::string listing;
    int status;
    int waits;
  };
  for (const Case& c : {Case{"split", kTwoAreas, kExitSplit, 0},
                        Case{"failed", kEndsAfterTitle, kExitNotSplit, 1}}) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    files.add_directory(kDirectory);
    files.set_current_directory(kDirectory);
    files.add_file("/run/FILES.LST", c.listing);
    FakeTerminal terminal(true, TerminalSize{80, 25});
    terminal.set_foreground(false);
    FakeKeyboard keyboard(true);
    FakeSignals signals;
    Host host{terminal, keyboard, signals, files};

    EXPECT_EQ(run_program(host, "FILES.LST"), c.status);
    EXPECT_EQ(terminal.foreground_waits(), c.waits);
    EXPECT_EQ(keyboard.waits(), c.waits);
    if (c.waits == 0) {
      EXPECT_EQ(terminal.written(), "");
      EXPECT_EQ(files.bytes("/run/AREA2.TXT"), kTapes);
    } else {
      TerminalScreen screen(TerminalSize{80, 25});
      screen.feed(terminal.written());
      EXPECT_TRUE(screen.faults().empty());
      // The picture as it stands, the report below it and the prompt, as in the foreground.
      EXPECT_EQ(screen.row_text(14).substr(0, 47), std::string(30, ' ') + "Writing AREA3.TXT");
      EXPECT_EQ(masked(screen.row_text(16)).substr(0, kPastEndRow.size()), kPastEndRow);
      EXPECT_EQ(screen.row_text(18).substr(0, kPrompt.size()), kPrompt);
    }
  }
}

}  // namespace
}  // namespace sniplist
