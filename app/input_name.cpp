/*
 * Turns argument words into the listing's name in steps: command_words drops a leading -- that has
 * words after it, argument_text joins, typed_name trims, input_name upper-cases.
 */
#include "app/input_name.hpp"

#include "files/name_rules.hpp"

namespace sniplist {

CommandWords command_words(std::span<const char* const> arguments) {
  if (arguments.size() >= 2 && std::string_view(arguments.front()) == "--") {
    return {arguments.subspan(1), true};
  }
  return {arguments, false};
}

std::string argument_text(std::span<const char* const> arguments) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i != 0) {
      text.push_back(' ');
    }
    text.append(arguments[i]);
  }
  return text;
}

std::string typed_name(std::string_view argument_text) {
  std::size_t start = 0;
  while (start < argument_text.size() && argument_text[start] == ' ') {
    ++start;
  }
  std::string_view rest = argument_text.substr(start);
  // The explicit length 2 keeps the NUL in the search set; when neither byte occurs, npos makes
  // substr keep everything.
  rest = rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2)));
  return std::string(rest);
}

std::string input_name(std::string_view argument_text) {
  return upper_ascii(typed_name(argument_text));
}

bool names_a_file(std::string_view input_name) {
  // The empty test comes first because back() on an empty view is undefined.
  return !input_name.empty() && input_name.back() != '\\';
}

}  // namespace sniplist
