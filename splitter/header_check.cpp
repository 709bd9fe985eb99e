#include "splitter/header_check.hpp"

namespace sniplist {

HeaderVerdict check_header(ListingReader& listing, SplitEvents& events) {
  events.header_check_started();
  // The header block is counted like the area count, in single precision, and only dropped.
  for (float header_line = 1.0F; header_line <= 8.0F; header_line += 1.0F) {
    listing.read_line();
  }
  events.header_read();
  if (!is_separator_line(listing.read_line())) {
    events.header_refused();
    return HeaderVerdict::Refused;
  }
  events.header_accepted();
  return HeaderVerdict::Accepted;
}

}  // namespace sniplist
