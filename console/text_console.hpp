// The program's console: the eight operations every screen uses. In display mode they paint the
// cell model and bring the terminal up to date before returning; in stream mode the printed
// bytes go to standard output with CR LF line ends and nothing is drawn.
#pragma once

#include <string>
#include <string_view>

#include "console/ansi_renderer.hpp"
#include "console/screen_model.hpp"
#include "host/terminal.hpp"

namespace sniplist {

// Where restore() leaves the terminal's cursor: at the model's output position, or where output
// written past the console (a failure report) has left it.
enum class CursorPlacement { OutputPosition, Unchanged };

class TextConsole {
 public:
  // The mode is decided here, once, from terminal.is_terminal().
  explicit TextConsole(Terminal& terminal);

  void clear_screen();
  // 0-31, else "Illegal function call".
  void set_foreground(int colour);
  // 1-25, else "Illegal function call".
  void move_to_row(int row);
  void print(std::string_view text);
  void print_line(std::string_view text);
  void print_number(float value);
  void print_number_line(float value);
  void bell();

  // The end of the run: the cursor shown again, default attributes back (SGR 0); the screen
  // keeps its content. Does nothing in stream mode, or when the display was never touched.
  void restore(CursorPlacement placement);

  bool display_mode() const { return display_; }
  const ScreenModel& screen() const { return model_; }
  int stream_column() const { return stream_column_; }

 private:
  enum class LineEnd { No, Yes };

  // One printed item, with or without a line end after it: one write to the terminal at most.
  void print_item(std::string_view item, LineEnd line_end);
  void stream_item(std::string_view item, LineEnd line_end);
  // Brings the terminal up to the model and sounds `bells` 0x07 bytes, in one write.
  void refresh(int bells);
  // After the run was suspended and continued, the next frame draws the whole picture.
  void take_resume();

  Terminal& terminal_;
  bool display_;
  bool touched_ = false;
  ScreenModel model_;
  AnsiRenderer renderer_;
  int stream_column_ = 1;
  std::string stream_buffer_;  // kept to spare an allocation per stream item
};

}  // namespace sniplist
