#include "app/command_line.hpp"

#include "app/run_sequence.hpp"
#include "failure/failure_texts.hpp"

namespace sniplist {
namespace {

// From project() in CMakeLists.txt; the banner's own title text stays as it is.
constexpr std::string_view kVersion = SNIPLIST_VERSION;
// Where the install puts the sample listing, from the prefix the build was configured with.
constexpr std::string_view kSample = SNIPLIST_SAMPLE;

// No line longer than 79 columns: an 80-column terminal would wrap it.
constexpr std::string_view kHelpHead =
    "Usage: sniplist LISTING\n"
    "\n"
    "Splits LISTING, a file listing divided into areas by separator lines, into one\n"
    "text file per area, AREA1.TXT, AREA2.TXT ... in the current directory, byte for\n"
    "byte, while it paints an 80x25 status screen. The words of the command line are\n"
    "joined with single blanks into one name, LISTING. There are no options but\n"
    "these two:\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "A first word -- ends the options: sniplist -- --help splits the file --help.\n"
    "\n"
    "Ctrl-C does not stop a run. To stop one, press Ctrl-Z, then type kill %1.\n"
    "\n"
    "Area files of the same names are replaced without a question; those numbered\n"
    "above this run's count stay from an earlier, longer run. The scratch file\n"
    "TEMP.$$$ stays in the current directory while sniplist works. The listing must\n"
    "be writable: sniplist opens it for appending to see that it holds data.\n"
    "\n"
    "Exit status: 0 the listing was split; 1 it was not, or not wholly (a line on\n"
    "standard error says why); 2 no listing was named.\n"
    "\n"
    "A sample listing comes with the program:\n"
    "  ";
constexpr std::string_view kHelpTail = "\nSee sniplist(1).\n";

}  // namespace

Request request_of(std::string_view argument_text) {
  if (argument_text == "--help") return Request::Help;
  if (argument_text == "--version") return Request::Version;
  return Request::Split;
}

std::string help_text() {
  return std::string(kHelpHead) + std::string(kSample) + std::string(kHelpTail);
}

std::string version_text() {
  return "sniplist " + std::string(kVersion) +
         "\nCopyright (c) 2026 the sniplist authors; MIT License (see sniplist(1)).\n";
}

namespace {

// 0 when the answer went out whole; otherwise the line on standard error and status 1, so
// that `sniplist --version > /dev/full` is not taken for a success.
int answered(Terminal& terminal, std::string_view answer) {
  const int error = terminal.write_answer(answer);
  if (error == 0) {
    return 0;
  }
  terminal.write_error(write_error_line(error));
  return kExitNotSplit;
}

}  // namespace

std::optional<int> answer_request(std::string_view argument_text, Terminal& terminal) {
  switch (request_of(argument_text)) {
    case Request::Help:
      return answered(terminal, help_text());
    case Request::Version:
      return answered(terminal, version_text());
    case Request::Split:
      break;
  }
  return std::nullopt;
}

}  // namespace sniplist
