// Every word the program says about a failure: the report's text for each failure number, and
// the one plain diagnostic line that goes to standard error after a run that did not split its
// listing. The wording lives here and nowhere else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "failure/failure.hpp"

namespace sniplist {

// The report's text; "Unprintable error" for a number outside the enumeration. Every
// enumerator has a text: the switch behind this has no default, so a new one without a text
// does not compile.
std::string_view failure_text(FailureNumber number);

// How a run that did not split its listing ended: no such file; a listing that holds no data
// (empty, or 0x1A first); not a listing; a failure report.
enum class UnsplitEnd { CannotFind, NoData, NotAListing, Failed };

// What the diagnostic line is made from.
struct DiagnosticFacts {
  UnsplitEnd end = UnsplitEnd::Failed;
  std::string_view listing;          // the input name, as the screen shows it
  const Failure* failure = nullptr;  // the failure that ended the run (UnsplitEnd::Failed)
  // The listing holds LF bytes but no CR near its start: its lines end in LF alone.
  bool lf_only_listing = false;
  // The longest line the text rules hold, which an "Illegal function call" names.
  std::size_t longest_line = 0;
  // What the failure leaves behind: the program's own file it cut short, and the scratch
  // file's name when the run left it there (empty: none).
  std::string_view incomplete_file;
  std::string_view left_behind;
  // The file that a name the rules refused ("Bad file name") stands for on the host exists:
  // the line may propose a link to it under a name they accept.
  bool refused_name_exists = false;
};

// "sniplist: NAME: what happened\n": the file involved, the failure text, the system's reason
// where there is one, and a hint where one helps. Control bytes in the name are written as
// \xHH, so a name cannot send the terminal commands.
std::string diagnostic_line(const DiagnosticFacts& facts);
// The line diagnostic_line makes for "Out of memory" before there is a listing, as a constant:
// said where no memory may be left even for a string.
std::string_view no_memory_line();

// The warnings after a split, "sniplist: warning: ...\n". Several words were given, and
// `entry`, the file split, is not their joined text, `typed`: only the 8+3 form made it one.
std::string joined_words_warning(std::string_view typed, std::string_view entry);
// `typed` (the name's last part) finds `matches` files, and `entry` was taken by its 8+3 form
// or, when `by_byte_order`, as the first of them in byte order.
std::string several_matches_warning(std::string_view typed, std::string_view entry,
                                    std::size_t matches, bool by_byte_order);

// "sniplist: no listing named; try 'sniplist --help'\n": after the usage screen.
std::string usage_line();

// "sniplist: write error: REASON\n": an answer (--help, --version) that standard output did not
// take, so that the exit status is not the only sign.
std::string write_error_line(int system_error);

}  // namespace sniplist
