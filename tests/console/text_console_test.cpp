/*
 * Checks TextConsole in its two modes, chosen by the flag given to FakeTerminal: true for a
 * display, false for a plain stream. In the display tests bytes go from the console into
 * terminal_, are taken out by shown() and fed to screen_, and the resulting picture is compared
 * with the console's own ScreenModel. The stream tests compare the written bytes and
 * stream_column() directly. The globals g_resumed and g_stop_signal are shared by the whole
 * program, so a test that sets one has to see it back at 0 before the next test starts.
 */
#include "console/text_console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>

#include "console/ansi_renderer.hpp"
#include "failure/failure.hpp"
#include "host/resume_request.hpp"
#include "host/stop_request.hpp"
#include "tests/support/fake_terminal.hpp"

namespace sniplist {
namespace {

std::string row_glyphs(const ScreenModel& model, int row) {
  std::string out;
  for (int column = 1; column <= ScreenModel::kColumns; ++column) {
    out += cp437_glyph(model.cell(row, column).character);
  }
  return out;
}

// A console on a terminal, and what that terminal shows.
class DisplayConsoleTest : public ::testing::Test {
 protected:
  // Feeds what the last operation wrote to the screen; returns it.
  std::string shown() {
    std::string bytes = terminal_.take_written();
    screen_.feed(bytes);
    return bytes;
  }

  // Feeds the screen whatever is still pending, then compares it with the model. The ASSERT ends
  // this helper at the first wrong row but not the test that called it, so the caller's later
  // steps still run.
  void expect_picture_is_live() {
    shown();
    for (int row = 1; row <= ScreenModel::kRows; ++row) {
      ASSERT_EQ(screen_.row_text(row), row_glyphs(console_.screen(), row)) << row;
    }
    EXPECT_EQ(screen_.cursor_row(), console_.screen().row());
    // The model's column can stand past the last cell once a row is full, while the terminal's
    // cursor stays on column 80, so 81 in the model is compared as 80.
    EXPECT_EQ(screen_.cursor_column(), std::min(console_.screen().column(), 80));
    EXPECT_FALSE(screen_.cursor_visible());
    EXPECT_EQ(screen_.faults(), std::vector<std::string>{});
  }

