// Test doubles for standard output. FakeTerminal: tty flag and size set by the test, every byte
// written kept in one string, standard error in another; the program's helper thread (the frame
// pacer) and the test may use it at once. TerminalScreen: what a terminal would show after those
// bytes.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal.hpp"

namespace sniplist {

class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(bool is_terminal = true, TerminalSize size = {});
  // A copy of what the other holds now (a test makes one set up as it likes).
  FakeTerminal(const FakeTerminal& other);
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  bool is_terminal() const override;
  TerminalSize size() const override;
  void write(std::string_view bytes) override;
  void write_error(std::string_view line) override;
  // Like write, or refused whole with the error number set by set_answer_error.
  int write_answer(std::string_view bytes) override;
  bool in_foreground() const override;
  // Counts the waits, and brings the run to the foreground as `fg` would.
  void wait_for_foreground() override;
  TerminalTraits traits() const override;
  // UTF-8 as it is; a terminal set to Latin-1 (traits().utf8 false) takes code points up to
  // U+00FF as single bytes, as a Latin-1 locale's iconv would, and nothing else.
  std::optional<std::string> encode(std::string_view utf8) const override;

  void set_terminal(bool is_terminal);
  void set_size(TerminalSize size);
  void set_traits(TerminalTraits traits);
  void set_answer_error(int error);
  void set_foreground(bool foreground);
  int foreground_waits() const;

  // Everything written so far, in order.
  std::string written() const;
  // Returns what was written since the last call and forgets it.
  std::string take_written();
  // How many write calls were made, empty ones included.
  int write_count() const;
  // Everything written to standard error.
  std::string errors() const;

 private:
  mutable std::mutex mutex_;  // guards everything below
  bool is_terminal_;
  TerminalSize size_;
  std::string written_;
  int write_count_ = 0;
  std::string errors_;
  TerminalTraits traits_;
  int answer_error_ = 0;
  bool foreground_ = true;
  int foreground_waits_ = 0;
};

// A small terminal: UTF-8 text with deferred wrap at the last column, CR, LF (scrolling at the
// bottom), BEL, and the sequences CUP, ED 2, SGR (0, 5, 25, 30-37, 39, 40-47, 49, 90-97) and
// cursor show/hide. Anything else, and a cursor position outside the screen, is kept as a fault.
class TerminalScreen {
 public:
  struct ShownCell {
    std::string glyph = " ";
    int foreground = 39;  // the SGR number it was drawn with; 39 is the terminal's default
    int background = 49;
    bool blink = false;
  };

  explicit TerminalScreen(TerminalSize size = {});

  void feed(std::string_view bytes);

  // Row 1-size.rows, column 1-size.columns.
  const ShownCell& cell(int row, int column) const;
  // The glyphs of one row, joined.
  std::string row_text(int row) const;
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int bells() const { return bells_; }
  int scrolls() const { return scrolls_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  enum class State { Text, Escape, Sequence };

  void text(std::string glyph);
  void line_feed();
  void sequence(char final_byte);
  void select_graphic_rendition();
  ShownCell& at(int row, int column);

  TerminalSize size_;
  std::vector<ShownCell> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool wrap_pending_ = false;
  bool cursor_visible_ = true;
  ShownCell pen_;
  int bells_ = 0;
  int scrolls_ = 0;
  std::vector<std::string> faults_;

  State state_ = State::Text;
  std::string parameters_;
  std::string pending_utf8_;
  int utf8_missing_ = 0;
};

}  // namespace sniplist
