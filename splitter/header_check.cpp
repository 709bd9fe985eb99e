#include "splitter/header_check.hpp"

namespace sniplist {

HeaderVerdict check_header(ListingReader& listing, Screens& screens) {
  screens.show_header_check_started();
  // The header block is counted like the area count, in single precision, and only dropped.
  for (float header_line = 1.0F; header_line <= 8.0F; header_line += 1.0F) {
    listing.read_line();
  }
  screens.show_header_read();
  if (!is_separator_line(listing.read_line())) {
    screens.show_refusal();
    return HeaderVerdict::Refused;
  }
  screens.show_header_accepted();
  return HeaderVerdict::Accepted;
}

}  // namespace sniplist