  // terminal_ has to be declared before console_, which is built on it; members are built in the
  // order of their declaration.
  FakeTerminal terminal_{true};
  TextConsole console_{terminal_};
  TerminalScreen screen_;
};

TEST_F(DisplayConsoleTest, EveryOperationLeavesTerminalUpToDateInOneWrite) {
  ASSERT_TRUE(console_.display_mode());
  // The steps share one console, so their order matters. The number line leaves the output at row
  // 11, column 1; the 100 letters then fill row 11 and put 20 on row 12, and 20 line ends from
  // there go past row 25, which forces the scroll.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"clear", [&] { console_.clear_screen(); }},
      {"colour", [&] { console_.set_foreground(12); }},
      {"print", [&] { console_.print("Filtering Header..."); }},
      {"print line", [&] { console_.print_line(" Done!"); }},
      {"move", [&] { console_.move_to_row(10); }},
      {"number", [&] { console_.print_number(1); }},
      {"number line", [&] { console_.print_number_line(12345678); }},
      {"wrapping text", [&] { console_.print(std::string(100, 'w')); }},
      {"scrolling text", [&] { console_.print(std::string(20, '\n') + "end"); }},
      {"bell", [&] { console_.bell(); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    const int writes_before = terminal_.write_count();
    step();
    EXPECT_LE(terminal_.write_count() - writes_before, 1);
    expect_picture_is_live();
  }
}

TEST_F(DisplayConsoleTest, ColourChangeAloneWritesNothing) {
  console_.clear_screen();
  shown();
  const int writes = terminal_.write_count();
  console_.set_foreground(14);
  EXPECT_EQ(terminal_.write_count(), writes);
}

// A number is printed with a blank on each side, so 1 fills columns 1 to 3 and leaves the output
// at column 4.
TEST_F(DisplayConsoleTest, NumberOneTakesThreeCells) {
  console_.clear_screen();
  console_.print_number(1);
  EXPECT_EQ(row_glyphs(console_.screen(), 1).substr(0, 4), " 1  ");
  EXPECT_EQ(console_.screen().column(), 4);
}

TEST_F(DisplayConsoleTest, BellWritesOneByteAndTouchesNothing) {
  console_.bell();
  EXPECT_EQ(terminal_.take_written(), "\x07");
  // An untouched display is not restored: the bell did not hide the cursor.
  console_.restore(CursorPlacement::OutputPosition);
  EXPECT_EQ(terminal_.written(), "");

  console_.clear_screen();
  shown();
  console_.bell();
  EXPECT_EQ(terminal_.take_written(), "\x07");
}

TEST_F(DisplayConsoleTest, BellInsideTextRingsOnce) {
  console_.clear_screen();
  shown();
  // The literal is split because a hex escape takes in the hex digits that follow it: written
  // together, \x07b would be one escape and not a bell and a letter b.
  console_.print(
      "a\x07"
      "b");
  const std::string bytes = shown();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x07'), 1);
  EXPECT_EQ(screen_.bells(), 1);
  EXPECT_EQ(row_glyphs(console_.screen(), 1).substr(0, 3), "ab ");
}

TEST_F(DisplayConsoleTest, RestoreAtOutputPositionShowsCursorThere) {
  console_.clear_screen();
  console_.set_foreground(12);
  console_.print_line("last line");
  shown();
  console_.restore(CursorPlacement::OutputPosition);
  const std::string bytes = shown();
  EXPECT_TRUE(bytes.ends_with("\x1b[?25h\x1b[0m")) << bytes;
  EXPECT_TRUE(screen_.cursor_visible());
  EXPECT_EQ(screen_.cursor_row(), 2);
  EXPECT_EQ(screen_.cursor_column(), 1);
  // Given back once; a second restore has nothing to do.
  console_.restore(CursorPlacement::OutputPosition);
  EXPECT_EQ(terminal_.written(), "");
}

TEST_F(DisplayConsoleTest, RestoreUnchangedLeavesCursorWhereReportPutIt) {
  console_.clear_screen();
  console_.print("Filtering Header...");
  shown();
  // Written straight to the terminal, past the console, so the model knows nothing of these lines.
  // Moving the cursor to the model's output position would put it back above them; Unchanged sends
  // only cursor-on and the attribute reset.
  terminal_.write("\r\nInput past end of file\r\n");
  shown();
  console_.restore(CursorPlacement::Unchanged);
  EXPECT_EQ(terminal_.take_written(), "\x1b[?25h\x1b[0m");
}

TEST_F(DisplayConsoleTest, ResizeRedrawsAtNextOperation) {
  console_.clear_screen();
  console_.print("before");
  shown();
  terminal_.set_size({80, 24});
  // A blank screen of the new size replaces the old one, so the text on row 1 can come only from a
  // full redraw and not from what was drawn earlier. A row move alone is enough to cause it.
  screen_ = TerminalScreen({80, 24});
  console_.move_to_row(3);
  shown();
  EXPECT_EQ(screen_.row_text(1).substr(0, 6), "before");
  EXPECT_EQ(screen_.cursor_row(), 3);
}

// Continued after a suspension, the terminal may show anything the shell printed meanwhile, and
// the cursor: the next operation hides it and draws the whole picture on a cleared terminal.
TEST_F(DisplayConsoleTest, ResumeRedrawsEverythingAtNextOperation) {
  console_.clear_screen();
  console_.print("before the suspension");
  console_.move_to_row(10);
  console_.print("progress");
  shown();
  screen_.feed("\x1b[?25h\r\n[1]+  Stopped\r\n$ fg\r\n");  // what the shell printed
  // The flag is set by hand in place of a real signal. The next operation has to clear it, or each
  // later one would take the run for newly resumed and draw everything again.
  g_resumed = 1;
  console_.print(" goes on");
  expect_picture_is_live();
  EXPECT_EQ(g_resumed.load(), 0);
}

// Continued in the background (bg), the run leaves the terminal to the shell: nothing is drawn,
// no bell sounds, and its end gives nothing back; in the foreground again the next operation
// draws the whole picture over whatever the shell printed.
TEST_F(DisplayConsoleTest, BackgroundDrawsNothingUntilTheForeground) {
  console_.clear_screen();
  console_.print("before bg");
  shown();
  terminal_.set_foreground(false);
  console_.move_to_row(10);
  console_.print("in the background");
  console_.bell();
  console_.settle();
  EXPECT_EQ(terminal_.take_written(), "");
  screen_.feed("\r\n[1]+ sniplist FILES.LST &\r\n$ ls\r\n");  // what the shell printed
  terminal_.set_foreground(true);
  console_.print(" and back");
  expect_picture_is_live();
  // The model went on taking text while nothing was drawn, which is why the redraw holds both the
  // words printed in the background and those printed after it.
  EXPECT_NE(screen_.row_text(10).find("in the background and back"), std::string::npos);
  EXPECT_EQ(screen_.row_text(1).substr(0, 9), "before bg");

  terminal_.set_foreground(false);
  console_.print(" again");
  console_.restore(CursorPlacement::OutputPosition);
  EXPECT_EQ(terminal_.take_written(), "");
}

// A stop request that came while the run was suspended (kill %1 after Ctrl-Z sends SIGTERM,
// then SIGCONT) ends it without drawing the picture again over the shell's prompt.
TEST_F(DisplayConsoleTest, StopRequestedWhileSuspendedDrawsNothingMore) {
  console_.clear_screen();
  console_.print("before the suspension");
  shown();
  g_resumed = 1;
  // With a stop pending, restore() has to return normally, unlike the drawing operations, which
  // throw StopRequested.
  g_stop_signal = SIGTERM;
  console_.restore(CursorPlacement::OutputPosition);
  // This fixture does not reset the globals, so the test does it itself; a leftover SIGTERM would
  // make the next console operation throw.
  g_stop_signal = 0;
  g_resumed = 0;
  EXPECT_EQ(terminal_.take_written(), "");
}

// The splitter rewrites its progress rows once per area, for thousands of areas: each update
// must cost a handful of bytes, not a redraw.
TEST_F(DisplayConsoleTest, ProgressUpdatesStaySmall) {
  console_.clear_screen();
  console_.print_line("banner");
  shown();
  for (int area = 1; area <= 300; ++area) {
    SCOPED_TRACE(area);
    console_.move_to_row(10);
    EXPECT_LE(shown().size(), 10u);
    console_.set_foreground(11);
    console_.print_number(static_cast<float>(area));
    // The colour change writes nothing until the number follows, so its bytes count towards these
    // 30.
    EXPECT_LE(shown().size(), 30u);
  }
}

struct RangeCase {
  const char* name;
  std::function<void(TextConsole&)> call;
  bool refused;
};
// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class ConsoleRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ConsoleRangeTest, OutOfRangeIsIllegalFunctionCall) {
  // The limits hold on a stream too, although a colour or row writes nothing there, so a bad value
  // is refused in both modes.
  for (const bool display : {true, false}) {
    SCOPED_TRACE(display ? "display" : "stream");
    FakeTerminal terminal(display);
    TextConsole console(terminal);
    if (GetParam().refused) {
      try {
        GetParam().call(console);
        ADD_FAILURE() << "not refused";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), FailureNumber::IllegalFunctionCall);
      }
      EXPECT_EQ(terminal.written(), "");
    } else {
      EXPECT_NO_THROW(GetParam().call(console));
    }
  }
}

