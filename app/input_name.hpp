// The listing's name as the run uses it: the argument text (argv[1..] joined with single
// blanks) with leading blanks dropped, cut at the first CR or NUL, and a-z upper-cased.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace sniplist {

// The words of the command line that name the listing: all of them, or the ones after a first
// word "--" that has more after it, which ends the options as in every Linux tool (so
// `sniplist -- --help` names the listing --help). "--" alone is a name.
struct CommandWords {
  std::span<const char* const> words;
  bool options_ended = false;  // a first "--" was dropped: no word is an option
};
CommandWords command_words(std::span<const char* const> arguments);

std::string argument_text(std::span<const char* const> arguments);
std::string input_name(std::string_view argument_text);
// The same name before upper-casing: what the lookup tries first.
std::string typed_name(std::string_view argument_text);
// False for an empty name and for one ending in a backslash (a directory, not a file).
bool names_a_file(std::string_view input_name);

}  // namespace sniplist
