#include "app/command_line.hpp"

#include "app/run_sequence.hpp"
#include "failure/failure_texts.hpp"

namespace sniplist {
namespace {

// From project() in CMakeLists.txt; the banner's own title text stays as it is.
constexpr std::string_view kVersion = SNIPLIST_VERSION;

constexpr std::string_view kHelp =
    "Usage: sniplist LISTING\n"
    "\n"
    "Splits LISTING, a file listing whose areas are divided by separator lines, into one\n"
    "text file per area, AREA1.TXT, AREA2.TXT ..., in the current directory, byte for byte,\n"
    "while it paints an 80x25 status screen. The words of the command line are joined with\n"
    "single blanks into one file name. There are no options but these two:\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Area files of the same names are replaced without a question; the scratch file\n"
    "TEMP.$$$ stays in the current directory while sniplist works. The listing must be\n"
    "writable: sniplist opens it for appending to see that it is there.\n"
    "\n"
    "Exit status: 0 the listing was split; 1 it was not, or not wholly (a line on standard\n"
    "error says why); 2 no name was given.\n"
    "\n"
    "A sample listing comes with the program: share/doc/sniplist/sample.lst under the\n"
    "installation prefix (/usr for the Debian package, /usr/local for a source install).\n"
    "See sniplist(1).\n";

}  // namespace

Request request_of(std::string_view argument_text) {
  if (argument_text == "--help") return Request::Help;
  if (argument_text == "--version") return Request::Version;
  return Request::Split;
}

std::string help_text() { return std::string(kHelp); }

std::string version_text() { return "sniplist " + std::string(kVersion) + "\n"; }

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