// The cases stand on both sides of each limit: colours 0 to 31 and rows 1 to 25 are accepted, and
// the next value beyond either end is refused.
INSTANTIATE_TEST_SUITE_P(
    ConsoleRange, ConsoleRangeTest,
    ::testing::Values(RangeCase{"ColourBelow0", [](TextConsole& c) { c.set_foreground(-1); }, true},
                      RangeCase{"Colour0", [](TextConsole& c) { c.set_foreground(0); }, false},
                      RangeCase{"Colour31", [](TextConsole& c) { c.set_foreground(31); }, false},
                      RangeCase{"Colour32", [](TextConsole& c) { c.set_foreground(32); }, true},
                      RangeCase{"Row0", [](TextConsole& c) { c.move_to_row(0); }, true},
                      RangeCase{"Row1", [](TextConsole& c) { c.move_to_row(1); }, false},
                      RangeCase{"Row25", [](TextConsole& c) { c.move_to_row(25); }, false},
                      RangeCase{"Row26", [](TextConsole& c) { c.move_to_row(26); }, true}),
    [](const ::testing::TestParamInfo<RangeCase>& param) { return std::string(param.param.name); });

class StopRequestTest : public ::testing::Test {
 protected:
  // Clears the flag even when a test is left early by an unexpected exception, so that a pending
  // stop does not reach the tests that follow.
  ~StopRequestTest() override { g_stop_signal = 0; }
};

