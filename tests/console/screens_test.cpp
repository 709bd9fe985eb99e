/*
 * Checks the completion report cell by cell on a screen, and as raw bytes when output is
 * redirected. Each test puts a console on a fake terminal and has a temporary Screens write the
 * report through it. The screen tests then read text, colours and the output position from the
 * console's ScreenModel, while the stream test reads the bytes the terminal received. Rows and
 * columns count from 1 but string offsets from 0, so the checks convert between the two.
 */
#include "console/screens.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "format/rule_line.hpp"
#include "tests/support/fake_terminal.hpp"

namespace sniplist {
namespace {

// 42 bytes with the closing blank, so a name that fits on the same row starts at column 43.
constexpr std::string_view kEndText = "SnipLIST! has reached the end of the file ";

std::string row_text(const ScreenModel& model, int row) {
  std::string text;
  for (int column = 1; column <= ScreenModel::kColumns; ++column) {
    text += static_cast<char>(model.cell(row, column).character);
  }
  return text;
}

// Fills up to 80 columns; a longer text would be cut to 80.
std::string padded(std::string_view text) {
  std::string row(text);
  row.resize(ScreenModel::kColumns, ' ');
  return row;
}

// Compares characters only, so a blank row passes in any colour.
bool blank(const ScreenModel& model, int row) { return row_text(model, row) == padded(""); }

// The attribute of every cell in columns first..last of one row is `attribute`.
void expect_colour(const ScreenModel& model, int row, int first, int last, int attribute) {
  // A failed ASSERT leaves this helper at the first wrong cell, but the calling test goes on.
  for (int column = first; column <= last; ++column) {
    ASSERT_EQ(model.cell(row, column).attribute, attribute) << row << "," << column;
  }
}

// A text line of the report: its first non-blank byte is at `indent` + 1, in `attribute`.
void expect_text_row(const ScreenModel& model, int row, std::size_t indent, int attribute) {
  const std::string text = row_text(model, row);
  // The offset of the first non-blank byte equals the blanks before it; an empty row gives npos
  // and fails here.
  ASSERT_EQ(text.find_first_not_of(' '), indent) << row;
  EXPECT_EQ(model.cell(row, static_cast<int>(indent) + 1).attribute, attribute) << row;
}

struct NameCase {
  const char* name;
  std::string input_name;
  int name_row;
  int name_column;
  int dot_row;
  int dot_column;
  int shift;  // rows every later line moves down
};
// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class CompletionReportLayoutTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CompletionReportLayoutTest, Rows) {
  const NameCase& c = GetParam();
  FakeTerminal terminal(true);
  TextConsole console(terminal);
  console.set_foreground(14);  // what the progress screen left
  // Text is left on row 1 too. A report that simply printed on from here would fail, since the
  // 80-byte rule does not fit after it and would land on row 2.
  console.print("progress");
  Screens(console).show_completion_report(c.input_name, 1.0f);
  const ScreenModel& model = console.screen();
  const int s = c.shift;

  EXPECT_EQ(row_text(model, 1), kRuleLine);
  expect_colour(model, 1, 1, 80, 7);

  EXPECT_EQ(row_text(model, 2).substr(0, kEndText.size()), kEndText);
  expect_colour(model, 2, 1, static_cast<int>(kEndText.size()), 11);
  const int name_length = static_cast<int>(c.input_name.size());
  EXPECT_EQ(row_text(model, c.name_row)
                .substr(static_cast<std::size_t>(c.name_column - 1), c.input_name.size()),
            c.input_name);
  expect_colour(model, c.name_row, c.name_column, c.name_column + name_length - 1, 12);
  EXPECT_EQ(model.cell(c.dot_row, c.dot_column), (Cell{'.', 11}));
  // The column after the dot has the 0-based offset dot_column, so this covers the rest of the
  // row; a dot in column 80 has no rest.
  if (c.dot_column < 80) {
    EXPECT_EQ(row_text(model, c.dot_row).substr(static_cast<std::size_t>(c.dot_column)),
              std::string(static_cast<std::size_t>(80 - c.dot_column), ' '));
  }

