// Makes sure the named listing is there and holds at least one byte before its end of data,
// using only the channel operations. Paints nothing: the run shows what it found.
#pragma once

#include <string_view>

#include "files/file_channels.hpp"

namespace sniplist {

// Missing: no file of that name (a symbolic link to nothing counts as none). Empty: there, but
// holding no data (no bytes, or 0x1A first).
enum class Presence { Found, Missing, Empty };

// Found: the listing is open for reading on channel 1 at its first byte. Otherwise no channel is
// open, and nothing was created or deleted.
Presence probe_input(std::string_view input_name, FileChannels& channels);

}  // namespace sniplist