// A pending SIGTERM stops the run at the next screen step, before that step shows anything.
TEST_F(StopRequestTest, EveryOperationStopsBeforeActing) {
  const std::pair<const char*, std::function<void(TextConsole&)>> operations[] = {
      {"clear", [](TextConsole& c) { c.clear_screen(); }},
      {"colour", [](TextConsole& c) { c.set_foreground(12); }},
      {"move", [](TextConsole& c) { c.move_to_row(5); }},
      {"print", [](TextConsole& c) { c.print("x"); }},
      {"print line", [](TextConsole& c) { c.print_line("x"); }},
      {"number", [](TextConsole& c) { c.print_number(1); }},
      {"number line", [](TextConsole& c) { c.print_number_line(1); }},
      {"bell", [](TextConsole& c) { c.bell(); }},
  };
  for (const bool display : {true, false}) {
    for (const auto& [name, operation] : operations) {
      SCOPED_TRACE(name);
      FakeTerminal terminal(display);
      TextConsole console(terminal);
      g_stop_signal = SIGTERM;
      try {
        operation(console);
        ADD_FAILURE() << "did not stop";
      } catch (const StopRequested& stop) {
        EXPECT_EQ(stop.signal_number(), SIGTERM);
      }
      g_stop_signal = 0;
      EXPECT_EQ(terminal.written(), "");
      // Attribute 7 and a blank first cell are what a new console holds, so a stopped colour
      // change or print must have left the model alone as well as the output.
      EXPECT_EQ(console.screen().attribute(), 7);
      EXPECT_EQ(console.screen().cell(1, 1).character, ' ');
    }
  }
}

class StreamConsoleTest : public ::testing::Test {
 protected:
  FakeTerminal terminal_{false};
  TextConsole console_{terminal_};
};

TEST_F(StreamConsoleTest, PrintedBytesOnlyReachStandardOutput) {
  ASSERT_FALSE(console_.display_mode());
  console_.clear_screen();
  console_.set_foreground(14);
  console_.move_to_row(8);
  EXPECT_EQ(terminal_.write_count(), 0);
  console_.print("Done!");
  console_.print_line("");
  console_.print_number_line(3);
  console_.bell();
  console_.restore(CursorPlacement::OutputPosition);
  EXPECT_EQ(terminal_.written(), "Done!\r\n 3 \r\n\x07");
  // The four writes are the text, the line end of the empty print_line, the number line and the
  // bell; clearing, colour, row and restore add none.
  EXPECT_EQ(terminal_.write_count(), 4);
}

// StreamCase holds string views, so this text has to live as long as the cases that refer to it.
const std::string kLongText(92, 'x');

struct StreamCase {
  const char* name;
  std::string_view text;
  bool end_line;
  std::string_view bytes;
  int column;
};
// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class StreamBytesTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamBytesTest, BytesAndColumn) {
  const StreamCase& c = GetParam();
  FakeTerminal terminal(false);
  TextConsole console(terminal);
  if (c.end_line) {
    console.print_line(c.text);
  } else {
    console.print(c.text);
  }
  EXPECT_EQ(terminal.written(), c.bytes);
  EXPECT_EQ(console.stream_column(), c.column);
}

