// Fuzzes the console over arbitrary operation sequences on a terminal of changing size: the
// output position stays within rows 1-25 and columns 1-81; row 25 changes only by clearing
// (or by printing while the position is on it, which the program never does); the renderer's
// bytes, replayed on a terminal, never address a cell outside it, and leave the terminal
// showing the model's top-left cells with the cursor at the output position (a full row's
// column 81 shows at column 80).
//
// Input: a sequence of operations, each an opcode byte and its arguments.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/ansi_renderer.hpp"
#include "console/screen_model.hpp"
#include "console/text_console.hpp"
#include "tests/support/fake_terminal.hpp"

namespace {

using sniplist::TerminalSize;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string_view bytes(std::size_t count) {
    count = std::min(count, size_ - at_);
    const std::string_view out(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

int g_operation = 0;  // which operation of the input broke a property, for the report

[[noreturn]] void violated(const std::string& what) {
  std::fprintf(stderr, "property violated after operation %d: %s\n", g_operation, what.c_str());
  std::abort();
}

constexpr std::array<int, 8> kAnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

int foreground_sgr(int colour) {
  return colour < 8 ? 30 + kAnsiIndex[static_cast<std::size_t>(colour)]
                    : 90 + kAnsiIndex[static_cast<std::size_t>(colour - 8)];
}

std::array<sniplist::Cell, sniplist::ScreenModel::kColumns> row_of(
    const sniplist::ScreenModel& model, int row) {
  std::array<sniplist::Cell, sniplist::ScreenModel::kColumns> out{};
  for (int column = 1; column <= sniplist::ScreenModel::kColumns; ++column) {
    out[static_cast<std::size_t>(column - 1)] = model.cell(row, column);
  }
  return out;
}

// The terminal shows the model's top-left cells, with their glyphs and colours.
// `shift`: the picture has scrolled up by that many rows (at the end, on a terminal shorter
// than the output row), so terminal row r shows model row r + shift.
void check_picture(const sniplist::ScreenModel& model, const sniplist::TerminalScreen& screen,
                   TerminalSize size, bool cells = true, int shift = 0) {
  const int rows = cells ? std::min(size.rows, sniplist::ScreenModel::kRows - shift) : 0;
  const int columns = std::min(size.columns, sniplist::ScreenModel::kColumns);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const sniplist::Cell& cell = model.cell(row + shift, column);
      const sniplist::TerminalScreen::ShownCell& shown = screen.cell(row, column);
      if (shown.glyph != sniplist::cp437_glyph(cell.character) ||
          shown.foreground != foreground_sgr(cell.attribute & 15) ||
          shown.background !=
              40 + kAnsiIndex[static_cast<std::size_t>((cell.attribute >> 4) & 7)] ||
          shown.blink != ((cell.attribute & 128) != 0)) {
        violated("the terminal does not show the model at row " + std::to_string(row) +
                 ", column " + std::to_string(column) + ": shows '" + shown.glyph + "' fg " +
                 std::to_string(shown.foreground) + " bg " + std::to_string(shown.background) +
                 ", model byte " + std::to_string(cell.character) + " attribute " +
                 std::to_string(cell.attribute));
      }
    }
  }
  if (screen.cursor_row() != std::min(model.row() - shift, size.rows) ||
      screen.cursor_column() != std::min({model.column(), 80, size.columns})) {
    violated("the terminal's cursor is at " + std::to_string(screen.cursor_row()) + "," +
             std::to_string(screen.cursor_column()) + ", the output position at " +
             std::to_string(model.row()) + "," + std::to_string(model.column()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  TerminalSize terminal_size{80, 25};
  sniplist::FakeTerminal terminal(true, terminal_size);
  sniplist::TextConsole console(terminal);
  const sniplist::ScreenModel& model = console.screen();
  // The terminal as the console last drew on it, and the size it had then. A resize gives a
  // blank terminal of the new size; resized back before anything was drawn, it shows the old
  // picture again, as a real terminal does.
  auto screen = std::make_unique<sniplist::TerminalScreen>(terminal_size);
  std::unique_ptr<sniplist::TerminalScreen> drawn_screen;
  TerminalSize drawn_size = terminal_size;
  int bells_expected = 0;
  int bells_seen = 0;
  bool drawn = false;       // the terminal has been brought up to the model since its last resize
  bool ever_drawn = false;  // the console has touched the terminal at all
  // `framed`: the console drew a frame for the terminal's size now (a bell alone draws none).
  auto feed = [&](bool framed) {
    const std::string bytes = terminal.take_written();
    bells_seen += static_cast<int>(std::count(bytes.begin(), bytes.end(), '\x07'));
    screen->feed(bytes);
    if (framed) {
      drawn_screen.reset();
      drawn_size = terminal_size;
    }
  };

  g_operation = 0;
  while (!input.empty()) {
    ++g_operation;
    const std::uint8_t opcode = input.byte();
    const auto row_25_before = row_of(model, 25);
    const int row_before = model.row();
    bool clears = false;
    switch (opcode % 9) {
      case 0:
        console.clear_screen();
        clears = true;
        drawn = true;
        break;
      case 1:
        console.set_foreground(input.byte() % 32);
        break;
      case 2:
        console.move_to_row(input.byte() % 25 + 1);
        drawn = true;
        break;
      case 3:
      case 4: {
        const std::string_view text = input.bytes(input.byte() % 120);
        bells_expected += static_cast<int>(std::count(text.begin(), text.end(), '\x07'));
        if (opcode % 9 == 3) {
          console.print(text);
        } else {
          console.print_line(text);
        }
        drawn = true;
        break;
      }
      case 5: {
        std::uint32_t bits = 0;
        const std::string_view raw = input.bytes(4);
        std::memcpy(&bits, raw.data(), raw.size());
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) value = static_cast<float>(bits % 100000);
        console.print_number(value);
        drawn = true;
        break;
      }
      case 6:
        console.bell();
        ++bells_expected;
        break;
      case 7: {
        const TerminalSize new_size{input.byte() % 140 + 1, input.byte() % 50 + 1};
        if (new_size.columns == terminal_size.columns && new_size.rows == terminal_size.rows) {
          continue;  // the same size is no resize: the terminal keeps its picture
        }
        terminal_size = new_size;
        terminal.set_size(terminal_size);
        if (!drawn_screen) drawn_screen = std::move(screen);
        if (new_size.columns == drawn_size.columns && new_size.rows == drawn_size.rows) {
          screen = std::move(drawn_screen);
        } else {
          screen = std::make_unique<sniplist::TerminalScreen>(terminal_size);
        }
        drawn = false;
        continue;
      }
      default:
        console.print_line("");
        drawn = true;
        break;
    }
    feed(drawn);

    if (model.row() < 1 || model.row() > 25 || model.column() < 1 || model.column() > 81) {
      violated("the output position left the screen");
    }
    if (!clears && row_before != 25 && row_of(model, 25) != row_25_before) {
      violated("row 25 changed without a clear");
    }
    if (!screen->faults().empty()) violated("the terminal saw: " + screen->faults().front());
    if (bells_seen != bells_expected) violated("bells lost or added");
    if (drawn) {
      // The whole picture every few operations (it is the slow check), the cursor always.
      check_picture(model, *screen, terminal_size, g_operation % 8 == 0);
      ever_drawn = true;
    }
  }

  console.restore(sniplist::CursorPlacement::OutputPosition);
  feed(true);
  if (!screen->faults().empty()) violated("the terminal saw: " + screen->faults().front());
  if (ever_drawn) {
    check_picture(model, *screen, terminal_size, true,
                  std::max(0, model.row() - terminal_size.rows));
    if (!screen->cursor_visible()) violated("the cursor stays hidden after the restore");
  }
  return 0;
}
