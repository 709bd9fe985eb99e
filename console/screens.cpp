/*
 * Paints the fixed screens and progress messages of a run by sending coloured text to console_,
 * which holds the shared state: the cursor and the current colour. A colour stays in force until
 * the next set_foreground, so the order of colour and print calls decides how each piece looks.
 * The header check and the split jump to fixed rows, while the other screens flow downwards
 * through line ends. The split's messages build on each other: an area is started, which takes the
 * title row, then titled, then given its file name.
 */
#include "console/screens.hpp"

#include <array>
#include <cstddef>

#include "console/screen_model.hpp"
#include "format/rule_line.hpp"

namespace sniplist {
namespace {

// The text-mode colours the screens paint with, always on black; the renderer shows each as the
// terminal colour of the same name.
namespace colour {
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
// These are text-mode numbers, not ANSI codes: 12 reaches the terminal as 90 + kAnsiIndex[4] = 91,
// bright red. Values must stay below 16 here, because bit 4 of a foreground means blink.
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;
}  // namespace colour

// The rows the header check and the split paint at; everything else follows from line ends.
constexpr int kHeaderRow = 8;
// The rows lie two apart because each message ends its line: output from row 10 leaves the cursor
// on row 11, and the title then goes to row 12 with an empty row between.
constexpr int kProgressRow = 10;
constexpr int kTitleRow = 12;
constexpr int kWritingRow = 14;

// show_banner prints these three texts; the asserts stop the build if an edit changes a length.
static_assert(kTitleText.size() == 18);
static_assert(kMakerLine1.size() == 11);
static_assert(kMakerLine2.size() == 28);

// The usage heading: "──[Usage]" and a rule that runs on to the end of the row.
constexpr std::string_view kUsageLead = "\xC4\xC4";
// The brackets and the word are separate items because show_usage paints them in different
// colours.
constexpr std::string_view kUsageOpen = "[";
constexpr std::string_view kUsageWord = "Usage";
constexpr std::string_view kUsageClose = "]";
// The heading must fill one row exactly: 80 - 2 - 1 - 5 - 1 = 71 bytes of rule. A kRuleLine
// shorter than that would make substr return less and fail the assert below.
constexpr std::string_view kUsageRule =
    kRuleLine.substr(0, static_cast<std::size_t>(ScreenModel::kColumns) - kUsageLead.size() -
                            kUsageOpen.size() - kUsageWord.size() - kUsageClose.size());
static_assert(kUsageRule.size() == 71);
constexpr std::string_view kUsageCommand = "SNIPLIST ";
constexpr std::string_view kUsageArgument = "<directory and filename to break>";

constexpr std::string_view kCannotFind = "Cannot find ";

constexpr std::string_view kFilteringHeader = "Filtering Header...";
constexpr std::string_view kHeaderDone = "Done!";
constexpr std::string_view kRefusal =
    "Not a KELP output list or the file has been damaged or altered.";

constexpr std::string_view kProcessingArea = "Separator found. Processing area : ";
// Blanks the old title in columns 1-78 only, so a title of 79 or 80 bytes leaves its last bytes
// standing after a shorter one.
constexpr std::string_view kTitleBlank =
    "                                                                              ";
static_assert(kTitleBlank.size() == 78);
// 30 blanks and "Writing " make 38 bytes, so from column 1 the file name starts in column 39.
constexpr std::string_view kWriting = "                              Writing ";
static_assert(kWriting.size() == 38);

constexpr std::string_view kEndOfFile = "SnipLIST! has reached the end of the file ";
constexpr std::string_view kEndOfFileStop = ".";
constexpr std::string_view kThereAre = "                       There are ";
constexpr std::string_view kAreasInTheFile = " areas in the file.";
static_assert(kEndOfFile.size() == 42 && kThereAre.size() == 33 && kAreasInTheFile.size() == 19);

// One entry is one row of the closing screen, so an entry must not exceed 80 bytes.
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
constexpr std::string_view kThankYou = "Thank you for using SnipLIST!";

}  // namespace

void Screens::show_banner() {
  console_.clear_screen();
  console_.set_foreground(colour::kLightGrey);
  console_.print_line("");
  console_.print_line(kRuleLine);
  console_.set_foreground(colour::kLightRed);
  console_.print_line(kTitleText);
  console_.set_foreground(colour::kLightGreen);
  console_.print_line(kMakerLine1);
  console_.set_foreground(colour::kYellow);
  console_.print_line(kMakerLine2);
}

void Screens::show_usage() {
  console_.set_foreground(colour::kLightGrey);
  console_.print(kUsageLead);
  console_.set_foreground(colour::kDarkGrey);
  console_.print(kUsageOpen);
  console_.set_foreground(colour::kWhite);
  console_.print(kUsageWord);
  console_.set_foreground(colour::kDarkGrey);
  console_.print(kUsageClose);
  console_.set_foreground(colour::kLightGrey);
  console_.print_line(kUsageRule);
  console_.set_foreground(colour::kLightGreen);
  console_.print(kUsageCommand);
  console_.set_foreground(colour::kLightRed);
  console_.print_line(kUsageArgument);
  console_.set_foreground(colour::kLightGrey);
  console_.print_line(kRuleLine);
}

void Screens::show_cannot_find(std::string_view input_name) {
  console_.set_foreground(colour::kLightGrey);
  console_.print_line(kRuleLine);
  console_.set_foreground(colour::kLightCyan);
  console_.print(kCannotFind);
  // "Cannot find " takes 12 columns, which leaves 68 for the name on the same row; by the fit rule
  // a longer name starts on the next one.
  console_.print_line(input_name);
  console_.set_foreground(colour::kLightGrey);
  console_.print_line(kRuleLine);
}

void Screens::header_check_started() {
  console_.set_foreground(colour::kLightGrey);
  console_.print_line(kRuleLine);
  console_.set_foreground(colour::kLightRed);
  console_.move_to_row(kHeaderRow);
  // No line end here: the cursor stays behind these 19 bytes, so that "Done!" follows in columns
  // 20 to 24.
  console_.print(kFilteringHeader);
}

// Prints nothing and leaves the cursor where it is; only the colour of whatever is printed next
// changes.
void Screens::header_read() { console_.set_foreground(colour::kYellow); }

void Screens::header_accepted() {
  console_.set_foreground(colour::kYellow);
  console_.print_line(kHeaderDone);
}

void Screens::header_refused() {
  console_.bell();
  // The rule line does not fit after "Filtering Header...", so it starts on the next row.
  console_.set_foreground(colour::kLightGrey);
  console_.print_line(kRuleLine);
  console_.set_foreground(colour::kLightCyan);
  console_.print_line(kRefusal);
  console_.set_foreground(colour::kLightGrey);
  console_.print_line(kRuleLine);
}

void Screens::area_started(float number) {
  // The screen model keeps the column when the row changes, so this text starts in column 1 only
  // because the message before it, header_accepted or the last area_file_chosen, ended its line.
  console_.move_to_row(kProgressRow);
  console_.set_foreground(colour::kLightRed);
  console_.print(kProcessingArea);
  console_.set_foreground(colour::kYellow);
  console_.print_number_line(number);
  // The title row is taken before the title is read: a listing that ends there has its
  // failure report start on that row.
  console_.set_foreground(colour::kLightGreen);
  console_.move_to_row(kTitleRow);
}

// Sets no colour of its own: the title appears in the light green that area_started left.
void Screens::area_titled(std::string_view title) {
  console_.print_line(kTitleBlank);
  // The line end after the blanks has moved the cursor to row 13, so it must go back up before the
  // title is printed.
  console_.move_to_row(kTitleRow);
  console_.print_line(title);
}

void Screens::area_file_chosen(std::string_view name) {
  console_.set_foreground(colour::kWhite);
  console_.move_to_row(kWritingRow);
  console_.print(kWriting);
  console_.print_line(name);
}

void Screens::show_completion_report(std::string_view input_name, float area_count) {
  console_.clear_screen();
  console_.set_foreground(colour::kLightGrey);
  console_.print_line(kRuleLine);

  console_.set_foreground(colour::kLightCyan);
  console_.print(kEndOfFile);
  console_.set_foreground(colour::kLightRed);
  // 42 columns are already used, so a name of up to 37 bytes leaves room for the full stop on the
  // same row.
  console_.print(input_name);
  console_.set_foreground(colour::kLightCyan);
  console_.print_line(kEndOfFileStop);
  console_.print_line("");

  console_.set_foreground(colour::kLightGreen);
  console_.print(kThereAre);
  console_.set_foreground(colour::kLightRed);
  // The number is an item of its own so that it can have its own colour; the texts around it take
  // 33 + 19 = 52 columns, leaving 28 for it.
  console_.print_number(area_count);
  console_.set_foreground(colour::kLightGreen);
  console_.print_line(kAreasInTheFile);

  console_.set_foreground(colour::kYellow);
  console_.print_line("");
  for (const std::string_view line : kNoticeFirst) console_.print_line(line);
  console_.print_line("");
  for (const std::string_view line : kNoticeLast) console_.print_line(line);
  console_.print_line("");

  console_.set_foreground(colour::kLightRed);
  for (const std::string_view line : kMakerLines) console_.print_line(line);
  console_.print_line("");

  console_.set_foreground(colour::kLightMagenta);
  console_.print_line(kBulletinBoardLine);
  console_.print_line("");

  console_.set_foreground(colour::kYellow);
  console_.print_line(kThankYou);
  console_.set_foreground(colour::kLightGrey);
  // This is the 20th line when the file name fits on its row, so the report stays clear of row 24,
  // where a line end would scroll its top away. Lines added above use up that reserve.
  console_.print_line(kRuleLine);
}

}  // namespace sniplist