  EXPECT_TRUE(blank(model, 3 + s));
  EXPECT_EQ(row_text(model, 4 + s),
            padded("                       There are  1  areas in the file."));
  // 23 blanks and "There are " fill columns 1-33, the number with a blank on each side takes
  // 34-36, and the remaining 19 bytes end at 55.
  expect_colour(model, 4 + s, 1, 33, 10);
  expect_colour(model, 4 + s, 34, 36, 12);
  expect_colour(model, 4 + s, 37, 55, 10);

  EXPECT_TRUE(blank(model, 5 + s));
  for (const int row : {6, 7, 8, 10, 11}) expect_text_row(model, row + s, 0, 14);
  EXPECT_TRUE(blank(model, 9 + s));
  EXPECT_TRUE(blank(model, 12 + s));
  for (const int row : {13, 14, 15}) expect_text_row(model, row + s, 17, 12);
  EXPECT_TRUE(blank(model, 16 + s));
  expect_text_row(model, 17 + s, 17, 13);
  EXPECT_TRUE(blank(model, 18 + s));
  EXPECT_EQ(row_text(model, 19 + s), padded("Thank you for using SnipLIST!"));
  expect_colour(model, 19 + s, 1, 29, 14);
  EXPECT_EQ(row_text(model, 20 + s), kRuleLine);
  expect_colour(model, 20 + s, 1, 80, 7);
  for (int row = 21 + s; row <= 25; ++row) EXPECT_TRUE(blank(model, row)) << row;

  // The closing rule fills its row to column 80, and the line end after it must move down one row,
  // not two.
  EXPECT_EQ(model.row(), 21 + s);
  EXPECT_EQ(model.column(), 1);
}

// Row 2 has 38 columns left after the 42 bytes of fixed text. A 37-byte name leaves column 80 for
// the dot, and a 38-byte one pushes the dot to row 3. A 40-byte name does not fit, so it moves
// whole to row 3 with its dot in column 41. The last two cases shift later lines by one.
INSTANTIATE_TEST_SUITE_P(
    CompletionReportLayout, CompletionReportLayoutTest,
    ::testing::Values(NameCase{"ShortName", "C:\\LISTS\\FILES.LST", 2, 43, 2, 61, 0},
                      NameCase{"NameEndingInColumn79", std::string(37, 'N'), 2, 43, 2, 80, 0},
                      // The name fills row 2 to its last column: the "." starts the next row.
                      NameCase{"NameFillingRow", std::string(38, 'N'), 2, 43, 3, 1, 1},
                      NameCase{"FortyCharacterName", std::string(40, 'N'), 3, 1, 3, 41, 1}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

// The number brings its own blank on each side, hence two blanks before "areas"; 10000 shows
// neither a decimal point nor an exponent.
TEST(CompletionReportTest, CountRowWordingIsTheSameForAnyCount) {
  struct {
    float count;
    const char* row;
  } const cases[] = {
      {1.0f, "                       There are  1  areas in the file."},
      {2.0f, "                       There are  2  areas in the file."},
      {12.0f, "                       There are  12  areas in the file."},
      {10000.0f, "                       There are  10000  areas in the file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    FakeTerminal terminal(true);
    TextConsole console(terminal);
    Screens(console).show_completion_report("FILES.LST", c.count);
    EXPECT_EQ(row_text(console.screen(), 4), padded(c.row));
  }
}

// Redirected, the report is plain lines: no screen control, every line ended.
TEST(CompletionReportTest, StreamModeWritesTheLines) {
  FakeTerminal terminal(false);
  TextConsole console(terminal);
  Screens(console).show_completion_report("FILES.LST", 3.0f);
  const std::string& out = terminal.written();
  // Searching backwards from offset 0 can match only at the start, so a result of 0 means the
  // output begins with this text.
  EXPECT_EQ(
      out.rfind(std::string(kRuleLine) + "\r\n" + std::string(kEndText) + "FILES.LST.\r\n\r\n" +
                    "                       There are  3  areas in the file.\r\n",
                0),
      0u);
  EXPECT_TRUE(
      out.ends_with("\r\nThank you for using SnipLIST!\r\n" + std::string(kRuleLine) + "\r\n"));
  std::size_t lines = 0;
  for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 2)) {
    ++lines;
  }
  // One line end for each of the 20 rows the report takes on screen when the name causes no shift.
  EXPECT_EQ(lines, 20u);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace sniplist
