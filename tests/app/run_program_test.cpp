// The whole program in one process over the host's doubles: each row is a listing and a
// situation, and what the run must leave behind: the files of the current directory, the end of
// standard output or the rows of the final picture, the failure it reports, its exit status,
// and the keys it waited for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/run_sequence.hpp"
#include "console/rule_line.hpp"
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

// Closing a handle opened from one path fails with Io, after the close itself is done.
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

// A double over the fake file system, for a failure the fake cannot plant itself.
using Wrap = std::function<std::unique_ptr<FileSystem>(FileSystem&)>;

struct RunCase {
  const char* name;
  std::string input_name{};
  Files before{};                                   // the current directory before the run
  std::function<void(FakeFileSystem&)> setup{};     // anything else the situation needs
  Wrap wrap{};                                      // the run sees this double, if any
  bool display = false;                             // standard output is a terminal
  bool keyboard_terminal = true;                    // standard input is a terminal
  Files after{};                                    // every file of the current directory after
  std::string stream_tail{};                        // stream mode: how standard output ends
  std::vector<std::pair<int, std::string>> rows{};  // display mode: rows of the final picture
  std::string failure{};                            // the failure report's text, "" for none
  End end = End::Split;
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
    {.name = "TheLastAreaFileFailingToCloseIsReportedAfterTheCompletionReport",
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
    {.name = "AListingNamedLikeAnAreaFileIsNotOverwritten",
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

class RunProgramTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunProgramTest, Run) {
  const RunCase& c = GetParam();
  FakeFileSystem files;
  files.add_directory(kDirectory);
  files.set_current_directory(kDirectory);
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
  Host host{terminal, keyboard, signals, wrapped ? *wrapped : files};

  const int status = run_program(host, c.input_name);

  EXPECT_EQ(status, exit_status(c.end));
  EXPECT_EQ(g_stop_signal.load(), 0);
  const Files after = files_in(files);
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
  EXPECT_EQ(files.open_handles(), 0);

  const std::string written = masked(terminal.written());
  EXPECT_EQ(reported_failure(written), c.failure);
  // One line on standard error after a run that did not split its listing, naming the failure
  // that ended it; nothing after a split or the usage screen.
  const std::string& errors = terminal.errors();
  if (c.end == End::NotSplit) {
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
    TerminalScreen screen(TerminalSize{80, 25});
    screen.feed(terminal.written());
    EXPECT_TRUE(screen.faults().empty());
    EXPECT_TRUE(screen.cursor_visible());
    for (const auto& [row, text] : c.rows) {
      std::string want = text;
      want.resize(80, ' ');
      EXPECT_EQ(masked(screen.row_text(row)), want) << "row " << row;
    }
  }

  EXPECT_EQ(keyboard.waits(), c.key_waits);
  EXPECT_FALSE(keyboard.echo_held());
  EXPECT_EQ(signals.holds(), 1);
  EXPECT_FALSE(signals.held());
  EXPECT_EQ(signals.ended_by(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunProgramTest, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase>& run) {
                           return std::string(run.param.name);
                         });

}  // namespace
}  // namespace sniplist
