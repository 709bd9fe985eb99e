#include "console/screen_model.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "format/rule_line.hpp"

namespace sniplist {
namespace {

std::string row_text(const ScreenModel& model, int row) {
  std::string text;
  for (int column = 1; column <= ScreenModel::kColumns; ++column) {
    text += static_cast<char>(model.cell(row, column).character);
  }
  return text;
}

std::string blank_row() { return std::string(ScreenModel::kColumns, ' '); }

// Puts the output position at (row, column) by printing blanks on row 1 and moving; column
// 81 is reached by filling row 1.
void place(ScreenModel& model, int row, int column) {
  if (column > 1) model.print(std::string(static_cast<std::size_t>(column - 1), ' '));
  model.move_to_row(row);
  ASSERT_EQ(model.row(), row);
  ASSERT_EQ(model.column(), column);
}

// Writes a letter per row into rows 1-25 so moves of rows show.
void label_rows(ScreenModel& model) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    model.move_to_row(row);
    model.print(std::string(1, static_cast<char>('A' + row - 1)));
    model.print("\x0b");  // home, so the next label starts at column 1
  }
}

struct FitCase {
  const char* name;
  int start_column;
  int length;
  int first_row;  // where the item's first byte lands
  int first_column;
  int end_row;  // the output position afterwards
  int end_column;
};
// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class ScreenModelFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenModelFitTest, PlacesItem) {
  const FitCase& c = GetParam();
  ScreenModel model;
  place(model, 1, c.start_column);
  model.print(std::string(static_cast<std::size_t>(c.length), 'x'));
  EXPECT_EQ(model.cell(c.first_row, c.first_column).character, 'x');
  EXPECT_EQ(model.row(), c.end_row);
  EXPECT_EQ(model.column(), c.end_column);
}

INSTANTIATE_TEST_SUITE_P(
    ScreenModelFit, ScreenModelFitTest,
    ::testing::Values(FitCase{"EightyFillsRow", 1, 80, 1, 1, 1, 81},
                      FitCase{"EightyFirstByteWraps", 1, 81, 1, 1, 2, 2},
                      FitCase{"LongItemFromColumnOneWrapsTwice", 1, 200, 1, 1, 3, 41},
                      FitCase{"TenAtSeventyFiveBreaksFirst", 75, 10, 2, 1, 2, 11},
                      FitCase{"SixAtSeventyFiveStays", 75, 6, 1, 75, 1, 81},
                      FitCase{"ExactRoomAtColumnTwo", 2, 79, 1, 2, 1, 81},
                      FitCase{"OneTooManyAtColumnTwo", 2, 80, 2, 1, 2, 81},
                      FitCase{"OneByteOnFullRowBreaksFirst", 81, 1, 2, 1, 2, 2}),
    [](const ::testing::TestParamInfo<FitCase>& param) { return std::string(param.param.name); });

TEST(ScreenModelTest, EmptyItemPrintsNothingEvenOnFullRow) {
  ScreenModel model;
  place(model, 3, 81);
  model.take_changes();
  EXPECT_EQ(model.print(""), 0);
  EXPECT_EQ(model.row(), 3);
  EXPECT_EQ(model.column(), 81);
  EXPECT_TRUE(model.changed_rows().none());
}

TEST(ScreenModelTest, FullRowAndLineEndLeaveNoEmptyRow) {
  ScreenModel model;
  model.print(kRuleLine);
  model.line_end();
  EXPECT_EQ(row_text(model, 1), std::string(kRuleLine));
  EXPECT_EQ(model.row(), 2);
  EXPECT_EQ(model.column(), 1);
  model.print("next");
  EXPECT_EQ(row_text(model, 2).substr(0, 4), "next");
}

