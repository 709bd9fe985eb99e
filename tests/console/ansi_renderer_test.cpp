#include "console/ansi_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <string>

#include "format/rule_line.hpp"
#include "tests/support/fake_terminal.hpp"

namespace sniplist {
namespace {

// The SGR numbers that show each text-mode colour on an ANSI terminal.
constexpr int kForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr int kBackgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

std::string repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// Decodes one UTF-8 sequence; -1 when `text` is not exactly one well-formed code point.
long single_code_point(std::string_view text) {
  if (text.empty()) return -1;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
  if (length == 0 || text.size() != length) return -1;
  long code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) return -1;
    code = code * 64 + (c & 0x3F);
  }
  return code;
}

TEST(Cp437GlyphTest, KnownGlyphs) {
  struct {
    unsigned char byte;
    const char* glyph;
  } const cases[] = {
      {0x00, " "},      {0x20, " "},      {0x41, "A"},      {0x7E, "~"},      {0x01, "\u263A"},
      {0x08, "\u25D8"}, {0x0A, "\u25D9"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {0x7F, "\u2302"},
      {0x80, "\u00C7"}, {0x9E, "\u20A7"}, {0xB3, "\u2502"}, {0xC4, "\u2500"}, {0xCD, "\u2550"},
      {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xE6, "\u00B5"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(cp437_glyph(c.byte), c.glyph);
  }
}

// Every byte shows as one printable character: no control byte ever reaches the terminal
// from a cell, and no two bytes share a glyph (but 0x00, which shows as a blank).
TEST(Cp437GlyphTest, EveryByteIsOneDistinctPrintableCodePoint) {
  std::set<long> seen;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const long code = single_code_point(cp437_glyph(static_cast<unsigned char>(byte)));
    ASSERT_GE(code, 0x20);
    EXPECT_NE(code, 0x7F);
    EXPECT_FALSE(code >= 0x80 && code < 0xA0);
    if (byte != 0) {
      EXPECT_TRUE(seen.insert(code).second);
    }
  }
}

// A renderer, the model it shows, and the terminal that receives its frames.
class AnsiRendererTest : public ::testing::Test {
 protected:
  std::string draw() {
    std::string bytes = renderer_.frame(model_, size_);
    model_.take_changes();
    screen_.feed(bytes);
    return bytes;
  }

  void resize(TerminalSize size) { size_ = size; }

  // The terminal shows the model's visible cells, nothing beyond them, and the cursor at the
  // output position.
  void expect_screen_shows_model() {
    const int rows = std::min(size_.rows, ScreenModel::kRows);
    const int columns = std::min(size_.columns, ScreenModel::kColumns);
    for (int row = 1; row <= size_.rows; ++row) {
      for (int column = 1; column <= size_.columns; ++column) {
        const TerminalScreen::ShownCell& shown = screen_.cell(row, column);
        if (row > rows || column > columns) {
          ASSERT_EQ(shown.glyph, " ") << row << "," << column;
          ASSERT_EQ(shown.background, 49) << row << "," << column;
          continue;
        }
        const Cell& cell = model_.cell(row, column);
        ASSERT_EQ(shown.glyph, cp437_glyph(cell.character)) << row << "," << column;
        ASSERT_EQ(shown.foreground, kForegroundSgr[cell.attribute & 15]) << row << "," << column;
        ASSERT_EQ(shown.background, kBackgroundSgr[(cell.attribute >> 4) & 7]);
        ASSERT_EQ(shown.blink, (cell.attribute & 128) != 0) << row << "," << column;
      }
    }
    EXPECT_EQ(screen_.cursor_row(), std::min(model_.row(), rows));
    EXPECT_EQ(screen_.cursor_column(), std::min(model_.column(), columns));
    EXPECT_EQ(screen_.faults(), std::vector<std::string>{});
    EXPECT_EQ(screen_.scrolls(), 0);
  }

  ScreenModel model_;
  AnsiRenderer renderer_;
  TerminalSize size_;
  TerminalScreen screen_{size_};
};

TEST_F(AnsiRendererTest, FirstFrameHidesCursorClearsAndPaintsModel) {
  const std::string bytes = draw();
  EXPECT_EQ(bytes.rfind("\x1b[?25l", 0), 0u);
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_FALSE(screen_.cursor_visible());
  expect_screen_shows_model();
}

TEST_F(AnsiRendererTest, NothingChangedSendsNothing) {
  draw();
  EXPECT_EQ(draw(), "");
  // Writing a cell with what it already holds, and ending where the cursor already is.
  model_.print("\x0b ");
  model_.print("\x1d");
  EXPECT_EQ(draw(), "");
}

TEST_F(AnsiRendererTest, SmallChangesSendOnlyWhatChanged) {
  draw();
  model_.print("A");
  EXPECT_EQ(draw(), "A");
  model_.set_foreground(15);
  model_.print("B");
  EXPECT_EQ(draw(), "\x1b[97mB");
  model_.move_to_row(10);
  EXPECT_EQ(draw(), "\x1b[10;3H");
  // Cells left alone between two letters are jumped over, not rewritten.
  model_.set_foreground(12);
  model_.print("X\x1c\x1c\x1cY");
  EXPECT_EQ(draw(), "\x1b[91mX\x1b[10;7HY");
  expect_screen_shows_model();
}

TEST_F(AnsiRendererTest, OneColourChangePerRunOfCells) {
  draw();
  model_.set_foreground(8);
  model_.print(kRuleLine);
  // The cursor waits to wrap after the last column, so it is placed again on column 80.
  EXPECT_EQ(draw(), "\x1b[90m" + repeat("\u2500", 80) + "\x1b[1;80H");
  model_.set_foreground(16 + 14);
  model_.line_end();
  model_.print("b");
  EXPECT_EQ(draw(), "\x1b[2;1H\x1b[5;93mb");
  model_.set_foreground(14);
  model_.print("c");
  EXPECT_EQ(draw(), "\x1b[25mc");
  expect_screen_shows_model();
}

TEST_F(AnsiRendererTest, FullRowShowsCursorInColumn80) {
  draw();
  model_.move_to_row(5);
  model_.print(std::string(80, 'r'));
  draw();
  ASSERT_EQ(model_.column(), 81);
  expect_screen_shows_model();
  EXPECT_EQ(screen_.cursor_column(), 80);
}

TEST_F(AnsiRendererTest, TerminalOf24RowsNeverReceivesRow25) {
  resize({80, 24});
  screen_ = TerminalScreen(size_);
  std::string all = draw();
  model_.move_to_row(25);
  model_.print("bottom line");
  const std::string bytes = draw();
  all += bytes;
  // Only the cursor moves, to the nearest place inside the terminal.
  EXPECT_EQ(bytes, "\x1b[24;12H");
  EXPECT_EQ(all.find("\x1b[25;"), std::string::npos);
  model_.clear();
  all += draw();
  EXPECT_EQ(all.find("\x1b[25;"), std::string::npos);
  expect_screen_shows_model();
}

TEST_F(AnsiRendererTest, ResizeRedrawsEverythingInTheNewSize) {
  draw();
  model_.set_foreground(10);
  model_.print("some text on row one");
  model_.move_to_row(25);
  model_.set_foreground(13);
  model_.print("row twenty-five");
  draw();

  resize({100, 30});
  // A fresh terminal of the new size, fed only the next frame, shows the whole picture.
  screen_ = TerminalScreen(size_);
  const std::string bytes = draw();
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  expect_screen_shows_model();
}

TEST_F(AnsiRendererTest, FinishShowsCursorAtOutputPositionAndResetsColours) {
  draw();
  model_.set_foreground(12);
  model_.print("tail");
  draw();
  const std::string bytes = renderer_.finish(model_, size_);
  screen_.feed(bytes);
  EXPECT_TRUE(bytes.ends_with("\x1b[?25h\x1b[0m")) << bytes;
  EXPECT_TRUE(screen_.cursor_visible());
  EXPECT_EQ(screen_.cursor_row(), 1);
  EXPECT_EQ(screen_.cursor_column(), 5);
  // What a failure report writes next is in the terminal's own colours.
  screen_.feed("x");
  EXPECT_EQ(screen_.cell(1, 5).foreground, 39);
}

// A terminal shorter than the output row: the picture scrolls up so that the cursor stands on a
// row of its own below it, where the shell's prompt goes, not on the picture's last shown row.
TEST_F(AnsiRendererTest, FinishBelowAShortTerminalScrollsThePictureUp) {
  resize({80, 20});
  screen_ = TerminalScreen(size_);
  for (int row = 1; row <= 21; ++row) {
    model_.print("row " + std::to_string(row));
    model_.line_end();
  }
  draw();
  const std::string bytes = renderer_.finish(model_, size_);
  screen_.feed(bytes);
  EXPECT_EQ(screen_.scrolls(), 2);
  // The terminal shows model rows 3-22: the picture's last rows, the cursor's row under them.
  for (int row = 1; row <= 19; ++row) {
    const std::string text = "row " + std::to_string(row + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
      ASSERT_EQ(screen_.cell(row, static_cast<int>(i) + 1).glyph, std::string(1, text[i])) << row;
    }
  }
  EXPECT_EQ(screen_.cell(20, 1).glyph, " ");
  EXPECT_EQ(screen_.cursor_row(), 20);
  EXPECT_EQ(screen_.cursor_column(), 1);
  EXPECT_TRUE(screen_.cursor_visible());
  EXPECT_EQ(screen_.faults(), std::vector<std::string>{});
}

struct SizeCase {
  const char* name;
  TerminalSize size;
};
// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class AnsiRendererSizeTest : public AnsiRendererTest,
                             public ::testing::WithParamInterface<SizeCase> {};

// Random console work, checked after every frame: the terminal always shows exactly the model.
TEST_P(AnsiRendererSizeTest, TerminalFollowsModel) {
  resize(GetParam().size);
  screen_ = TerminalScreen(size_);
  std::mt19937 random(20240521);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  draw();
  for (int step = 0; step < 1500; ++step) {
    SCOPED_TRACE(step);
    switch (pick(0, 9)) {
      case 0:
        model_.set_foreground(pick(0, 31));
        break;
      case 1:
        model_.move_to_row(pick(1, 25));
        break;
      case 2:
        model_.line_end();
        break;
      case 3:
        if (pick(0, 20) == 0) model_.clear();
        break;
      default: {
        std::string item(static_cast<std::size_t>(pick(0, 90)), ' ');
        for (char& c : item) c = static_cast<char>(pick(0, 9) == 0 ? pick(0, 255) : pick('a', 'z'));
        model_.print(item);
        break;
      }
    }
    draw();
    expect_screen_shows_model();
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    AnsiRendererSize, AnsiRendererSizeTest,
    ::testing::Values(SizeCase{"Standard", {80, 25}}, SizeCase{"OneRowShort", {80, 24}},
                      SizeCase{"Larger", {132, 43}}, SizeCase{"Narrow", {40, 10}},
                      SizeCase{"OneCell", {1, 1}}),
    [](const ::testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace sniplist
