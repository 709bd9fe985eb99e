/*
 * Checks how console bytes turn into characters, first through GlyphSet alone and then along the
 * two paths that draw with it: AnsiRenderer building frames from a ScreenModel, and TextConsole
 * writing a plain stream. A default set yields UTF-8 glyphs, while one built from a terminal
 * follows that terminal's traits. Tests that need other traits therefore set them on the fake
 * terminal before they construct the set, renderer or console from it.
 */
#include "console/glyph_set.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/ansi_renderer.hpp"
#include "console/text_console.hpp"
#include "tests/support/fake_terminal.hpp"

namespace sniplist {
namespace {

FakeTerminal latin1_terminal(bool addressable = true) {
  FakeTerminal terminal;
  terminal.set_traits(TerminalTraits{.colour = true, .addressable = addressable, .utf8 = false});
  return terminal;
}

TEST(GlyphSetTest, Utf8IsTheGlyphTable) {
  const GlyphSet glyphs;
  // The counter is wider than a byte because an unsigned char would wrap from 255 to 0 and the
  // loop would never end.
  for (unsigned value = 0; value < 256; ++value) {
    EXPECT_EQ(glyphs[static_cast<unsigned char>(value)],
              cp437_glyph(static_cast<unsigned char>(value)));
  }
}

// A set without the box lines (Latin-1): each byte its glyph where Latin-1 has it, else one
// ASCII stand-in, so every cell stays one character.
TEST(GlyphSetTest, AnotherSetGetsItsGlyphOrOneStandIn) {
  const FakeTerminal terminal = latin1_terminal();
  const GlyphSet glyphs(terminal);
  struct Row {
    unsigned char byte;
    std::string shown;
  };
  const Row rows[] = {
      {'A', "A"},     {0x00, " "}, {0x20, " "}, {0x82, "\xE9"},  // e acute
      {0x9C, "\xA3"},                                            // pound sign
      {0xF8, "\xB0"},                                            // degree sign
      {0xC4, "-"},    {0xCD, "="}, {0xB3, "|"}, {0xBA, "|"},    {0xDA, "+"},
      {0xC5, "+"},    {0xCE, "+"}, {0xB0, "#"}, {0xB2, "#"},    {0xDB, "#"},
      {0xFE, "#"},    {0x01, "?"}, {0x1B, "?"}, {0x7F, "?"},    {0xE0, "?"},  // alpha
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.byte));
    EXPECT_EQ(glyphs[row.byte], row.shown);
  }
  for (unsigned value = 0; value < 256; ++value) {
    EXPECT_EQ(glyphs[static_cast<unsigned char>(value)].size(), 1U) << value;
  }
}

TEST(GlyphSetTest, ActingControlBytesStayWhenShown) {
  const GlyphSet glyphs;
  // The literal is split before "b" because a hex escape takes every hex digit that follows, so
  // "\x1Fb" would be read as one escape.
  EXPECT_EQ(glyphs.shown("a\x07\t\r\n\x0B\x0C\x1C\x1D\x1E\x1F"
                         "b"),
            "a\x07\t\r\n\x0B\x0C\x1C\x1D\x1E\x1F"
            "b");
  // ESC is not among the acting bytes: it turns into the left arrow, so "[2J" comes out as text
  // and cannot clear the terminal.
  EXPECT_EQ(glyphs.shown("\x1B[2J\x01\xC4"), "\xE2\x86\x90[2J\xE2\x98\xBA\xE2\x94\x80");
}

TEST(GlyphSetTest, RendererDrawsInTheTerminalsSet) {
  const FakeTerminal terminal = latin1_terminal();
  AnsiRenderer renderer(terminal);
  ScreenModel model;
  model.print("\xC4\x82");
  const std::string frame = renderer.frame(model, {});
  EXPECT_NE(frame.find("-\xE9"), std::string::npos);
  EXPECT_EQ(frame.find("\xE2\x94\x80"), std::string::npos);
}

// NO_COLOR: the same frames without colour sequences; cursor moves, hide and show, SGR 0 stay.
TEST(GlyphSetTest, NoColourDrawsNoColourSequence) {
  FakeTerminal terminal;
  terminal.set_traits(TerminalTraits{.colour = false});
  AnsiRenderer plain(terminal);
  AnsiRenderer coloured;
  ScreenModel model;
  model.set_foreground(12);
  model.print("Title");
  model.set_foreground(14);
  model.print("x");
  const std::string frame = plain.frame(model, {}) + plain.finish(model, {});
  EXPECT_EQ(frame.find("\x1b[0;"), std::string::npos) << frame;
  // Each code is looked for after ";" and after "[", which covers it as a later or as the sole
  // parameter before the closing "m".
  for (const char* colour : {"91", "93", "37", "40"}) {
    EXPECT_EQ(frame.find(std::string(";") + colour + "m"), std::string::npos) << colour;
    EXPECT_EQ(frame.find(std::string("[") + colour + "m"), std::string::npos) << colour;
  }
  EXPECT_NE(frame.find("\x1b[?25l"), std::string::npos);
  // The two words differ in colour, 12 and 14, so they can only be adjacent if no sequence was put
  // between them.
  EXPECT_NE(frame.find("Titlex"), std::string::npos);
  EXPECT_NE(frame.find("\x1b[?25h\x1b[0m"), std::string::npos);
  // The same model through a default renderer does give colour 12 as 91, which shows the searches
  // above had something to miss.
  EXPECT_NE(coloured.frame(model, {}).find("\x1b[0;91;40m"), std::string::npos);
}

// TERM=dumb: the stream's bytes, in its order, each byte shown as its glyph; no sequence at all.
TEST(GlyphSetTest, DumbTerminalGetsTheStreamAsGlyphs) {
  FakeTerminal terminal;
  terminal.set_traits(TerminalTraits{.addressable = false});
  TextConsole console(terminal);
  EXPECT_FALSE(console.display_mode());
  // Clearing, colour and row moves have no form in a plain stream, so the expected bytes below
  // begin with the first printed text.
  console.clear_screen();
  console.set_foreground(12);
  console.move_to_row(8);
  console.print("Filtering Header...");
  console.print_line("\x01\xC4");
  console.bell();
  console.restore(CursorPlacement::OutputPosition);
  EXPECT_EQ(terminal.written(), "Filtering Header...\xE2\x98\xBA\xE2\x94\x80\r\n\x07");

  FakeTerminal latin1 = latin1_terminal(/*addressable=*/false);
  TextConsole plain(latin1);
  plain.print_line("\xC4\xC4\x82");
  EXPECT_EQ(latin1.written(), "--\xE9\r\n");
}

}  // namespace
}  // namespace sniplist
