// The header check: eight header lines dropped, the ninth tested as a separator line. A file
// that fails is refused; the check and its verdict are reported as split events.
#pragma once

#include "splitter/listing_reader.hpp"
#include "splitter/split_events.hpp"

namespace sniplist {

enum class HeaderVerdict { Accepted, Refused };

HeaderVerdict check_header(ListingReader& listing, SplitEvents& events);

}  // namespace sniplist
