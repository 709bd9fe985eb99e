// The run from its first step to its last: banner, argument test, usage screen or probe,
// header check, split and completion report, the end-of-run clean-up, and the one place where a
// failure is caught and reported.
#pragma once

#include <string_view>

#include "console/text_console.hpp"
#include "files/file_channels.hpp"
#include "host/host.hpp"

namespace sniplist {

// Everything up to, not including, the run termination: the screens, the files, and the
// clean-up (close every channel, delete TEMP.$$$).
void run_sequence(std::string_view input_name, FileChannels& channels, TextConsole& console);

// The whole program on `host`; gives the exit status.
int run_program(Host& host, std::string_view input_name);

}  // namespace sniplist
