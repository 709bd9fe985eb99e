// Fuzzes the whole run over arbitrary listings, on the real file system in a scratch
// directory: the area files hold, byte for byte, the heading, title and rule line of each area
// and the listing's lines minus header, separators, titles and lines under titles, in order;
// the listing is untouched; TEMP.$$$ is gone after a normal end; the report names what ended
// the run, and the exit status is 0 after a split and 1 otherwise.
//
// Input: the listing. Listings of odd length run with a terminal on standard output, even
// ones in stream mode, so both console paths meet every listing shape.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_sequence.hpp"
#include "host/host.hpp"
#include "host/posix_host.hpp"
#include "tests/support/fake_keyboard.hpp"
#include "tests/support/fake_signals.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/reference_reader.hpp"

namespace {

const std::string kHeading =
    "    SnipLIST! has been through here!! This file contains listings for :";
const std::string kRule(80, '\xC4');
constexpr const char* kListingName = "LISTING.LST";

enum class Outcome { CannotFind, NotAListing, PastEnd, TooLong, Done };

struct ExpectedRun {
  Outcome outcome = Outcome::Done;
  std::vector<std::string> files;  // area n's bytes at index n - 1
  bool scratch_left = false;
};

ExpectedRun expected_run(std::string_view data) {
  const sniplist::ReferenceLines read = sniplist::reference_lines(data);
  ExpectedRun run;
  if (data.empty() || data.front() == '\x1A') {
    run.outcome = Outcome::CannotFind;
    return run;
  }
  std::size_t next = 0;
  // The next line, or the outcome that a read there ends the run with.
  auto take = [&](std::string& line) -> std::optional<Outcome> {
    if (next < read.lines.size()) {
      line = read.lines[next++];
      return std::nullopt;
    }
    return read.too_long ? Outcome::TooLong : Outcome::PastEnd;
  };
  auto at_end = [&] { return next == read.lines.size() && !read.too_long; };
  auto separator = [](const std::string& line) { return line.compare(0, 10, "----------") == 0; };

  std::string line;
  for (int i = 0; i < 9; ++i) {
    if (auto stop = take(line)) {
      run.outcome = *stop;
      return run;
    }
  }
  if (!separator(line)) {
    run.outcome = Outcome::NotAListing;
    return run;
  }
  for (;;) {
    run.scratch_left = true;
    std::string title;
    if (auto stop = take(title)) {
      run.outcome = *stop;
      return run;
    }
    run.files.push_back(kHeading + "\r\n" + title + "\r\n" + kRule + "\r\n");
    std::string& file = run.files.back();
    if (auto stop = take(line)) {
      run.outcome = *stop;
      return run;
    }
    bool ended_by_separator = false;
    while (!at_end()) {
      if (auto stop = take(line)) {
        run.outcome = *stop;
        return run;
      }
      if (separator(line)) {
        ended_by_separator = true;
        break;
      }
      file += line + "\r\n";
    }
    if (!ended_by_separator) {
      run.scratch_left = false;
      run.outcome = Outcome::Done;
      return run;
    }
    file += kRule + "\r\n";
  }
}

// Where the fuzzer was started: its own paths may be relative, so each run goes back there.
const std::string& home() {
  static const std::string directory = [] {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr) std::abort();
    return std::string(buffer);
  }();
  return directory;
}

const sniplist::FakeTerminal* g_terminal = nullptr;  // the run's output, shown with a fault

[[noreturn]] void violated(const std::string& what) {
  std::fprintf(stderr, "property violated: %s\n", what.c_str());
  if (g_terminal != nullptr) {
    const std::string& shown = g_terminal->written();
    const std::string tail = shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 6000));
    std::fprintf(stderr, "the run's last output: %s\n", tail.c_str());
  }
  if (::chdir(home().c_str()) != 0) std::abort();  // so the crashing input is written there
  std::abort();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> entries() {
  std::set<std::string> names;
  DIR* dir = ::opendir(".");
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(dir);
  return names;
}

std::string g_scratch;

void remove_scratch_directory() {
  if (g_scratch.empty() || ::chdir(g_scratch.c_str()) != 0) return;
  for (const std::string& name : entries()) ::unlink(name.c_str());
  if (::chdir("/") == 0) ::rmdir(g_scratch.c_str());
}