TEST(ScreenModelTest, LineEndOnRows24And25ScrollsWindowAndKeepsRow25) {
  for (const int start_row : {24, 25}) {
    SCOPED_TRACE(start_row);
    ScreenModel model;
    label_rows(model);
    model.set_foreground(12);
    model.move_to_row(start_row);
    model.take_changes();
    model.line_end();
    EXPECT_EQ(row_text(model, 1)[0], 'B');  // row 1's A is gone
    EXPECT_EQ(row_text(model, 23)[0], 'X');
    EXPECT_EQ(row_text(model, 24), blank_row());
    EXPECT_EQ(model.cell(24, 1).attribute, 12);  // the new row takes the current colour
    EXPECT_EQ(row_text(model, 25)[0], 'Y');
    EXPECT_EQ(model.row(), 24);
    EXPECT_EQ(model.column(), 1);
    EXPECT_EQ(model.changed_rows().count(), 24u);
    EXPECT_FALSE(model.changed_rows().test(24));
  }
}

TEST(ScreenModelTest, DeferredWrapOnRow24Scrolls) {
  ScreenModel model;
  place(model, 24, 81);
  model.print("z");
  EXPECT_EQ(model.row(), 24);
  EXPECT_EQ(model.column(), 2);
  EXPECT_EQ(model.cell(24, 1).character, 'z');
  EXPECT_EQ(model.cell(1, 1).character, ' ');  // the blanks of row 1 scrolled away
}

TEST(ScreenModelTest, ClearUsesCurrentColourEverywhere) {
  ScreenModel model;
  label_rows(model);
  model.set_foreground(15);
  model.clear();
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      ASSERT_EQ(model.cell(row, column), (Cell{' ', 15})) << row << "," << column;
    }
  }
  EXPECT_EQ(model.row(), 1);
  EXPECT_EQ(model.column(), 1);
  EXPECT_TRUE(model.changed_rows().all());
}

TEST(ScreenModelTest, FormFeedBlanksWindowButNotRow25) {
  ScreenModel model;
  label_rows(model);
  model.set_foreground(11);
  model.move_to_row(12);
  model.print(
      "ab\x0c"
      "cd");
  EXPECT_EQ(row_text(model, 1), "cd" + std::string(78, ' '));
  EXPECT_EQ(model.cell(1, 1).attribute, 11);
  EXPECT_EQ(model.cell(24, 80), (Cell{' ', 11}));
  EXPECT_EQ(row_text(model, 25)[0], 'Y');
  EXPECT_EQ(model.cell(25, 1).attribute, 7);
  EXPECT_EQ(model.row(), 1);
  EXPECT_EQ(model.column(), 3);
}

TEST(ScreenModelTest, CellsKeepTheColourTheyWereWrittenWith) {
  ScreenModel model;
  model.print("a");
  model.set_foreground(12);
  model.print("b");
  EXPECT_EQ(model.cell(1, 1), (Cell{'a', 7}));
  EXPECT_EQ(model.cell(1, 2), (Cell{'b', 12}));
}

TEST(ScreenModelTest, AttributeArithmetic) {
  struct {
    int foreground;
    unsigned char attribute;
  } const cases[] = {{0, 0}, {7, 7}, {15, 15}, {16, 128}, {23, 135}, {31, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.foreground);
    ScreenModel model;
    model.set_foreground(c.foreground);
    EXPECT_EQ(model.attribute(), c.attribute);
  }
}

TEST(ScreenModelTest, MoveToRowKeepsFullRowColumn) {
  ScreenModel model;
  place(model, 12, 81);
  model.print("x");
  EXPECT_EQ(model.cell(13, 1).character, 'x');
  EXPECT_EQ(model.row(), 13);
  EXPECT_EQ(model.column(), 2);
}

TEST(ScreenModelTest, OtherLowBytesAreGlyphs) {
  ScreenModel model;
  model.print("\x01\x08\x1b\x7f\xff");
  EXPECT_EQ(model.cell(1, 1).character, 0x01);
  EXPECT_EQ(model.cell(1, 2).character, 0x08);
  EXPECT_EQ(model.cell(1, 3).character, 0x1B);
  EXPECT_EQ(model.cell(1, 4).character, 0x7F);
  EXPECT_EQ(model.cell(1, 5).character, 0xFF);
  EXPECT_EQ(model.column(), 6);
}

