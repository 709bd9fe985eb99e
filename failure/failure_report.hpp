// The report line of an ordinary failure: CR LF, the text, " in module SNIPLIST at address
// SSSS:OOOO", CR LF, written straight to standard output (never through the console model).
#pragma once

#include <cstdint>
#include <string>

#include "failure/failure.hpp"
#include "host/terminal.hpp"

namespace sniplist {

// The four-digit offset that names the raising step: stable for one build, different between
// steps (derived from the throw site's file and line).
std::uint16_t failure_offset(const char* file, int line);
// "1F3A:0C2B": the fixed segment, a colon, the offset.
std::string failure_location(const Failure& failure);
std::string failure_report_text(const Failure& failure);
void write_failure_report(Terminal& terminal, const Failure& failure);

}  // namespace sniplist