// Each CR or LF becomes a CR LF of its own, so the pair gives two line ends. Vertical tab and form
// feed pass unchanged, yet set the column back to 1. The six bytes of OtherBytesUntouched count
// one column each, bell included, which gives 7.
INSTANTIATE_TEST_SUITE_P(
    StreamBytes, StreamBytesTest,
    ::testing::Values(StreamCase{"LineEnd", "Done!", true, "Done!\r\n", 1},
                      StreamCase{"EmptyPrintsNothing", "", false, "", 1},
                      StreamCase{"EmptyLineIsLineEnd", "", true, "\r\n", 1},
                      StreamCase{"CarriageReturnBecomesCrLf", "a\rb", false, "a\r\nb", 2},
                      StreamCase{"LineFeedBecomesCrLf", "a\nb", false, "a\r\nb", 2},
                      StreamCase{"CrLfBecomesTwo", "a\r\nb", false, "a\r\n\r\nb", 2},
                      StreamCase{"TabAtColumn1", "\t", false, "\t", 9},
                      StreamCase{"TabAtColumn8", "1234567\t", false, "1234567\t", 17},
                      StreamCase{"TabAtStop", "12345678\t", false, "12345678\t", 17},
                      StreamCase{"OtherBytesUntouched", "\xc4\x01\x07\x1b\x7f\xff", false,
                                 "\xc4\x01\x07\x1b\x7f\xff", 7},
                      StreamCase{"VerticalTabResetsColumn", "ab\x0b", false, "ab\x0b", 1},
                      StreamCase{"FormFeedResetsColumn",
                                 "ab\x0c"
                                 "c",
                                 false,
                                 "ab\x0c"
                                 "c",
                                 2},
                      StreamCase{"NoWrapAtColumn80", kLongText, false, kLongText, 93}),
    [](const ::testing::TestParamInfo<StreamCase>& param) {
      return std::string(param.param.name);
    });

// A control byte is found wherever it stands in an item, in the words scanned whole as in the
// bytes after them; the bytes next to the controls' range, and those with the high bit set, move
// the column by one.
TEST(StreamColumnTest, ControlAnywhereInAnItem) {
  for (const int byte : {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x89, 0x8D}) {
    for (std::size_t at = 0; at < 20; ++at) {
      std::string item(20, 'x');
      item[at] = static_cast<char>(byte);
      int column = 1;
      for (const char c : item) {
        switch (static_cast<unsigned char>(c)) {
          case 0x09:
            // The division drops the remainder. Column 1 gives 9 / 8 = 1 and so column 9, but
            // column 8 gives 16 / 8 = 2 and so column 17: a tab in the eighth column skips the
            // stop at 9. Column 9 goes to 17 as well.
            column = (column + 8) / 8 * 8 + 1;
            break;
          case 0x0A:
          case 0x0B:
          case 0x0C:
          case 0x0D:
            column = 1;
            break;
          default:
            ++column;
            break;
        }
      }
      FakeTerminal terminal(false);
      TextConsole console(terminal);
      console.print(item);
      EXPECT_EQ(console.stream_column(), column) << "byte " << byte << " at " << at;
    }
  }
}

struct StreamFitCase {
  const char* name;
  int before;  // bytes printed first, as one item
  int length;
  bool breaks;
};
// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const StreamFitCase& c, std::ostream* out) { *out << c.name; }

class StreamFitTest : public ::testing::TestWithParam<StreamFitCase> {};

// Redirected output breaks its lines where the screen would have.
TEST_P(StreamFitTest, LineEndBeforeItemThatDoesNotFit) {
  const StreamFitCase& c = GetParam();
  FakeTerminal terminal(false);
  TextConsole console(terminal);
  const std::string first(static_cast<std::size_t>(c.before), 'a');
  const std::string item(static_cast<std::size_t>(c.length), 'b');
  console.print(first);
  console.print(item);
  EXPECT_EQ(terminal.written(), first + (c.breaks ? "\r\n" : "") + item);
  // After a break only the second item counts: 10 bytes leave column 11. Without one both count:
  // 74 and 6 bytes leave column 81.
  EXPECT_EQ(console.stream_column(), c.breaks ? c.length + 1 : c.before + c.length + 1);
}

// From column 75, ten bytes would reach column 84 and are moved to a new line, while six end
// exactly in column 80 and stay. At column 81 even one byte breaks. An item that starts in column
// 1 is not broken, however long, since a line end would gain nothing, and an empty item writes
// nothing even past column 80.
INSTANTIATE_TEST_SUITE_P(StreamFit, StreamFitTest,
                         ::testing::Values(StreamFitCase{"TenAtColumn75", 74, 10, true},
                                           StreamFitCase{"SixAtColumn75", 74, 6, false},
                                           StreamFitCase{"OneAtColumn81", 80, 1, true},
                                           StreamFitCase{"LongFromColumn1", 0, 120, false},
                                           StreamFitCase{"EmptyPastColumn80", 90, 0, false}),
                         [](const ::testing::TestParamInfo<StreamFitCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace sniplist
