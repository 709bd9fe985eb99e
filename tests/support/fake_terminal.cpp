/*
 * Stands in for a terminal on both sides: one class collects output in strings and answers
 * questions from preset values, the other interprets such output into a grid of cells. In
 * FakeTerminal a single mutex guards the state, and each accessor locks it for itself, so no
 * method may call another while holding it. In TerminalScreen, feed sorts bytes into text, control
 * bytes and escape sequences, and the helpers then move the cursor, change the pen or fill cells.
 * Input it does not accept is added to a list of faults and parsing goes on.
 */
#include "tests/support/fake_terminal.hpp"

#include <algorithm>
#include <utility>

namespace sniplist {

FakeTerminal::FakeTerminal(bool is_terminal, TerminalSize size)
    : is_terminal_(is_terminal), size_(size) {}

// Only the source is locked, since no other thread can see the new object yet. The mutex itself
// cannot be copied, so the fields are assigned one by one under the lock, which gives a consistent
// snapshot. A field added to the class must be added here too, or the copy silently keeps its
// default.
FakeTerminal::FakeTerminal(const FakeTerminal& other) : Terminal() {
  const std::lock_guard lock(other.mutex_);
  is_terminal_ = other.is_terminal_;
  size_ = other.size_;
  written_ = other.written_;
  write_count_ = other.write_count_;
  errors_ = other.errors_;
  traits_ = other.traits_;
  answer_error_ = other.answer_error_;
  foreground_ = other.foreground_;
  foreground_waits_ = other.foreground_waits_;
}

bool FakeTerminal::is_terminal() const {
  const std::lock_guard lock(mutex_);
  return is_terminal_;
}

TerminalSize FakeTerminal::size() const {
  const std::lock_guard lock(mutex_);
  return size_;
}

void FakeTerminal::write(std::string_view bytes) {
  const std::lock_guard lock(mutex_);
  written_.append(bytes);
  ++write_count_;
}

void FakeTerminal::write_error(std::string_view line) {
  const std::lock_guard lock(mutex_);
  errors_.append(line);
}

int FakeTerminal::write_answer(std::string_view bytes) {
  const std::lock_guard lock(mutex_);
  // A refusal comes before the append, so neither the text nor the write count changes. The error
  // stays set until set_answer_error(0).
  if (answer_error_ != 0) return answer_error_;
  written_.append(bytes);
  ++write_count_;
  return 0;
}

bool FakeTerminal::in_foreground() const {
  const std::lock_guard lock(mutex_);
  return foreground_;
}

void FakeTerminal::wait_for_foreground() {
  const std::lock_guard lock(mutex_);
  // Returns at once instead of blocking; the flag it sets makes the next in_foreground() true.
  ++foreground_waits_;
  foreground_ = true;
}

TerminalTraits FakeTerminal::traits() const {
  const std::lock_guard lock(mutex_);
  return traits_;
}

void FakeTerminal::set_terminal(bool is_terminal) {
  const std::lock_guard lock(mutex_);
  is_terminal_ = is_terminal;
}

void FakeTerminal::set_size(TerminalSize size) {
  const std::lock_guard lock(mutex_);
  size_ = size;
}

void FakeTerminal::set_traits(TerminalTraits traits) {
  const std::lock_guard lock(mutex_);
  traits_ = traits;
}

void FakeTerminal::set_answer_error(int error) {
  const std::lock_guard lock(mutex_);
  answer_error_ = error;
}

void FakeTerminal::set_foreground(bool foreground) {
  const std::lock_guard lock(mutex_);
  foreground_ = foreground;
}

int FakeTerminal::foreground_waits() const {
  const std::lock_guard lock(mutex_);
  return foreground_waits_;
}

std::string FakeTerminal::written() const {
  const std::lock_guard lock(mutex_);
  return written_;
}

std::string FakeTerminal::take_written() {
  const std::lock_guard lock(mutex_);
  // The write count is left alone, so it keeps counting across takes.
  return std::exchange(written_, {});
}

int FakeTerminal::write_count() const {
  const std::lock_guard lock(mutex_);
  return write_count_;
}

std::string FakeTerminal::errors() const {
  const std::lock_guard lock(mutex_);
  return errors_;
}

std::optional<std::string> FakeTerminal::encode(std::string_view utf8) const {
  // traits() takes and releases the lock itself; holding the mutex here would lock it twice, which
  // std::mutex does not allow.
  if (traits().utf8) return std::string(utf8);
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
    } else if ((lead & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      // Joins the low five bits of the lead byte with the low six of the next. C3 A9 gives 0xC0 |
      // 0x29 = 0xE9, one byte; C4 80 gives 0x100, which does not fit, so the whole text is
      // refused.
      const unsigned code = ((lead & 0x1FU) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3FU);
      if (code > 0xFF) return std::nullopt;
      out += static_cast<char>(code);
    } else {
      return std::nullopt;  // three bytes and more: above U+07FF, never Latin-1
    }
  }
  return out;
}

