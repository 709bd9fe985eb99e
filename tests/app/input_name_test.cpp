/*
 * Checks how the words of the command line become the name of a listing, in two tables of cases.
 * The first joins the words, makes the name from the joined text and asks whether it can name a
 * file. The second takes the step before that, where a leading double hyphen may be dropped, and
 * joins what is left.
 */
#include "app/input_name.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace sniplist {
namespace {

struct NameCase {
  const char* label;
  std::vector<const char*> arguments;
  std::string expected;
  // Asked of the finished name, not of the raw words: false when it is empty or ends in a
  // backslash, yet true when a blank follows that backslash.
  bool names_a_file;
};

TEST(InputNameTest, ArgumentsBecomeOneUpperCasedName) {
  const std::array cases{
      NameCase{"no argument", {}, "", false},
      NameCase{"blanks only", {"   "}, "", false},
      NameCase{"plain", {"files.lst"}, "FILES.LST", true},
      NameCase{"leading blanks dropped", {"  files.lst"}, "FILES.LST", true},
      NameCase{"words joined with one blank", {"my", "list.txt"}, "MY LIST.TXT", true},
      NameCase{"quoted with inner blank", {"my list.txt"}, "MY LIST.TXT", true},
      NameCase{"trailing blank kept", {"c:\\lists\\ "}, "C:\\LISTS\\ ", true},
      NameCase{"ending in a backslash", {"c:\\lists\\"}, "C:\\LISTS\\", false},
      NameCase{"a slash is not tested", {"lists/"}, "LISTS/", true},
      NameCase{"tab not skipped", {"\tx"}, "\tX", true},
      NameCase{"cut at CR", {"a.lst\rjunk"}, "A.LST", true},
      NameCase{"high bytes unchanged", {"\x84x\xE9"}, "\x84X\xE9", true},
      NameCase{"--help is a name", {"--help"}, "--HELP", true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = input_name(argument_text(c.arguments));
    EXPECT_EQ(name, c.expected);
    EXPECT_EQ(names_a_file(name), c.names_a_file);
  }
}

TEST(InputNameTest, AFirstDoubleHyphenWithMoreAfterItEndsTheOptions) {
  struct WordsCase {
    const char* label;
    std::vector<const char*> arguments;
    std::string expected;
    // True only where a leading double hyphen was dropped, which takes at least one more word
    // after it.
    bool options_ended;
  };
  const std::array cases{
      WordsCase{"dropped before a name", {"--", "files.lst"}, "files.lst", true},
      WordsCase{"--help after it is a name", {"--", "--help"}, "--help", true},
      WordsCase{"only the first dropped", {"--", "--", "x"}, "-- x", true},
      WordsCase{"alone a name", {"--"}, "--", false},
      WordsCase{"later kept", {"a.lst", "--", "b"}, "a.lst -- b", false},
      WordsCase{"not a prefix", {"--x", "y"}, "--x y", false},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandWords words = command_words(c.arguments);
    // Joined without input_name, so the case stays as typed: the words --, -- and x give "-- x".
    EXPECT_EQ(argument_text(words.words), c.expected);
    EXPECT_EQ(words.options_ended, c.options_ended);
  }
}

}  // namespace
}  // namespace sniplist
