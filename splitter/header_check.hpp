// The header check: "Filtering Header..." on row 8, eight header lines dropped, the ninth tested
// as a separator line. A file that fails gets the bell and the refusal screen.
#pragma once

#include "console/text_console.hpp"
#include "splitter/listing_reader.hpp"

namespace sniplist {

enum class HeaderVerdict { Accepted, Refused };

HeaderVerdict check_header(ListingReader& listing, TextConsole& console);

}  // namespace sniplist
