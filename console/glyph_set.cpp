#include "console/glyph_set.hpp"

#include <optional>

#include "console/ansi_renderer.hpp"

namespace sniplist {
namespace {

// The bytes the console acts on instead of showing them (as the text rules of printing say).
bool acts(unsigned char byte) {
  switch (byte) {
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
      return true;
    default:
      return false;
  }
}

}  // namespace

char ascii_stand_in(unsigned char byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x00) return ' ';
  switch (byte) {
    case 0xC4:  // single horizontal line
      return '-';
    case 0xCD:  // double horizontal line
      return '=';
    case 0xB3:  // single and double vertical lines
    case 0xBA:
      return '|';
    case 0xB0:  // the three shades
    case 0xB1:
    case 0xB2:
    case 0xDB:  // the blocks
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return '#';
    default:
      // The corners, tees and crosses of the box lines, single and double.
      return byte >= 0xB4 && byte <= 0xDA ? '+' : '?';
  }
}

GlyphSet::GlyphSet() {
  for (unsigned value = 0; value < 256; ++value) {
    const std::string_view glyph = cp437_glyph(static_cast<unsigned char>(value));
    glyph.copy(bytes_[value].data(), glyph.size());
    sizes_[value] = static_cast<std::uint8_t>(glyph.size());
  }
}

GlyphSet::GlyphSet(const Terminal& terminal) : GlyphSet() {
  if (terminal.traits().utf8) return;
  for (unsigned value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    const std::optional<std::string> encoded = terminal.encode(cp437_glyph(byte));
    if (encoded && !encoded->empty() && encoded->size() <= bytes_[value].size()) {
      encoded->copy(bytes_[value].data(), encoded->size());
      sizes_[value] = static_cast<std::uint8_t>(encoded->size());
    } else {
      bytes_[value][0] = ascii_stand_in(byte);
      sizes_[value] = 1;
    }
  }
}

std::string GlyphSet::shown(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (acts(byte)) {
      out += c;
    } else {
      out += (*this)[byte];
    }
  }
  return out;
}

}  // namespace sniplist
