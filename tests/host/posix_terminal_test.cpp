// The real terminal's reading of NO_COLOR, TERM and the locale, and its conversion of glyphs
// through iconv, with the environment set by the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/posix_host.hpp"

namespace sniplist {
namespace {

// Sets the variables for one test and puts the earlier values back.
class Environment {
 public:
  void set(const char* name, const char* value) {
    const char* before = ::getenv(name);
    saved_.push_back({name, before != nullptr ? std::optional<std::string>(before) : std::nullopt});
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PosixTerminalTest, NoColourAndTermAsTheEnvironmentSays) {
  struct Row {
    const char* no_colour;
    const char* term;
    bool colour;
    bool addressable;
  };
  const Row rows[] = {
      {nullptr, "xterm", true, true},  {"", "xterm", true, true},  {"1", "xterm", false, true},
      {nullptr, nullptr, true, false}, {nullptr, "", true, false}, {nullptr, "dumb", true, false},
      {nullptr, "dumber", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.no_colour ? row.no_colour : "(unset)") + " " +
                 (row.term ? row.term : "(unset)"));
    Environment environment;
    environment.set("NO_COLOR", row.no_colour);
    environment.set("TERM", row.term);
    const TerminalTraits traits = make_posix_terminal()->traits();
    EXPECT_EQ(traits.colour, row.colour);
    EXPECT_EQ(traits.addressable, row.addressable);
  }
}

TEST(PosixTerminalTest, GlyphsInTheLocalesCharacterSet) {
  Environment environment;
  environment.set("LC_ALL", "C.UTF-8");
  std::unique_ptr<Terminal> utf8 = make_posix_terminal();
  EXPECT_TRUE(utf8->traits().utf8);
  EXPECT_EQ(utf8->encode("\xE2\x94\x80"), "\xE2\x94\x80");

  // The C locale's set is ASCII: no box line, but ASCII as it is.
  environment.set("LC_ALL", "C");
  std::unique_ptr<Terminal> ascii = make_posix_terminal();
  EXPECT_FALSE(ascii->traits().utf8);
  EXPECT_EQ(ascii->encode("A"), "A");
  EXPECT_EQ(ascii->encode("\xE2\x94\x80"), std::nullopt);
  EXPECT_EQ(ascii->encode("\xC3\xA9"), std::nullopt);

  // Named UTF-8 but not installed: taken by its name.
  environment.set("LC_ALL", "xx_NOWHERE.UTF-8");
  EXPECT_TRUE(make_posix_terminal()->traits().utf8);
}

}  // namespace
}  // namespace sniplist
