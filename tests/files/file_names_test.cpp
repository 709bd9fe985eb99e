/*
 * Checks how a typed DOS-style name becomes a full name and how that name then finds entries on a
 * host whose file names keep their case. Typed text goes through apply_name_rules, which takes a
 * missing directory from the fake file system. The resulting FullName goes to find_on_host for one
 * path, or to find_matches for all of them. Both steps report a refusal as a failure, which
 * failure_of turns into its text, empty when nothing was refused. Where a result depends on the
 * current directory or on host entries, the test sets them up before the call that reads them.
 */
#include "files/file_names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "failure/failure.hpp"
#include "failure/failure_texts.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/fake_file_system.hpp"

namespace sniplist {
namespace {

// One row of the table. Exactly one of full and failure is non-empty, and name becomes the suffix
// of the test's name, so it must be unique and made of letters, digits or underscores.
struct NameCase {
  const char* name;
  std::string given;
  NameUse use;
  std::string full;     // the full name's text, when the rules accept the name
  std::string failure;  // else the failure text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Failing rows then show the typed name.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.given << '"'; }

class NameRulesTest : public ::testing::TestWithParam<NameCase> {
 protected:
  // Lower case and "+" are deliberate: a typed part would be upper-cased, and refused for the "+",
  // so the rows show that the current directory goes through neither rule.
  NameRulesTest() { files_.set_current_directory("/home/u/my+stuff"); }
  FakeFileSystem files_;
};

TEST_P(NameRulesTest, GivesTheFullNameOrRefuses) {
  const NameCase& c = GetParam();
  // Stays empty when the rules refuse the name, because the assignment is never reached. That is
  // why both comparisons can run for every row.
  std::string full;
  const std::string failure =
      failure_of([&] { full = apply_name_rules(c.given, c.use, files_).text(); });
  EXPECT_EQ(failure, c.failure);
  EXPECT_EQ(full, c.full);
}

constexpr NameUse kOpen = NameUse::Open;
// Wildcards pass only with this use, and only in the last component: "area*.txt" is accepted,
// "a*\x" is still refused.
constexpr NameUse kDelete = NameUse::Delete;
// Ends in a separator, so a row adds just its own upper-cased part.
const std::string kHere = "C:\\home\\u\\my+stuff\\";

// Some rows pin the order of the checks. "D:A+B" fails on the drive before its "+" is seen, while
// "D:\A+B" fails on the "+" and only a well-formed "d:\files.lst" gets as far as "Path not found".
// Each ".." removes one component: three of them use up my+stuff, u and home and leave the root,
// and a fourth is refused. A part without a dot is split after eight bytes and loses what follows
// the next three, so fifteen letters become ABCDEFGH.IJK. With a dot, only the extension is cut,
// and DOWNLOADS.TXT keeps its nine letters.
INSTANTIATE_TEST_SUITE_P(
    FileNames, NameRulesTest,
    ::testing::Values(
        // The current directory goes in front, as it stands (its "+" is no fault of the name).
        NameCase{"Relative", "files.lst", kOpen, kHere + "FILES.LST", ""},
        NameCase{"DriveRelative", "c:files.lst", kOpen, kHere + "FILES.LST", ""},
        NameCase{"Absolute", "c:\\lists\\a.txt", kOpen, "C:\\LISTS\\A.TXT", ""},
        NameCase{"SlashSeparates", "/lists/a.txt", kOpen, "C:\\LISTS\\A.TXT", ""},
        NameCase{"MixedSeparators", "\\lists/sub\\a.txt", kOpen, "C:\\LISTS\\SUB\\A.TXT", ""},
        NameCase{"DriveAlone", "C:", kOpen, "C:\\home\\u\\my+stuff", ""},
        NameCase{"Root", "\\", kOpen, "C:\\", ""},
        NameCase{"OtherDriveRelative", "D:FILES.LST", kOpen, "", "Device unavailable"},
        NameCase{"OtherDriveAbsolute", "d:\\files.lst", kOpen, "", "Path not found"},
        NameCase{"OtherDriveBadName", "D:\\A+B", kOpen, "", "Bad file name"},
        NameCase{"DeviceBeforeName", "D:A+B", kOpen, "", "Device unavailable"},
        // Dots.
        NameCase{"DotIsHere", ".\\x", kOpen, kHere + "X", ""},
        NameCase{"DotDotLeavesCurrent", "..\\x", kOpen, "C:\\home\\u\\X", ""},
        NameCase{"DotDotInside", "\\a\\..\\b", kOpen, "C:\\B", ""},
        NameCase{"DotDotToRoot", "..\\..\\..\\x", kOpen, "C:\\X", ""},
        NameCase{"DotDotAboveRoot", "..\\..\\..\\..\\x", kOpen, "", "Bad file name"},
        NameCase{"DotDotAboveRootAbsolute", "\\..", kOpen, "", "Bad file name"},
        NameCase{"ThreeDots", "...", kOpen, "", "Bad file name"},
        NameCase{"DotThenText", ".profile", kOpen, "", "Bad file name"},
        NameCase{"DotDotThenText", "..x", kOpen, "", "Bad file name"},
        NameCase{"SecondDot", "a.b.c", kOpen, "", "Bad file name"},
        NameCase{"SecondDotLateInExtension", "a.txt.gz", kOpen, "", "Bad file name"},
        NameCase{"SecondDotInDirectory", "\\a.b.c\\x", kOpen, "", "Bad file name"},
        NameCase{"TrailingDot", "list.", kOpen, kHere + "LIST", ""},
        // The 8+3 step.
        NameCase{"TenLetters", "ABCDEFGHIJ", kOpen, kHere + "ABCDEFGH.IJ", ""},
        NameCase{"FifteenLetters", "abcdefghijklmno", kOpen, kHere + "ABCDEFGH.IJK", ""},
        NameCase{"LongExtension", "listing.text", kOpen, kHere + "LISTING.TEX", ""},
        NameCase{"LongBaseWithDot", "downloads.txt", kOpen, kHere + "DOWNLOADS.TXT", ""},
        NameCase{"LongDirectory", "\\downloads\\x", kOpen, "C:\\DOWNLOAD.S\\X", ""},
        // Blanks and high bytes stay; only a-z is upper-cased.
        NameCase{"InnerBlank", "my list.txt", kOpen, kHere + "MY LIST.TXT", ""},
        NameCase{"TrailingBlank", "C:\\LISTS\\ ", kOpen, "C:\\LISTS\\ ", ""},
        NameCase{"HighBytes", "\xE4x\x84.lst", kOpen, kHere + "\xE4X\x84.LST", ""},
        NameCase{"EmptyComponent", "a\\\\b", kOpen, "", "Bad file name"},
        NameCase{"TrailingSeparator", "a\\", kOpen, "", "Bad file name"},
        // Colons.
        NameCase{"SecondColon", "C:B:", kOpen, "", "Bad file name"},
        NameCase{"DigitDrive", "1:X", kOpen, "", "Bad file name"},
        NameCase{"ColonInside", "\\a:b", kOpen, "", "Bad file name"},
        // Devices, in any case, and only with their colon.
        NameCase{"Device", "com1:", kOpen, "", "Device unavailable"},
        NameCase{"DeviceWithMore", "Lpt3:x", kOpen, "", "Device unavailable"},
        NameCase{"DeviceKybd", "KYBD:", kDelete, "", "Device unavailable"},
        NameCase{"DevicePipe", "pipe:", kOpen, "", "Device unavailable"},
        NameCase{"DeviceWordWithoutColon", "COM1", kOpen, kHere + "COM1", ""},
        NameCase{"NoSuchDevice", "COM3:", kOpen, "", "Bad file name"},
        // Wildcards.
        NameCase{"WildcardOpen", "*.txt", kOpen, "", "Bad file name"},
        NameCase{"QuestionOpen", "area?.txt", kOpen, "", "Bad file name"},
        NameCase{"WildcardDelete", "area*.txt", kDelete, kHere + "AREA*.TXT", ""},
        NameCase{"WildcardInDirectory", "a*\\x", kDelete, "", "Bad file name"},
        NameCase{"Empty", "", kOpen, "", "Bad file name or number"}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

TEST(FileNames, RefusesEveryBadByte) {
  FakeFileSystem files;
  // Separators, colon, dot and wildcards are left out, since whether they are accepted depends on
  // their place or on the use. The table covers them.
  std::string bad = "\"+,;<=>[]|";
  // Stops before 0x20 because a blank is an ordinary byte in a name.
  for (int c = 1; c < 0x20; ++c) {
    bad += static_cast<char>(c);
  }
  // Appended with an explicit length, as a "\0" literal would count as empty text and add nothing.
  bad += std::string(1, '\0');
  for (char c : bad) {
    // Traced as a number, since most of these bytes do not print.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
    const std::string name = std::string("A") + c + "B.TXT";
    EXPECT_EQ(failure_of([&] { apply_name_rules(name, NameUse::Open, files); }), "Bad file name");
  }
  // The neighbours of the refused bytes are ordinary.
  for (std::string ok : {"A!B", "A-B", "A$B.$$$", "A~1", "A{B}", "A'B", "A#B", "A@B", "A%B"}) {
    SCOPED_TRACE(ok);
    EXPECT_EQ(failure_of([&] { apply_name_rules(ok, NameUse::Open, files); }), "");
  }
}

TEST(FileNames, LengthLimitCountsTheNameAsGiven) {
  FakeFileSystem files;
  // A current directory far longer than the limit does not count.
  files.set_current_directory("/" + std::string(200, 'd'));
  std::string name = "C:";
  // Starts at 2 bytes and grows by 8, so it ends at 130. The cut to 129 then drops one letter and
  // leaves no separator at the end.
  while (name.size() < 129) {
    name += "\\ABCDEFG";
  }
  name.resize(129);
  EXPECT_EQ(failure_of([&] { apply_name_rules(name, NameUse::Open, files); }), "");
  // The last component becomes ABCDEFX, still seven letters, so only the 130th byte can cause the
  // refusal.
  EXPECT_EQ(failure_of([&] { apply_name_rules(name + "X", NameUse::Open, files); }),
            "Bad file name");
  EXPECT_EQ(failure_of([&] { apply_name_rules("FILES.LST", NameUse::Open, files); }), "");
}

TEST(FileNames, UnknownCurrentDirectoryOnlyMattersForRelativeNames) {
  FakeFileSystem files;
  files.set_current_directory(std::nullopt);
  EXPECT_EQ(failure_of([&] { apply_name_rules("FILES.LST", NameUse::Open, files); }),
            "Device unavailable");
  // A drive without a separator after it is still relative, so it needs the current directory too.
  EXPECT_EQ(failure_of([&] { apply_name_rules("C:FILES.LST", NameUse::Open, files); }),
            "Device unavailable");
  EXPECT_EQ(failure_of([&] { apply_name_rules("\\FILES.LST", NameUse::Open, files); }), "");
}

TEST(FileNames, CurrentDirectoryComponentsAreExact) {
  FakeFileSystem files;
  files.set_current_directory("/home/My Docs");
  const FullName full = apply_name_rules("a\\b.txt", NameUse::Open, files);
  // Components from the current directory are flagged true, keep their case and carry no typed
  // bytes. Typed ones hold the upper-cased text beside the bytes as given, which the lookup needs
  // to rank entries.
  const std::vector<NameComponent> expected{
      {"home", true, {}}, {"My Docs", true, {}}, {"A", false, "a"}, {"B.TXT", false, "b.txt"}};
  EXPECT_EQ(full.components, expected);
}

// Host entries are shortened, not refused: ".bashrc" and "archive.tar.gz" get a form, though typed
// names of that shape fail. The extension starts at the first dot. A dot at the end is dropped
// first, so "longlisting." is split like a part without one, into LONGLIST.ING.
TEST(FileNames, DosComponentOfHostEntries) {
  const std::pair<const char*, const char*> cases[] = {
      {"files.lst", "FILES.LST"},
      {"Downloads", "DOWNLOAD.S"},
      {"listing.text", "LISTING.TEX"},
      {"archive.tar.gz", "ARCHIVE.TAR"},
      {"abc", "ABC"},
      {"12345678", "12345678"},
      {"Ärger.txt", "ÄRGER.TXT"},
      {".bashrc", ".BAS"},
      {"list.", "LIST"},
      {"longlisting.", "LONGLIST.ING"},
      {"abcdefghijklmn", "ABCDEFGH.IJK"},
      {"a.b", "A.B"},
      {".", "."},
  };
  for (const auto& [entry, expected] : cases) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(eight_three_form(entry), expected);
  }
}

class LookupTest : public ::testing::Test {
 protected:
  LookupTest() { files_.set_current_directory("/work"); }

  HostPath find(std::string_view name) {
    return find_on_host(apply_name_rules(name, NameUse::Open, files_), files_);
  }
  // Catches a refusal from either step, the name rules or the lookup.
  std::string failure_finding(std::string_view name) {
    return failure_of([&] { find(name); });
  }

  FakeFileSystem files_;
};

TEST_F(LookupTest, MatchesWithoutRegardToCase) {
  files_.add_file("/work/files.lst");
  files_.add_file("/work/Downloads/listing.text");
  const HostPath found = find("FILES.LST");
  EXPECT_EQ(found.path, "/work/files.lst");
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(find("\\work\\downloads\\listing.text").path, "/work/Downloads/listing.text");
}

// Of several entries the name finds, the one the user meant: typed bytes, upper-cased bytes,
// the whole part in another case, the 8+3 form, then byte order.
TEST_F(LookupTest, NearestToWhatWasTypedWins) {
  struct Case {
    const char* typed;
    std::vector<const char*> entries;
    const char* found;
  };
  // In the third row no entry has the typed bytes, so the upper-cased FILES.LST wins. In the last,
  // both entries match only through LISTING.TEX, and "a" sorts before "t".
  const Case cases[] = {
      {"files.lst", {"FILES.LST", "Files.lst", "files.lst"}, "files.lst"},
      {"files.lst", {"FILES.LST", "Files.lst"}, "FILES.LST"},
      {"Files.lst", {"FILES.LST", "fILES.LST", "files.lst"}, "FILES.LST"},
      {"files.lst", {"fILES.LST", "Files.lst"}, "Files.lst"},
      // listing.texas comes first in byte order, and shortens to LISTING.TEX as well.
      {"listing.text", {"listing.texas", "listing.text"}, "listing.text"},
      {"listing.text", {"LISTING.TEX", "listing.texas"}, "LISTING.TEX"},
      {"LISTING.TEXT", {"Listing.Text", "LISTING.TEX", "listing.texas"}, "Listing.Text"},
      {"listing.tex", {"listing.texas", "listing.text"}, "listing.texas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new file system for each row, so entries of earlier rows cannot compete.
    FakeFileSystem files;
    files.set_current_directory("/work");
    for (const char* entry : c.entries) files.add_file(std::string("/work/d/") + entry);
    const FullName name = apply_name_rules(std::string("d/") + c.typed, NameUse::Open, files);
    EXPECT_EQ(find_on_host(name, files).path, std::string("/work/d/") + c.found);
    // Going through an index must not change which entry is picked.
    DirectoryIndex index;
    EXPECT_EQ(find_on_host(name, files, &index).path, std::string("/work/d/") + c.found);
  }
}

TEST_F(LookupTest, DirectoriesOnTheWayAreMatchedAsTyped) {
  files_.add_file("/work/LISTS/files.lst");
  files_.add_file("/work/lists/files.lst");
  files_.add_file("/work/Download.s/files.lst");
  files_.add_file("/work/Downloads/files.lst");
  EXPECT_EQ(find("lists/files.lst").path, "/work/lists/files.lst");
  EXPECT_EQ(find("LISTS/files.lst").path, "/work/LISTS/files.lst");
  // Both entries shorten to DOWNLOAD.S, and Download.s comes first in byte order. Downloads still
  // wins, being the whole typed part in another case.
  EXPECT_EQ(find("downloads/files.lst").path, "/work/Downloads/files.lst");
}

TEST_F(LookupTest, MissingLastComponentKeepsItsUpperCaseBytes) {
  // The directory has to exist: only the last component may be missing without a failure.
  files_.add_directory("/work");
  const HostPath found = find("area1.txt");
  EXPECT_EQ(found.path, "/work/AREA1.TXT");
  EXPECT_FALSE(found.exists);
}

TEST_F(LookupTest, MissingOrNonDirectoryOnThePathIsPathNotFound) {
  files_.add_file("/work/plain.txt");
  EXPECT_EQ(failure_finding("nodir\\x.txt"), "Path not found");
  // Here the entry exists, but it is a file and cannot be passed through.
  EXPECT_EQ(failure_finding("plain.txt\\x.txt"), "Path not found");
  EXPECT_EQ(failure_finding("\\nodir\\sub\\x.txt"), "Path not found");
}

TEST_F(LookupTest, WildcardMatchesInByteOrderOfEntries) {
  files_.add_file("/work/AREA1.TXT");
  files_.add_file("/work/area2.txt");
  files_.add_file("/work/AREA10.TXT");
  files_.add_file("/work/area.txt");
  files_.add_file("/work/area1.lst");
  // Uses Delete because Open refuses wildcards. Each call reads files_ afresh, so the file added
  // near the end is seen.
  const auto matches = [&](std::string_view pattern) {
    return find_matches(apply_name_rules(pattern, NameUse::Delete, files_), files_).paths;
  };
  // "?" also matches the end of the part, as the old directory search did.
  EXPECT_EQ(matches("area?.txt"),
            (std::vector<std::string>{"/work/AREA1.TXT", "/work/area.txt", "/work/area2.txt"}));
  EXPECT_EQ(matches("AREA*.*").size(), 5U);
  EXPECT_EQ(matches("*.LST"), (std::vector<std::string>{"/work/area1.lst"}));
  // Without an extension in the pattern only names without one match.
  EXPECT_TRUE(matches("AREA*").empty());
  EXPECT_EQ(matches("area1.txt"), (std::vector<std::string>{"/work/AREA1.TXT"}));
  files_.add_file("/work/Area1.txt");
  // Unlike find, which settles on one entry, this returns both spellings. "R" sorts before "r",
  // which fixes their order.
  EXPECT_EQ(matches("area1.txt"), (std::vector<std::string>{"/work/AREA1.TXT", "/work/Area1.txt"}));
}

}  // namespace
}  // namespace sniplist