// A long item is written a row's rest at a time; every cell, its colour, the position and the
// changed rows must be what the same bytes give one at a time (a one-byte item from column 1 on
// meets the fit rule only on a full row, where it wraps as the item's own byte would). From row
// 1, from row 23 (the window scrolls under it) and from row 25 (which never scrolls itself).
TEST(ScreenModelTest, LongItemLandsAsItsBytesOneByOne) {
  std::string item;
  for (int i = 0; i < 250; ++i) {
    item += static_cast<char>(i % 3 == 0 ? 'a' + i % 26 : i % 7 == 0 ? 0xB0 + i % 16 : 0x01);
  }
  item[100] = '\t';  // a byte that acts, in the middle of the runs
  item[160] = '\x08';
  for (const int row : {1, 23, 25}) {
    SCOPED_TRACE(row);
    ScreenModel whole;
    ScreenModel bytes;
    for (ScreenModel* model : {&whole, &bytes}) {
      label_rows(*model);
      model->move_to_row(row);
      model->set_foreground(14);
      model->take_changes();
    }
    whole.print(item);
    for (const char byte : item) bytes.print(std::string(1, byte));
    for (int r = 1; r <= ScreenModel::kRows; ++r) {
      for (int column = 1; column <= ScreenModel::kColumns; ++column) {
        ASSERT_EQ(whole.cell(r, column), bytes.cell(r, column)) << r << "," << column;
      }
    }
    EXPECT_EQ(whole.row(), bytes.row());
    EXPECT_EQ(whole.column(), bytes.column());
    EXPECT_EQ(whole.changed_rows(), bytes.changed_rows());
  }
}

// The fit rule counts every byte of an item, a moving byte too: alone on a full row it first
// ends the line.
TEST(ScreenModelTest, ControlItemOnFullRowEndsLineFirst) {
  ScreenModel model;
  place(model, 5, 81);
  model.print("\x1c");
  EXPECT_EQ(model.row(), 6);
  EXPECT_EQ(model.column(), 2);
}

TEST(ScreenModelTest, BellIsCountedAndDoesNotMove) {
  ScreenModel model;
  place(model, 3, 3);
  model.take_changes();
  EXPECT_EQ(model.print("\x07\x07"), 2);
  EXPECT_EQ(model.row(), 3);
  EXPECT_EQ(model.column(), 3);
  EXPECT_TRUE(model.changed_rows().none());
}

struct ControlCase {
  const char* name;
  int row;
  int column;
  const char* bytes;
  int end_row;
  int end_column;
};
// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ScreenModelControlTest : public ::testing::TestWithParam<ControlCase> {};

