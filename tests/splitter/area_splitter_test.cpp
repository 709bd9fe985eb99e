#include "splitter/area_splitter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/screens.hpp"
#include "console/text_console.hpp"
#include "failure/failure.hpp"
#include "files/file_channels.hpp"
#include "format/rule_line.hpp"
#include "splitter/header_check.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/fake_terminal.hpp"

namespace sniplist {
namespace {

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line + "\r\n";
  }
  return bytes;
}

// A listing: eight header lines, then for each area a separator, the title, the line under
// the title and the entries.
struct Area {
  std::string title;
  std::vector<std::string> entries;
};

std::string listing_of(const std::vector<Area>& areas) {
  std::vector<std::string> lines(8, "header");
  for (const Area& area : areas) {
    lines.push_back("------------------------------");
    lines.push_back(area.title);
    lines.push_back("============");
    lines.insert(lines.end(), area.entries.begin(), area.entries.end());
  }
  return crlf_lines(lines);
}

std::string area_file(const Area& area, bool closed) {
  std::vector<std::string> lines{std::string(kAreaHeading), area.title, std::string(kRuleLine)};
  lines.insert(lines.end(), area.entries.begin(), area.entries.end());
  if (closed) {
    lines.emplace_back(kRuleLine);
  }
  return crlf_lines(lines);
}

// Splits a listing on the fake file system with the console in stream mode, the way the run
// does it after the probe, and closes everything as the clean-up would.
class AreaSplitterTest : public ::testing::Test {
 protected:
  AreaSplitterTest() {
    files_.add_directory("/run");
    files_.set_current_directory("/run");
  }

  std::optional<FailureNumber> split(const std::string& listing) {
    files_.add_file("/lists/files.lst", listing);
    try {
      channels_.open("\\LISTS\\FILES.LST", kListingChannel, OpenMode::Read, NameOwner::User);
      ListingReader reader(channels_.reader(kListingChannel));
      EXPECT_EQ(check_header(reader, screens_), HeaderVerdict::Accepted);
      count_ = split_areas(reader, channels_, screens_);
      channels_.close_all();
    } catch (const Failure& failure) {
      channels_.close_all();
      return failure.number();
    }
    return std::nullopt;
  }

  FakeFileSystem files_;
  FakeTerminal terminal_{/*is_terminal=*/false};
  TextConsole console_{terminal_};
  Screens screens_{console_};
  FileChannels channels_{files_};
  float count_ = 0.0F;
};

TEST_F(AreaSplitterTest, EachAreaGetsItsFileAndOnlyTheLastStaysUnclosed) {
  const std::vector<Area> areas{
      {"Area one", {"A.ZIP  one", "", "B.ZIP  two"}},
      {"---------- a title with hyphens", {}},
      {"Area three", {"C.ZIP \t tab\nLF inside", "----------x"}},  // ends at the separator
      {"last", {"D.ZIP"}},
  };
  // The entry "----------x" ends area 3 like any separator: build the listing by hand.
  std::vector<Area> listing_areas = areas;
  listing_areas[2].entries.pop_back();
  std::string listing = listing_of({listing_areas[0], listing_areas[1], listing_areas[2]});
  listing += crlf_lines({"----------x", "last", "under", "D.ZIP"});

  ASSERT_EQ(split(listing), std::nullopt);
  EXPECT_EQ(count_, 4.0F);
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), area_file(areas[0], true));
  EXPECT_EQ(files_.bytes("/run/AREA2.TXT"), area_file(areas[1], true));
  EXPECT_EQ(files_.bytes("/run/AREA3.TXT"), area_file(listing_areas[2], true));
  EXPECT_EQ(files_.bytes("/run/AREA4.TXT"), area_file(areas[3], false));
  EXPECT_FALSE(files_.has("/run/AREA5.TXT"));
  // The listing is left as it was, and its directory gets no area file.
  EXPECT_EQ(files_.bytes("/lists/files.lst"), listing);
  EXPECT_FALSE(files_.has("/lists/AREA1.TXT"));
}

