#include "console/ansi_renderer.hpp"

#include <algorithm>
#include <cstdint>

namespace sniplist {
namespace {

// Code page 437 as Unicode. The control range shows its graphic glyphs, as the display did;
// 0x00 is a blank.
constexpr std::array<char16_t, 256> kCodePoints = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Every glyph as UTF-8, built once at compile time; all lie below U+10000, so three bytes do.
struct GlyphTable {
  std::array<std::array<char, 3>, 256> bytes{};
  std::array<std::uint8_t, 256> sizes{};
};

constexpr GlyphTable make_glyph_table() {
  GlyphTable table;
  for (std::size_t i = 0; i < 256; ++i) {
    const char32_t c = kCodePoints[i];
    auto& b = table.bytes[i];
    if (c < 0x80) {
      b[0] = static_cast<char>(c);
      table.sizes[i] = 1;
    } else if (c < 0x800) {
      b[0] = static_cast<char>(0xC0 | (c >> 6));
      b[1] = static_cast<char>(0x80 | (c & 0x3F));
      table.sizes[i] = 2;
    } else {
      b[0] = static_cast<char>(0xE0 | (c >> 12));
      b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      b[2] = static_cast<char>(0x80 | (c & 0x3F));
      table.sizes[i] = 3;
    }
  }
  return table;
}

constexpr GlyphTable kGlyphs = make_glyph_table();

// The text-mode colour order (blue before red, cyan before brown) differs from the ANSI one
// (red before blue, yellow before cyan); this maps a text-mode colour 0-7 to the ANSI index
// that shows the same colour.
constexpr std::array<int, 8> kAnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kUnknown = -1;

int foreground_code(int colour) {
  return colour < 8 ? 30 + kAnsiIndex[static_cast<std::size_t>(colour)]
                    : 90 + kAnsiIndex[static_cast<std::size_t>(colour - 8)];
}

int background_code(int colour) { return 40 + kAnsiIndex[static_cast<std::size_t>(colour)]; }

void append_number(std::string& out, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out += digits[--count];
}

void append_cursor_position(std::string& out, int row, int column) {
  out += "\x1b[";
  append_number(out, row);
  out += ';';
  append_number(out, column);
  out += 'H';
}

bool same_size(TerminalSize a, TerminalSize b) {
  return a.columns == b.columns && a.rows == b.rows;
}

}  // namespace

std::string_view cp437_glyph(unsigned char byte) {
  return {kGlyphs.bytes[byte].data(), kGlyphs.sizes[byte]};
}

void AnsiRenderer::append_attribute(std::string& out, unsigned char attribute) {
  if (!colour_) {
    // NO_COLOR: the cells keep their attributes in the model; the terminal draws them all in
    // its own colours.
    shown_attribute_ = attribute;
    return;
  }
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  const bool blink = (attribute & 128) != 0;
  out += "\x1b[";
  if (shown_attribute_ == kUnknown) {
    // From the terminal's defaults: say everything.
    out += "0;";
    if (blink) out += "5;";
    append_number(out, foreground_code(foreground));
    out += ';';
    append_number(out, background_code(background));
  } else {
    const auto shown = static_cast<unsigned char>(shown_attribute_);
    bool first = true;
    auto separate = [&] {
      if (!first) out += ';';
      first = false;
    };
    if (((shown & 128) != 0) != blink) {
      separate();
      append_number(out, blink ? 5 : 25);
    }
    if ((shown & 15) != foreground) {
      separate();
      append_number(out, foreground_code(foreground));
    }
    if (((shown >> 4) & 7) != background) {
      separate();
      append_number(out, background_code(background));
    }
  }
  out += 'm';
  shown_attribute_ = attribute;
}

void AnsiRenderer::append_cell(std::string& out, const Cell& cell) {
  if (cell.attribute != shown_attribute_) append_attribute(out, cell.attribute);
  out += glyphs_[cell.character];
}

std::string AnsiRenderer::frame(const ScreenModel& model, TerminalSize size) {
  std::string out;
  const int rows = std::clamp(size.rows, 0, ScreenModel::kRows);
  const int columns = std::clamp(size.columns, 0, ScreenModel::kColumns);
  const bool redraw_all = !drawn_once_ || !same_size(size, last_size_);

  if (!cursor_hidden_) {
    out += "\x1b[?25l";
    cursor_hidden_ = true;
  }
  if (redraw_all) {
    // The whole terminal, not just our 80x25: what the shell left beside or below the
    // picture, or a terminal's reflow after a resize, must not show through.
    out += "\x1b[0m\x1b[H\x1b[2J";
    shown_attribute_ = kUnknown;
    cursor_row_ = 1;
    cursor_column_ = 1;
    drawn_once_ = true;
    last_size_ = size;
  }

  const std::bitset<ScreenModel::kRows> changed = model.changed_rows();
  for (int row = 1; row <= rows; ++row) {
    if (!redraw_all && !changed.test(static_cast<std::size_t>(row - 1))) continue;
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = model.cell(row, column);
      Cell& shown = shown_[static_cast<std::size_t>(row - 1) * ScreenModel::kColumns +
                           static_cast<std::size_t>(column - 1)];
      if (!redraw_all && cell == shown) continue;
      if (row != cursor_row_ || column != cursor_column_) {
        append_cursor_position(out, row, column);
      }
      append_cell(out, cell);
      shown = cell;
      cursor_row_ = row;
      cursor_column_ = column + 1;
      // In the terminal's last column the cursor waits to wrap; where it stands then is
      // the terminal's business, so position it afresh next time.
      if (column >= size.columns) cursor_row_ = kUnknown;
    }
  }

  if (rows > 0 && columns > 0) {
    // Column 81 (a full row) shows at column 80; nothing ever points outside the terminal.
    const int row = std::min(model.row(), rows);
    const int column = std::min(model.column(), columns);
    if (row != cursor_row_ || column != cursor_column_) {
      append_cursor_position(out, row, column);
      cursor_row_ = row;
      cursor_column_ = column;
    }
  }
  return out;
}

std::string AnsiRenderer::finish(const ScreenModel& model, TerminalSize size) {
  std::string out = frame(model, size);
  const int rows = std::clamp(size.rows, 0, ScreenModel::kRows);
  const int columns = std::clamp(size.columns, 0, ScreenModel::kColumns);
  if (rows > 0 && columns > 0) {
    const int column = std::min(model.column(), columns);
    if (model.row() <= rows) {
      append_cursor_position(out, model.row(), column);
    } else {
      // The output row lies below a short terminal: scroll the picture up, row by row, and
      // draw each model row as it comes into view, so that the terminal shows the picture's
      // last rows and the shell's prompt comes on a row of its own under them.
      append_cursor_position(out, rows, 1);
      for (int row = rows + 1; row <= model.row(); ++row) {
        out += "\r\n";
        for (int at = 1; at <= columns; ++at) append_cell(out, model.cell(row, at));
        out += '\r';
      }
      if (column > 1) append_cursor_position(out, rows, column);
    }
  }
  out += kGiveBack;
  cursor_hidden_ = false;
  shown_attribute_ = kUnknown;
  return out;
}

}  // namespace sniplist
