/*
 * Checks how area names are made by way of a scratch file. Each naming step raises the area count,
 * writes the number to TEMP.$$$ and yields a name with that number in it; first_text_field is the
 * parsing part, tested here on its own. The fake file system lets the tests look at the scratch
 * file's exact bytes after a step.
 */
#include "splitter/area_naming.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "failure/failure.hpp"
#include "files/file_channels.hpp"
#include "tests/support/fake_file_system.hpp"

namespace sniplist {
namespace {

TEST(FirstTextFieldTest, ReadsTheFieldAsTheNamingStepNeedsIt) {
  struct Case {
    std::string_view bytes;
    std::string_view field;
  };
  // Leading blanks are skipped and a bare field ends at a blank, a comma or the end of the bytes,
  // so "  7,8" gives 7. Quotes keep commas and blanks inside the field, and a missing closing
  // quote lets it run to the end.
  const std::array cases{
      Case{" 1 \r\n", "1"},   Case{" 99 \r\n", "99"},         Case{" 1234 \r\n", "1234"},
      Case{"  7,8\r\n", "7"}, Case{"\"a, b\" x", "a, b"},     Case{"  open", "open"},
      Case{"", ""},           Case{"\"unclosed", "unclosed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(first_text_field(c.bytes), c.field);
  }
}

}  // namespace
}  // namespace sniplist

namespace sniplist {
namespace {

// The scratch file after each naming step, and the names, for the counts where the digits
// change width, and past the two-digit field.
TEST(AreaNamingTest, NamesComeBackThroughTheScratchFile) {
  FakeFileSystem files;
  files.add_directory("/run");
  files.set_current_directory("/run");
  files.add_file("/run/TEMP.$$$", std::string(300, 'x'));  // left by an earlier run
  FileChannels channels(files);
  AreaNaming naming(channels);
  struct Expected {
    int area;
    std::string_view name;
    std::string_view scratch;
  };
  const std::array expected{
      Expected{1, "AREA1.TXT", " 1 \r\n"},       Expected{9, "AREA9.TXT", " 9 \r\n"},
      Expected{10, "AREA10.TXT", " 10 \r\n"},    Expected{99, "AREA99.TXT", " 99 \r\n"},
      Expected{100, "AREA100.TXT", " 100 \r\n"}, Expected{1000, "AREA1000.TXT", " 1000 \r\n"},
  };
  int area = 0;
  for (const Expected& e : expected) {
    std::string name;
    // The naming object counts by itself, so the steps in between have to be made too: going from
    // 100 to 1000 takes 900 calls. The expected rows must stay in rising order, or name would be
    // left empty.
    while (area < e.area) {
      name = naming.name_next_area();
      ++area;
    }
    SCOPED_TRACE(e.area);
    EXPECT_EQ(name, e.name);
    // Comparing the whole content shows that each step replaces the file: neither the 300 old
    // bytes nor the previous number may remain.
    EXPECT_EQ(files.bytes("/run/TEMP.$$$"), e.scratch);
    EXPECT_EQ(naming.area_count(), static_cast<float>(e.area));
    EXPECT_FALSE(channels.is_open(kScratchChannel));
  }
}

TEST(AreaNamingTest, ScratchFileThatCannotBeWrittenEndsTheRun) {
  FakeFileSystem files;
  files.add_directory("/run");
  files.set_current_directory("/run");
  files.add_file("/run/TEMP.$$$", "old", /*owner_writable=*/false);
  FileChannels channels(files);
  AreaNaming naming(channels);
  try {
    naming.name_next_area();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), FailureNumber::PathFileAccessError);
  }
  EXPECT_EQ(naming.area_count(), 1.0F);  // raised before the scratch file is touched
  // The old bytes must survive, so the refusal has to come before the file is emptied.
  EXPECT_EQ(files.bytes("/run/TEMP.$$$"), "old");
}

}  // namespace
}  // namespace sniplist