std::string scratch_directory() {
  static std::string directory = [] {
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/sniplist-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    g_scratch = pattern;
    std::atexit(remove_scratch_directory);
    return pattern;
  }();
  return directory;
}

}  // namespace

// The last line of the output when it is a failure report line ("... in module SNIPLIST at
// address XXXX:XXXX" and CR LF, followed on a terminal only by the cursor shown again and the
// colours reset), else "".
static std::string last_line_if_report(std::string_view shown) {
  static const std::regex kReport(".* in module SNIPLIST at address [0-9A-F]{4}:[0-9A-F]{4}");
  constexpr std::string_view kGivenBack = "\x1b[?25h\x1b[0m";
  if (shown.ends_with(kGivenBack)) shown.remove_suffix(kGivenBack.size());
  if (!shown.ends_with("\r\n")) return "";
  shown.remove_suffix(2);
  const std::size_t start = shown.rfind("\r\n");
  const std::string line(shown.substr(start == std::string_view::npos ? 0 : start + 2));
  return std::regex_match(line, kReport) ? line : "";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
  const std::string data(reinterpret_cast<const char*>(raw), size);
  home();
  struct GoBack {
    ~GoBack() {
      if (::chdir(home().c_str()) != 0) std::abort();
    }
  } go_back;
  if (::chdir(scratch_directory().c_str()) != 0) std::abort();
  for (const std::string& name : entries()) ::unlink(name.c_str());
  {
    std::ofstream out(kListingName, std::ios::binary);
    out << data;
  }

  sniplist::FakeTerminal terminal(size % 2 == 1, sniplist::TerminalSize{80, 25});
  g_terminal = &terminal;
  sniplist::FakeKeyboard keyboard(/*is_terminal=*/false);
  sniplist::FakeSignals signals;
  const std::unique_ptr<sniplist::FileSystem> files = sniplist::make_posix_file_system();
  sniplist::Host host{terminal, keyboard, signals, *files};
  const int status = sniplist::run_program(host, kListingName);
  if (signals.ended_by()) violated("the run asked to end by a signal");
  if (signals.held() || keyboard.echo_held()) violated("break keys or echo not given back");

  const ExpectedRun expected = expected_run(data);
  if (status != (expected.outcome == Outcome::Done ? 0 : 1)) {
    violated("exit status " + std::to_string(status));
  }
  std::set<std::string> want{kListingName};
  for (std::size_t n = 1; n <= expected.files.size(); ++n)
    want.insert("AREA" + std::to_string(n) + ".TXT");
  if (expected.scratch_left) want.insert("TEMP.$$$");
  if (const std::set<std::string> have = entries(); have != want) {
    std::string list;
    for (const std::string& name : have) list += " " + name;
    list += " instead of";
    for (const std::string& name : want) list += " " + name;
    violated("the directory holds" + list);
  }
  if (read_file(kListingName) != data) violated("the listing changed");
  for (std::size_t n = 1; n <= expected.files.size(); ++n) {
    if (read_file("AREA" + std::to_string(n) + ".TXT") != expected.files[n - 1]) {
      violated("AREA" + std::to_string(n) + ".TXT differs from the listing's area");
    }
  }

  const std::string& shown = terminal.written();
  // A failure report is the last line written (no key prompt here); a title or an entry that
  // happens to hold the same words is no report.
  const std::string report = last_line_if_report(shown);
  const char* text = nullptr;
  switch (expected.outcome) {
    case Outcome::CannotFind:
      text = "Cannot find ";
      break;
    case Outcome::NotAListing:
      text = "Not a KELP output list or the file has been damaged or altered.";
      break;
    case Outcome::PastEnd:
      text = "Input past end of file in module SNIPLIST at address ";
      break;
    case Outcome::TooLong:
      text = "Illegal function call in module SNIPLIST at address ";
      break;
    case Outcome::Done:
      text = " areas in the file.";
      break;
  }
  if (shown.find(text) == std::string::npos) violated(std::string("the run did not show: ") + text);
  const bool should_fail =
      expected.outcome == Outcome::PastEnd || expected.outcome == Outcome::TooLong;
  if (!should_fail && !report.empty()) {
    violated("a failure report on a run that should not fail");
  }
  if (should_fail && !report.starts_with(text)) {
    violated("the run did not end with its failure report: " + std::string(text));
  }
  return 0;
}
