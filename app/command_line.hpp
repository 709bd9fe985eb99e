// The two requests any Linux tool answers, --help and --version: recognised only when one of
// them is the whole argument text, so every other argument (-h, --HELP, "--help x") is still a
// file name, and a listing named --help is reached as ./--help.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/terminal.hpp"

namespace sniplist {

enum class Request { Split, Help, Version };

Request request_of(std::string_view argument_text);

// Plain text with LF line ends, for standard output.
std::string help_text();
std::string version_text();

// Writes the answer to a Help or Version request to standard output and gives the exit status;
// nothing for a Split, which is the run's to answer.
std::optional<int> answer_request(std::string_view argument_text, Terminal& terminal);

}  // namespace sniplist