TEST_F(AreaSplitterTest, OldAreaFileIsReplaced) {
  files_.add_file("/run/area1.txt", std::string(5000, 'o'));
  ASSERT_EQ(split(listing_of({{"T", {"e"}}})), std::nullopt);
  // Cleared away, then created anew under the upper-case name.
  EXPECT_FALSE(files_.has("/run/area1.txt"));
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), area_file({"T", {"e"}}, false));
}

TEST_F(AreaSplitterTest, ListingEndingEarlyKeepsWhatWasWritten) {
  const Area first{"first", {"x", "y"}};
  // Ends right after a separator: the title read fails.
  EXPECT_EQ(split(listing_of({first}) + "----------\r\n"), FailureNumber::InputPastEndOfFile);
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), area_file(first, true));
  EXPECT_FALSE(files_.has("/run/AREA2.TXT"));
}

TEST_F(AreaSplitterTest, ListingEndingAfterATitleKeepsTheHeadingLines) {
  const Area first{"first", {"x"}};
  EXPECT_EQ(split(listing_of({first}) + "----------\r\nsecond title\r\n"),
            FailureNumber::InputPastEndOfFile);
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), area_file(first, true));
  EXPECT_EQ(files_.bytes("/run/AREA2.TXT"),
            crlf_lines({std::string(kAreaHeading), "second title", std::string(kRuleLine)}));
}

TEST_F(AreaSplitterTest, ReadOnlyAreaFileStopsBeforeAnythingIsWritten) {
  files_.add_file("/run/AREA2.TXT", "keep", /*owner_writable=*/false);
  EXPECT_EQ(split(listing_of({{"a", {"1"}}, {"b", {"2"}}})), FailureNumber::PathFileAccessError);
  EXPECT_EQ(files_.bytes("/run/AREA2.TXT"), "keep");
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), area_file({"a", {"1"}}, true));
}

TEST_F(AreaSplitterTest, DiskFullKeepsEarlierAreasWhole) {
  files_.fail_write(3, HostError::NoSpace, 10);  // scratch, area 1, scratch, then area 2
  EXPECT_EQ(split(listing_of({{"a", {"1"}}, {"b", {"2"}}})), FailureNumber::DiskFull);
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), area_file({"a", {"1"}}, true));
}

TEST_F(AreaSplitterTest, DiskFullInTheLastAreaIsReportedByTheSplit) {
  // scratch, area 1, scratch, then area 2 (the last, still open when the listing ends)
  files_.fail_write(4, HostError::NoSpace, 5);
  EXPECT_EQ(split(listing_of({{"a", {"1"}}, {"b", {"2"}}})), FailureNumber::DiskFull);
  EXPECT_EQ(count_, 0.0F);  // split_areas never returned: no completion report follows
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), area_file({"a", {"1"}}, true));
  EXPECT_EQ(files_.bytes("/run/AREA2.TXT"), area_file({"b", {"2"}}, false).substr(0, 5));
}

TEST_F(AreaSplitterTest, ListingThatIsAnAreaFileIsAlreadyOpen) {
  files_.add_file("/run/AREA1.TXT", listing_of({{"a", {"1"}}}));
  const std::string before = files_.bytes("/run/AREA1.TXT");
  channels_.open("AREA1.TXT", kListingChannel, OpenMode::Read, NameOwner::User);
  ListingReader reader(channels_.reader(kListingChannel));
  ASSERT_EQ(check_header(reader, screens_), HeaderVerdict::Accepted);
  try {
    split_areas(reader, channels_, screens_);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), FailureNumber::FileAlreadyOpen);
  }
  channels_.close_all();
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), before);
}

