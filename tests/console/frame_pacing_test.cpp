// Display frames paced by the clock: at most one frame per interval, a frame owed after the last
// operation drawn by the pacer, and the terminal current before anything waits or ends.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "console/text_console.hpp"
#include "tests/support/fake_frame_clock.hpp"
#include "tests/support/fake_terminal.hpp"

namespace sniplist {
namespace {

// A terminal the pacer thread and the test may use at once.
class SharedTerminal final : public Terminal {
 public:
  bool is_terminal() const override { return true; }
  TerminalSize size() const override { return {}; }
  void write(std::string_view bytes) override {
    const std::lock_guard lock(mutex_);
    if (std::this_thread::get_id() != main_ && throws_from_helper_ > 0) {
      --throws_from_helper_;
      throw std::bad_alloc();
    }
    written_.append(bytes);
    ++writes_;
  }
  // The next `count` writes from another thread than the test's throw std::bad_alloc.
  void throw_from_helper(int count) {
    const std::lock_guard lock(mutex_);
    throws_from_helper_ = count;
  }
  int throws_left() const {
    const std::lock_guard lock(mutex_);
    return throws_from_helper_;
  }
  void write_error(std::string_view) override {}
  int write_answer(std::string_view bytes) override {
    write(bytes);
    return 0;
  }
  TerminalTraits traits() const override { return {}; }
  std::optional<std::string> encode(std::string_view utf8) const override {
    return std::string(utf8);
  }
  std::string written() const {
    const std::lock_guard lock(mutex_);
    return written_;
  }
  int writes() const {
    const std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  mutable std::mutex mutex_;
  std::string written_;
  int writes_ = 0;
  const std::thread::id main_ = std::this_thread::get_id();
  int throws_from_helper_ = 0;
};

// A row as the terminal shows it: the text, then blanks to column 80.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

std::string shown_row(const std::string& bytes, int row) {
  TerminalScreen screen;
  screen.feed(bytes);
  return screen.row_text(row);
}

// Waits for `condition`, up to a minute of real time: a loaded machine may keep the pacer from
// running for seconds.
template <typename Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 6000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class FramePacingTest : public ::testing::Test {
 protected:
  SharedTerminal terminal_;
  FakeFrameClock clock_;
  TextConsole console_{terminal_, &clock_};
};

TEST_F(FramePacingTest, OneFramePerIntervalAndTheSamePictureInTheEnd) {
  console_.clear_screen();
  const int first = terminal_.writes();
  EXPECT_EQ(first, 1);
  for (int area = 1; area <= 50; ++area) {
    console_.move_to_row(10);
    console_.print("Separator found. Processing area : ");
    console_.print_number_line(static_cast<float>(area));
  }
  EXPECT_EQ(terminal_.writes(), first) << "the clock stood still: no frame may be drawn";
  clock_.advance(TextConsole::kFrameInterval_ns);
  console_.print_line("next");
  EXPECT_EQ(terminal_.writes(), first + 1);
  EXPECT_EQ(shown_row(terminal_.written(), 10), padded("Separator found. Processing area :  50 "));

  // The same operations with a frame each give the same picture.
  FakeTerminal each(true);
  TextConsole framed(each);
  framed.clear_screen();
  for (int area = 1; area <= 50; ++area) {
    framed.move_to_row(10);
    framed.print("Separator found. Processing area : ");
    framed.print_number_line(static_cast<float>(area));
  }
  framed.print_line("next");
  framed.print("end");
  console_.print("end");
  console_.restore(CursorPlacement::OutputPosition);
  framed.restore(CursorPlacement::OutputPosition);
  TerminalScreen paced_screen;
  paced_screen.feed(terminal_.written());
  TerminalScreen framed_screen;
  framed_screen.feed(each.written());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(paced_screen.row_text(row), framed_screen.row_text(row)) << row;
  }
  EXPECT_EQ(paced_screen.cursor_row(), framed_screen.cursor_row());
  EXPECT_EQ(paced_screen.cursor_column(), framed_screen.cursor_column());
  EXPECT_TRUE(paced_screen.cursor_visible());
}

TEST_F(FramePacingTest, FrameOwedAfterTheLastOperationIsDrawnWhenItsTimeComes) {
  console_.clear_screen();
  console_.print_line("Writing AREA1.TXT");
  const int writes = terminal_.writes();
  clock_.advance(TextConsole::kFrameInterval_ns);
  ASSERT_TRUE(eventually([&] { return terminal_.writes() > writes; }));
  EXPECT_EQ(shown_row(terminal_.written(), 1), padded("Writing AREA1.TXT"));
}

// Before the failure report and the key prompt the run settles the console: what is owed is
// drawn then, and the report lands under the current picture.
TEST_F(FramePacingTest, SettleDrawsTheOwedFrameBeforeTheReport) {
  console_.clear_screen();
  console_.print("Filtering Header...");
  console_.settle();
  terminal_.write("\r\nInput past end of file\r\n");
  TerminalScreen screen;
  screen.feed(terminal_.written());
  EXPECT_EQ(screen.row_text(1), padded("Filtering Header..."));
  EXPECT_EQ(screen.row_text(2), padded("Input past end of file"));
  // Settled, the console draws nothing more by itself.
  const int writes = terminal_.writes();
  clock_.advance(TextConsole::kFrameInterval_ns);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(terminal_.writes(), writes);
  EXPECT_FALSE(clock_.held());
}

TEST_F(FramePacingTest, CtrlZDuringAThrottledFrameDrawsItBeforeTheStop) {
  std::string at_stop;
  clock_.on_suspend([&] { at_stop = terminal_.written(); });
  console_.clear_screen();
  console_.move_to_row(14);
  console_.print_line("Writing AREA7.TXT");
  ASSERT_TRUE(clock_.held()) << "a frame is owed, so Ctrl-Z must wait for it";
  clock_.press_ctrl_z();
  // Neither the clock nor the run moves: the stop comes anyway, after the owed frame.
  ASSERT_TRUE(eventually([&] { return clock_.suspensions() == 1; }));
  EXPECT_EQ(shown_row(at_stop, 14), padded("Writing AREA7.TXT"));
}

TEST_F(FramePacingTest, CtrlZWithNothingOwedStopsAtOnce) {
  console_.clear_screen();
  EXPECT_FALSE(clock_.held());
  clock_.press_ctrl_z();
  EXPECT_EQ(clock_.suspensions(), 1);
}

// A frame the pacer cannot draw (no memory for it) ends the pacer, not the process: the run
// draws each frame itself from then on, the whole picture first, and a Ctrl-Z waits no more.
TEST_F(FramePacingTest, PacerThatCannotDrawLeavesTheFramesToTheRun) {
  console_.clear_screen();
  console_.print_line("Writing AREA1.TXT");
  terminal_.throw_from_helper(1);
  clock_.advance(TextConsole::kFrameInterval_ns);
  ASSERT_TRUE(eventually([&] { return terminal_.throws_left() == 0; }));
  console_.print_line("Writing AREA2.TXT");
  EXPECT_FALSE(clock_.held());
  const std::string shown = terminal_.written();
  EXPECT_EQ(shown_row(shown, 1), padded("Writing AREA1.TXT"));
  EXPECT_EQ(shown_row(shown, 2), padded("Writing AREA2.TXT"));
  // Without the pacer nothing is owed any more: each operation is drawn as it is made.
  console_.print_line("Writing AREA3.TXT");
  EXPECT_EQ(shown_row(terminal_.written(), 3), padded("Writing AREA3.TXT"));
  clock_.press_ctrl_z();
  EXPECT_EQ(clock_.suspensions(), 1);
}

TEST_F(FramePacingTest, BellSoundsAtOnceAfterTheOwedFrame) {
  console_.clear_screen();
  console_.print_line("Not a listing");
  console_.bell();
  const std::string bytes = terminal_.written();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\x07');
  EXPECT_EQ(shown_row(bytes, 1), padded("Not a listing"));
}

// Redirected output is gathered over the same interval: the same bytes, in far fewer writes,
// all of them out before anything is written past the console.
TEST(StreamPacingTest, SameBytesInFewerWrites) {
  FakeFrameClock clock;
  FakeTerminal paced(false);
  FakeTerminal each(false);
  TextConsole paced_console(paced, &clock);
  TextConsole each_console(each);
  for (TextConsole* console : {&paced_console, &each_console}) {
    for (int area = 1; area <= 200; ++area) {
      console->move_to_row(10);
      console->print("Separator found. Processing area : ");
      console->print_number_line(static_cast<float>(area));
      console->print_line("Area title\twith a tab\r");
    }
    console->bell();
    console->print("Done!");
    console->settle();
  }
  EXPECT_EQ(paced.written(), each.written());
  EXPECT_LE(paced.write_count(), 3);
  EXPECT_GT(each.write_count(), 600);
  EXPECT_EQ(paced.written().back(), '!');
}

}  // namespace
}  // namespace sniplist