TerminalScreen::TerminalScreen(TerminalSize size)
    : size_(size),
      cells_(static_cast<std::size_t>(size.rows) * static_cast<std::size_t>(size.columns)) {}

// Cells lie row by row while positions count from 1: on an 80-column screen, row 2 column 3 is
// index 80 + 2 = 82. The range is not checked, so callers must stay inside the screen.
const TerminalScreen::ShownCell& TerminalScreen::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(size_.columns) +
                static_cast<std::size_t>(column - 1)];
}

TerminalScreen::ShownCell& TerminalScreen::at(int row, int column) {
  return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(size_.columns) +
                static_cast<std::size_t>(column - 1)];
}

std::string TerminalScreen::row_text(int row) const {
  std::string out;
  for (int column = 1; column <= size_.columns; ++column) out += cell(row, column).glyph;
  return out;
}

// Parser state lives in members, so an escape sequence or a UTF-8 character may be split between
// two calls.
void TerminalScreen::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    switch (state_) {
      case State::Escape:
        if (c == '[') {
          state_ = State::Sequence;
          parameters_.clear();
        } else {
          faults_.push_back("ESC followed by " + std::to_string(c));
          state_ = State::Text;
        }
        continue;
      case State::Sequence:
        if ((c >= '0' && c <= '9') || c == ';' || c == '?') {
          parameters_ += byte;
        } else {
          // The first byte that is not a digit, semicolon or question mark ends the sequence and
          // selects its action.
          sequence(byte);
          state_ = State::Text;
        }
        continue;
      case State::Text:
        break;
    }
    if (utf8_missing_ > 0) {
      if ((c & 0xC0) == 0x80) {
        pending_utf8_ += byte;
        if (--utf8_missing_ == 0) text(std::exchange(pending_utf8_, {}));
        continue;
      }
      // The byte that broke the character is not dropped: after the reset it falls through and is
      // handled below as a fresh one, so an ESC here still starts a sequence.
      faults_.push_back("broken UTF-8 sequence");
      utf8_missing_ = 0;
      pending_utf8_.clear();
    }
    if (c == 0x1B) {
      state_ = State::Escape;
    } else if (c == 0x07) {
      ++bells_;
    } else if (c == 0x0D) {
      cursor_column_ = 1;
      wrap_pending_ = false;
    } else if (c == 0x0A) {
      line_feed();
    } else if (c < 0x20 || c == 0x7F) {
      faults_.push_back("control byte " + std::to_string(c));
    } else if (c < 0x80) {
      text(std::string(1, byte));
    } else if ((c & 0xE0) == 0xC0) {
      pending_utf8_.assign(1, byte);
      utf8_missing_ = 1;
    } else if ((c & 0xF0) == 0xE0) {
      pending_utf8_.assign(1, byte);
      utf8_missing_ = 2;
    } else if ((c & 0xF8) == 0xF0) {
      pending_utf8_.assign(1, byte);
      utf8_missing_ = 3;
    } else {
      faults_.push_back("stray byte " + std::to_string(c));
    }
  }
}

