// Shows the cell model on an ECMA-48 terminal: CP437 glyphs as UTF-8, SGR colours, cursor
// positioning. Draws only what changed since the last frame, and only inside the terminal.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/glyph_set.hpp"
#include "console/screen_model.hpp"
#include "host/terminal.hpp"

namespace sniplist {

// The UTF-8 text of the CP437 glyph for each byte value (0x00 and 0x20 are a blank).
std::string_view cp437_glyph(unsigned char byte);

class AnsiRenderer {
 public:
  // The terminal given back as the shell expects it: the cursor shown again, SGR 0. (The
  // Ctrl-Z handler writes the same bytes from a copy of its own, safe in a signal handler.)
  static constexpr std::string_view kGiveBack = "\x1b[?25h\x1b[0m";

  // Colours and UTF-8 glyphs.
  AnsiRenderer() = default;
  // As the terminal's environment asks: no colour sequences under NO_COLOR (cursor moves, hide
  // and show and the final SGR 0 stay), and the glyphs in the terminal's character set.
  explicit AnsiRenderer(const Terminal& terminal)
      : glyphs_(terminal), colour_(terminal.traits().colour) {}

  // The escape sequences that bring the terminal from the last frame to `model`, for a
  // terminal of `size`; empty when nothing visible changed. Hides the cursor on the first frame.
  std::string frame(const ScreenModel& model, TerminalSize size);
  // The end of the run: the cursor at the model's output position, shown, SGR 0. On a terminal
  // too short for that row, the picture scrolls up until the row is the terminal's last.
  std::string finish(const ScreenModel& model, TerminalSize size);
  // Forgets what the terminal shows: the next frame clears it and draws everything, as the
  // first one did (after a suspension, when the shell has printed over the picture).
  void forget_shown() {
    drawn_once_ = false;
    cursor_hidden_ = false;
  }

 private:
  // An SGR sequence from the attribute last sent to `attribute`, naming only what differs.
  void append_attribute(std::string& out, unsigned char attribute);
  // One cell's glyph, after its attribute when that differs from the last one sent.
  void append_cell(std::string& out, const Cell& cell);

  GlyphSet glyphs_;
  bool colour_ = true;
  // What the terminal shows, as far as we drew it.
  std::array<Cell, ScreenModel::kRows * ScreenModel::kColumns> shown_{};
  bool drawn_once_ = false;
  bool cursor_hidden_ = false;
  TerminalSize last_size_{0, 0};
  // Where the terminal's cursor stands and which attribute it draws with; -1 when unknown.
  int cursor_row_ = -1;
  int cursor_column_ = -1;
  int shown_attribute_ = -1;
};

}  // namespace sniplist
