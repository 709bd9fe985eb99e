// The text that shows each code-page-437 byte on the terminal, in the terminal's character
// set: its glyph where the set has one, else an ASCII stand-in (box lines "-" "|" "+" "=",
// shades and blocks "#", anything else "?"). One character per byte, so the picture keeps its
// 80 columns whatever the set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal.hpp"

namespace sniplist {

// The stand-in for a byte whose glyph the terminal's set lacks.
char ascii_stand_in(unsigned char byte);

class GlyphSet {
 public:
  // The glyphs as UTF-8.
  GlyphSet();
  // The glyphs in the terminal's character set (Terminal::encode), stand-ins where it has none.
  explicit GlyphSet(const Terminal& terminal);

  std::string_view operator[](unsigned char byte) const {
    return {bytes_[byte].data(), sizes_[byte]};
  }
  // The bytes with each shown as its glyph, except the control bytes that act rather than show
  // (bell, tab, line ends, the moves), which stay as they are.
  std::string shown(std::string_view bytes) const;

 private:
  // A glyph needs at most four bytes in any set worth showing; a longer one gets its stand-in.
  std::array<std::array<char, 4>, 256> bytes_{};
  std::array<std::uint8_t, 256> sizes_{};
};

}  // namespace sniplist