// The moving bytes write no cell; only the output position changes. The bytes follow filler
// in the same item, so the fit rule (which would end a full row first) does not step in.
TEST_P(ScreenModelControlTest, Moves) {
  const ControlCase& c = GetParam();
  ScreenModel model;
  model.move_to_row(c.row);
  model.take_changes();
  const std::string filler(static_cast<std::size_t>(c.column - 1), '.');
  model.print(filler + c.bytes);
  EXPECT_EQ(model.row(), c.end_row);
  EXPECT_EQ(model.column(), c.end_column);
  EXPECT_EQ(row_text(model, c.row),
            filler + std::string(static_cast<std::size_t>(81 - c.column), ' '));
  EXPECT_EQ(model.changed_rows().count(), filler.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    ScreenModelControl, ScreenModelControlTest,
    ::testing::Values(ControlCase{"RightInRow", 5, 10, "\x1c", 5, 11},
                      ControlCase{"RightFromColumn80ToNextRow", 5, 80, "\x1c", 6, 1},
                      ControlCase{"RightFromFullRowToNextRow", 5, 81, "\x1c", 6, 1},
                      ControlCase{"RightStaysAtEndOfRow24", 24, 80, "\x1c", 24, 80},
                      ControlCase{"RightStaysAtEndOfRow25", 25, 81, "\x1c", 25, 81},
                      ControlCase{"RightInRow24", 24, 10, "\x1c", 24, 11},
                      ControlCase{"LeftInRow", 5, 10, "\x1d", 5, 9},
                      ControlCase{"LeftFromFullRow", 5, 81, "\x1d", 5, 80},
                      ControlCase{"LeftFromColumn1ToRowAbove", 5, 1, "\x1d", 4, 80},
                      ControlCase{"LeftStaysAtStartOfRow1", 1, 1, "\x1d", 1, 1},
                      ControlCase{"LeftStaysAtStartOfRow25", 25, 1, "\x1d", 25, 1},
                      ControlCase{"Up", 5, 10, "\x1e", 4, 10},
                      ControlCase{"UpStaysOnRow1", 1, 10, "\x1e", 1, 10},
                      ControlCase{"UpStaysOnRow25", 25, 10, "\x1e", 25, 10},
                      ControlCase{"DownKeepsFullRowColumn", 5, 81, "\x1f", 6, 81},
                      ControlCase{"DownStaysOnRow24", 24, 10, "\x1f", 24, 10},
                      ControlCase{"DownStaysOnRow25", 25, 10, "\x1f", 25, 10},
                      ControlCase{"Home", 12, 40, "\x0b", 1, 1},
                      ControlCase{"CarriageReturnIsLineEnd", 12, 40, "\r", 13, 1},
                      ControlCase{"LineFeedIsLineEnd", 12, 40, "\n", 13, 1},
                      ControlCase{"CrLfIsTwoLineEnds", 12, 40, "\r\n", 14, 1}),
    [](const ::testing::TestParamInfo<ControlCase>& param) {
      return std::string(param.param.name);
    });

struct TabCase {
  const char* name;
  int column;
  int blank_row;  // where the blanks go
  int first_blank;
  int end_column;
};
// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const TabCase& c, std::ostream* out) { *out << c.name; }

class ScreenModelTabTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(ScreenModelTabTest, WritesBlanksToNextStop) {
  const TabCase& c = GetParam();
  ScreenModel model;
  // Fill row 1 and 2 with dots so written blanks show.
  model.print(std::string(160, '.'));
  model.print("\x0b");
  place(model, 1, c.column);  // place() prints blanks over the dots up to the column
  model.set_foreground(14);
  model.print("\t");
  for (int column = c.first_blank; column < c.end_column; ++column) {
    EXPECT_EQ(model.cell(c.blank_row, column), (Cell{' ', 14})) << column;
  }
  if (c.end_column <= 80) {
    EXPECT_EQ(model.cell(c.blank_row, c.end_column).character, '.');
  }
  EXPECT_EQ(model.row(), c.blank_row);
  EXPECT_EQ(model.column(), c.end_column);
}

INSTANTIATE_TEST_SUITE_P(ScreenModelTab, ScreenModelTabTest,
                         ::testing::Values(TabCase{"AtColumn1EightBlanks", 1, 1, 1, 9},
                                           TabCase{"AtColumn8OneBlank", 8, 1, 8, 9},
                                           TabCase{"AtStopGoesToNextStop", 9, 1, 9, 17},
                                           TabCase{"AtColumn80FillsRow", 80, 1, 80, 81},
                                           TabCase{"FullRowFillsNextRowTo8", 81, 2, 1, 9}),
                         [](const ::testing::TestParamInfo<TabCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(ScreenModelTest, ChangedRowsNameOnlyWrittenRows) {
  ScreenModel model;
  model.take_changes();
  model.move_to_row(3);
  model.print("abc");
  model.move_to_row(10);
  EXPECT_EQ(model.changed_rows().count(), 1u);
  EXPECT_TRUE(model.changed_rows().test(2));
  model.take_changes();
  EXPECT_TRUE(model.changed_rows().none());
}

}  // namespace
}  // namespace sniplist