// A user's files whose names only shorten to an area file's name are other files: each area
// gets its own file beside them, and they keep every byte.
TEST_F(AreaSplitterTest, FilesThatOnlyShortenToAreaNamesAreKept) {
  files_.add_file("/run/AREA1.TXT.bak", "a backup");
  files_.add_file("/run/AREA2.TXTX", "notes");
  files_.add_file("/run/area3.txt", "an old area file");
  const std::vector<Area> areas{{"a", {"1"}}, {"b", {"2"}}, {"c", {"3"}}};
  ASSERT_EQ(split(listing_of(areas)), std::nullopt);
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT.bak"), "a backup");
  EXPECT_EQ(files_.bytes("/run/AREA2.TXTX"), "notes");
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), area_file(areas[0], true));
  EXPECT_EQ(files_.bytes("/run/AREA2.TXT"), area_file(areas[1], true));
  // A spelling of the name in other letters is the old area file, and is replaced.
  EXPECT_FALSE(files_.has("/run/area3.txt"));
  EXPECT_EQ(files_.bytes("/run/AREA3.TXT"), area_file(areas[2], false));
}

// An old area file with another hard link is cleared away like any other: its name is deleted
// and the area written into a fresh file, so the other name keeps its bytes.
TEST_F(AreaSplitterTest, HardLinkedAreaFileIsReplacedAndTheOtherNameKept) {
  files_.add_file("/home/P", "precious");
  files_.add_hard_link("/run/AREA1.TXT", "/home/P");
  ASSERT_EQ(split(listing_of({{"a", {"1"}}})), std::nullopt);
  EXPECT_EQ(files_.bytes("/home/P"), "precious");
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), area_file({"a", {"1"}}, false));
}

// Whatever stands under an area file's name and may not be cleared away stops the run at the
// same step, and nothing of the area is written.
TEST_F(AreaSplitterTest, EveryRefusalOfAnOldAreaFileStopsAtTheClearingStep) {
  struct Refusal {
    const char* name;
    void (*plant)(FakeFileSystem&);
  };
  const Refusal refusals[] = {
      {"read-only", [](FakeFileSystem& f) { f.add_file("/run/AREA1.TXT", "keep", false); }},
      {"link", [](FakeFileSystem& f) { f.add_link("/run/AREA1.TXT", "/home/target"); }},
      {"dangling link", [](FakeFileSystem& f) { f.add_link("/run/AREA1.TXT", "/home/none"); }},
      {"directory", [](FakeFileSystem& f) { f.add_directory("/run/area1.txt"); }},
  };
  int clearing_line = 0;
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    FakeFileSystem files;
    files.add_directory("/run");
    files.set_current_directory("/run");
    files.add_file("/home/target", "target");
    refusal.plant(files);
    FileChannels channels(files);
    files.add_file("/lists/files.lst", listing_of({{"a", {"1"}}}));
    channels.open("\\LISTS\\FILES.LST", kListingChannel, OpenMode::Read, NameOwner::User);
    ListingReader reader(channels.reader(kListingChannel));
    ASSERT_EQ(check_header(reader, screens_), HeaderVerdict::Accepted);
    try {
      split_areas(reader, channels, screens_);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), FailureNumber::PathFileAccessError);
      if (clearing_line == 0) {
        clearing_line = failure.line();
      }
      EXPECT_EQ(failure.line(), clearing_line);
    }
    channels.close_all();
    EXPECT_EQ(files.bytes("/home/target"), "target");
    EXPECT_FALSE(files.has("/home/none"));
    for (const std::string& line : files.log()) {
      EXPECT_FALSE(line.starts_with("write /run/AREA1") || line.starts_with("remove /run/AREA1"))
          << line;
    }
  }
}

TEST_F(AreaSplitterTest, ProgressLinesInStreamMode) {
  ASSERT_EQ(split(listing_of({{"Title A", {"e"}}})), std::nullopt);
  const std::string expected = std::string(kRuleLine) + "\r\nFiltering Header...Done!\r\n" +
                               "Separator found. Processing area :  1 \r\n" + std::string(78, ' ') +
                               "\r\nTitle A\r\n" + std::string(30, ' ') + "Writing AREA1.TXT\r\n";
  EXPECT_EQ(terminal_.written(), expected);
}

}  // namespace
}  // namespace sniplist
