// The run from its first step to its last: banner, argument test, usage screen or probe,
// header check, split and completion report, the end-of-run clean-up, and the one place where a
// failure is caught and reported.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/text_console.hpp"
#include "files/file_channels.hpp"
#include "host/host.hpp"

namespace sniplist {

// How a run that neither failed nor was stopped came to its end.
// CannotFind: no such file; NoData: the listing holds no data (empty, or 0x1A first).
enum class RunEnd { Split, Usage, CannotFind, NoData, NotAListing };

// Exit statuses: the listing was split (also --help and --version); it was not, or not wholly
// (a failure report included); the usage screen, because no name was given.
inline constexpr int kExitSplit = 0;
inline constexpr int kExitNotSplit = 1;
inline constexpr int kExitUsage = 2;

int exit_status(RunEnd end);

// Everything up to, not including, the run termination: the screens, the files, and the
// clean-up (close every channel, delete TEMP.$$$).
RunEnd run_sequence(std::string_view input_name, FileChannels& channels, TextConsole& console);

// The whole program on `host`; gives the exit status. After SIGTERM or SIGHUP the process ends
// by that signal instead (on a host whose signals end it). `typed_name`, the name before
// upper-casing, is what the listing's lookup tries first (empty: the input name itself);
// `words` is how many words of the command line it was joined from.
int run_program(Host& host, std::string_view input_name, std::string_view typed_name = {},
                std::size_t words = 1);

}  // namespace sniplist
