// The header check: eight header lines dropped, the ninth tested as a separator line. A file
// that fails is refused; the screens show the check and its verdict.
#pragma once

#include "console/screens.hpp"
#include "splitter/listing_reader.hpp"

namespace sniplist {

enum class HeaderVerdict { Accepted, Refused };

HeaderVerdict check_header(ListingReader& listing, Screens& screens);

}  // namespace sniplist
