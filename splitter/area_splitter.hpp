// The area loop: for each area its name, its title, its file with the fixed heading, and the
// entry lines copied until the next separator line or the end of the listing. It reports
// which area, title and file it is at as split events.
#pragma once

#include <string_view>

#include "files/file_channels.hpp"
#include "splitter/area_naming.hpp"
#include "splitter/listing_reader.hpp"
#include "splitter/split_events.hpp"

namespace sniplist {

inline constexpr int kListingChannel = 1;
inline constexpr int kAreaChannel = 2;
inline constexpr int kClearChannel = 3;

inline constexpr std::string_view kAreaHeading =
    "    SnipLIST! has been through here!! This file contains listings for :";

// Runs until the listing's end; the last area file stays open on channel 2 for the clean-up.
// Gives the area count.
float split_areas(ListingReader& listing, FileChannels& channels, SplitEvents& events);

}  // namespace sniplist
