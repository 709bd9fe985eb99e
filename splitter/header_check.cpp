#include "splitter/header_check.hpp"

#include "console/colours.hpp"
#include "console/rule_line.hpp"

namespace sniplist {
namespace {

constexpr int kHeaderRow = 8;

void show_refusal(TextConsole& console) {
  console.bell();
  console.set_foreground(colour::kLightGrey);
  console.print_line(kRuleLine);
  console.set_foreground(colour::kLightCyan);
  console.print_line("Not a KELP output list or the file has been damaged or altered.");
  console.set_foreground(colour::kLightGrey);
  console.print_line(kRuleLine);
}

}  // namespace

HeaderVerdict check_header(ListingReader& listing, TextConsole& console) {
  console.set_foreground(colour::kLightGrey);
  console.print_line(kRuleLine);
  console.set_foreground(colour::kLightRed);
  console.move_to_row(kHeaderRow);
  console.print("Filtering Header...");
  // The header block is counted like the area count, in single precision, and only dropped.
  for (float header_line = 1.0F; header_line <= 8.0F; header_line += 1.0F) {
    listing.read_line();
  }
  console.set_foreground(colour::kYellow);
  if (!is_separator_line(listing.read_line())) {
    show_refusal(console);
    return HeaderVerdict::Refused;
  }
  console.set_foreground(colour::kYellow);
  console.print_line("Done!");
  return HeaderVerdict::Accepted;
}

}  // namespace sniplist
