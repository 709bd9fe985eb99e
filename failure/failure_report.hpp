// The report line of an ordinary failure: CR LF, the text, " in module SNIPLIST at address
// SSSS:OOOO", CR LF, for standard output (written past the console model, never through it).
#pragma once

#include <cstdint>
#include <string>

#include "failure/failure.hpp"

namespace sniplist {

// The four-digit offset that names the raising step: stable for one build, different between
// steps (derived from the throw site's file and line).
std::uint16_t failure_offset(const char* file, int line);
// "1F3A:0C2B": the fixed segment, a colon, the offset.
std::string failure_location(const Failure& failure);
std::string failure_report_text(const Failure& failure);

}  // namespace sniplist
