#include "console/text_console.hpp"

#include "console/number_text.hpp"
#include "failure/failure.hpp"
#include "failure/stop_check.hpp"
#include "host/resume_request.hpp"

namespace sniplist {
namespace {

constexpr std::string_view kBell = "\x07";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

TextConsole::TextConsole(Terminal& terminal)
    : terminal_(terminal), display_(terminal.is_terminal()) {}

void TextConsole::clear_screen() {
  check_stop_request();
  if (!display_) return;
  model_.clear();
  refresh(0);
}

void TextConsole::set_foreground(int colour) {
  check_stop_request();
  if (colour < 0 || colour > 31) throw Failure(FailureNumber::IllegalFunctionCall);
  // Only the attribute of later output changes: nothing to draw.
  model_.set_foreground(colour);
}

void TextConsole::move_to_row(int row) {
  check_stop_request();
  if (row < 1 || row > ScreenModel::kRows) throw Failure(FailureNumber::IllegalFunctionCall);
  if (!display_) return;
  model_.move_to_row(row);
  refresh(0);
}

void TextConsole::print(std::string_view text) {
  check_stop_request();
  print_item(text, LineEnd::No);
}

void TextConsole::print_line(std::string_view text) {
  check_stop_request();
  print_item(text, LineEnd::Yes);
}

void TextConsole::print_number(float value) {
  check_stop_request();
  print_item(number_text(value), LineEnd::No);
}

void TextConsole::print_number_line(float value) {
  check_stop_request();
  print_item(number_text(value), LineEnd::Yes);
}

void TextConsole::bell() {
  check_stop_request();
  terminal_.write(kBell);
}

void TextConsole::restore(CursorPlacement placement) {
  if (!display_ || !touched_) return;
  if (placement == CursorPlacement::OutputPosition) {
    take_resume();
    terminal_.write(renderer_.finish(model_, terminal_.size()));
  } else {
    // Output written past the console (a failure report) has moved the cursor; leave it there.
    terminal_.write("\x1b[?25h\x1b[0m");
  }
  model_.take_changes();
  touched_ = false;
}

void TextConsole::print_item(std::string_view item, LineEnd line_end) {
  if (display_) {
    int bells = model_.print(item);
    if (line_end == LineEnd::Yes) model_.line_end();
    refresh(bells);
  } else {
    stream_item(item, line_end);
  }
}

void TextConsole::stream_item(std::string_view item, LineEnd line_end) {
  // The fit rule against the stream column: a line end first when the item would run past
  // column 80, so redirected output breaks where the screen would have.
  const bool break_first =
      !item.empty() && stream_column_ > 1 &&
      static_cast<int>(item.size()) > ScreenModel::kColumns + 1 - stream_column_;
  stream_buffer_.clear();
  if (break_first) {
    stream_buffer_ += kLineEnd;
    stream_column_ = 1;
  }
  // Copy runs of plain bytes in one piece; only CR and LF are rewritten.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < item.size(); ++i) {
    const auto c = static_cast<unsigned char>(item[i]);
    switch (c) {
      case 0x0A:
      case 0x0D:
        stream_buffer_.append(item.substr(run_start, i - run_start));
        stream_buffer_ += kLineEnd;
        run_start = i + 1;
        stream_column_ = 1;
        break;
      case 0x0B:
      case 0x0C:
        stream_column_ = 1;
        break;
      case 0x09:
        stream_column_ = (stream_column_ + 8) / 8 * 8 + 1;
        break;
      default:
        ++stream_column_;
        break;
    }
  }
  if (run_start == 0 && !break_first && line_end == LineEnd::No) {
    // The common case: nothing to rewrite, so no copy.
    if (!item.empty()) terminal_.write(item);
    return;
  }
  stream_buffer_.append(item.substr(run_start));
  if (line_end == LineEnd::Yes) {
    stream_buffer_ += kLineEnd;
    stream_column_ = 1;
  }
  terminal_.write(stream_buffer_);
}

void TextConsole::take_resume() {
  if (g_resumed != 0) {
    g_resumed = 0;
    renderer_.forget_shown();
  }
}

void TextConsole::refresh(int bells) {
  touched_ = true;
  take_resume();
  std::string out = renderer_.frame(model_, terminal_.size());
  model_.take_changes();
  // Each 0x07 in the text rings once; the picture is already up to date when it sounds.
  out.append(static_cast<std::size_t>(bells), '\x07');
  if (!out.empty()) terminal_.write(out);
}

}  // namespace sniplist
