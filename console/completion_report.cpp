/*
 * Paints the closing screen from top to bottom through one TextConsole, whose cursor and current
 * colour are the only state carried from line to line. Text without a line end stays open, so a
 * sentence in two colours is built from several print calls with a colour change before each.
 * Nothing is positioned by row, so the order of the calls is the layout.
 */
#include "console/completion_report.hpp"

#include <array>

#include "console/colours.hpp"
#include "console/rule_line.hpp"

namespace sniplist {
namespace {

// The notice is held in two blocks because a blank line is printed between them.
constexpr std::array<std::string_view, 3> kNoticeFirst = {
    "SnipLIST! is free to use and to pass on, to your friends and to your BBS,",
    "as long as the program and this notice travel together and unchanged.",
    "Comments, bug reports and wishes for the next version are always welcome.",
};
constexpr std::array<std::string_view, 2> kNoticeLast = {
    "If SnipLIST! saves you an evening of cutting and pasting, drop us a line:",
    "a postcard from your town is the nicest registration we can think of.",
};
// Each contact line starts with 17 blanks.
constexpr std::array<std::string_view, 3> kMakerLines = {
    "                 Odile Brackwater, Fernhollow Software",
    "                 Post Box 212, 7 Heronsgate Lane",
    "                 Little Wexcombe, Northmarch",
};
constexpr std::string_view kBulletinBoardLine =
    "                 Fernhollow BBS, 555-0142 (2400 baud, 8N1, around the clock)";

}  // namespace

// Twenty line ends follow the clear, so the report fits the 24 scrolling rows with a few to spare
// for a name that wraps.
void show_completion_report(TextConsole& console, std::string_view input_name, float area_count) {
  console.clear_screen();
  console.set_foreground(colour::kLightGrey);
  console.print_line(kRuleLine);

  console.set_foreground(colour::kLightCyan);
  console.print("SnipLIST! has reached the end of the file ");
  console.set_foreground(colour::kLightRed);
  console.print(input_name);
  console.set_foreground(colour::kLightCyan);
  console.print_line(".");
  console.print_line("");

  console.set_foreground(colour::kLightGreen);
  console.print("                       There are ");
  console.set_foreground(colour::kLightRed);
  // number_text puts a blank before and after a count, so 12 goes out as " 12 ".
  console.print_number(area_count);
  console.set_foreground(colour::kLightGreen);
  console.print_line(" areas in the file.");

  console.set_foreground(colour::kYellow);
  console.print_line("");
  for (const std::string_view line : kNoticeFirst) console.print_line(line);
  console.print_line("");
  for (const std::string_view line : kNoticeLast) console.print_line(line);
  console.print_line("");

  console.set_foreground(colour::kLightRed);
  for (const std::string_view line : kMakerLines) console.print_line(line);
  console.print_line("");

  console.set_foreground(colour::kLightMagenta);
  console.print_line(kBulletinBoardLine);
  console.print_line("");

  console.set_foreground(colour::kYellow);
  console.print_line("Thank you for using SnipLIST!");
  // Light grey is also the colour a new ScreenModel starts with, so later text does not inherit
  // the yellow.
  console.set_foreground(colour::kLightGrey);
  console.print_line(kRuleLine);
}

}  // namespace sniplist
