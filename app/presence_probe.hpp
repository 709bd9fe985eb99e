// Makes sure the named listing is there and holds at least one byte before its end of data,
// using only the channel operations; shows "Cannot find " otherwise.
#pragma once

#include <string_view>

#include "console/text_console.hpp"
#include "files/file_channels.hpp"

namespace sniplist {

enum class Presence { Found, Missing };

// Found: the listing is open for reading on channel 1 at its first byte.
Presence probe_input(std::string_view input_name, FileChannels& channels, TextConsole& console);

}  // namespace sniplist