void TerminalScreen::text(std::string glyph) {
  // A glyph in the last column leaves the cursor there, and only the next glyph moves to a new
  // line. A full bottom row therefore does not scroll until more text comes.
  if (wrap_pending_) {
    wrap_pending_ = false;
    cursor_column_ = 1;
    line_feed();
  }
  ShownCell& target = at(cursor_row_, cursor_column_);
  // The pen brings colours and blink but also its own blank glyph, so the real glyph must be set
  // after this copy.
  target = pen_;
  target.glyph = std::move(glyph);
  if (cursor_column_ == size_.columns) {
    wrap_pending_ = true;
  } else {
    ++cursor_column_;
  }
}

// Moves down without touching the column; a return to column 1 needs a CR or the wrap in text().
void TerminalScreen::line_feed() {
  wrap_pending_ = false;
  if (cursor_row_ < size_.rows) {
    ++cursor_row_;
    return;
  }
  ++scrolls_;
  // Rotating by one row brings the top row to the end, where it is blanked with default colours,
  // not the pen's.
  std::rotate(cells_.begin(), cells_.begin() + size_.columns, cells_.end());
  std::fill(cells_.end() - size_.columns, cells_.end(), ShownCell{});
}

void TerminalScreen::sequence(char final_byte) {
  if (parameters_ == "?25" && (final_byte == 'l' || final_byte == 'h')) {
    cursor_visible_ = final_byte == 'h';
    return;
  }
  if (final_byte == 'm') {
    select_graphic_rendition();
    return;
  }
  if (final_byte == 'J' && parameters_ == "2") {
    // Clears the cells only; cursor and pen stay as they were.
    std::fill(cells_.begin(), cells_.end(), ShownCell{});
    return;
  }
  // Missing numbers count as 1: "5" means row 5 column 1, and ";7" means row 1 column 7.
  if (final_byte == 'H') {
    int row = 1;
    int column = 1;
    const std::size_t semicolon = parameters_.find(';');
    if (!parameters_.empty()) {
      const std::string row_text = parameters_.substr(0, semicolon);
      if (!row_text.empty()) row = std::stoi(row_text);
      if (semicolon != std::string::npos && semicolon + 1 < parameters_.size()) {
        column = std::stoi(parameters_.substr(semicolon + 1));
      }
    }
    if (row < 1 || row > size_.rows || column < 1 || column > size_.columns) {
      faults_.push_back("cursor position " + parameters_ + " outside the screen");
    }
    // Clamping after the fault keeps the cursor valid for at(), which does no checking.
    cursor_row_ = std::clamp(row, 1, size_.rows);
    cursor_column_ = std::clamp(column, 1, size_.columns);
    wrap_pending_ = false;
    return;
  }
  faults_.push_back("unknown sequence CSI " + parameters_ + final_byte);
}

void TerminalScreen::select_graphic_rendition() {
  std::size_t start = 0;
  // The comparison is <= so that an empty list still runs once and resets the pen, as a lone 0
  // does. For "5;31" the passes start at 0 and 2, setting blink and then foreground 31; start is
  // then 5, past the size of 4, and the loop ends.
  while (start <= parameters_.size()) {
    std::size_t end = parameters_.find(';', start);
    if (end == std::string::npos) end = parameters_.size();
    const std::string number = parameters_.substr(start, end - start);
    const int n = number.empty() ? 0 : std::stoi(number);
    if (n == 0) {
      pen_ = ShownCell{};
    } else if (n == 5) {
      pen_.blink = true;
    } else if (n == 25) {
      pen_.blink = false;
    } else if ((n >= 30 && n <= 37) || n == 39 || (n >= 90 && n <= 97)) {
      pen_.foreground = n;
    } else if ((n >= 40 && n <= 47) || n == 49) {
      pen_.background = n;
    } else {
      faults_.push_back("unknown SGR " + number);
    }
    start = end + 1;
  }
}

}  // namespace sniplist
