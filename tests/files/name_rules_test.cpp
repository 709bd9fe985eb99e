/*
 * Checks how a file name given as text turns into a full name on drive C or is refused with a
 * failure text, while a fake file system supplies the current directory. A table of names runs
 * through one parameterised test, which compares both the resulting text and the failure. Separate
 * tests cover refused bytes, the length limit, an unknown current directory, the components behind
 * the text and the details that a refusal carries to the diagnostic. The last test converts single
 * directory entries to their 8+3 form, apart from the rules for given names.
 */
#include "files/name_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "failure/failure.hpp"
#include "failure/failure_texts.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/fake_file_system.hpp"

namespace sniplist {
namespace {

// One row of the table. Each row fills either the full name or the failure and leaves the other
// empty, and the test compares both, so a row also states what must not happen.
struct NameCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and hold only
  // letters, digits or underscores, as GoogleTest demands.
  const char* name;
  std::string given;
  NameUse use;
  std::string full;     // the full name's text, when the rules accept the name
  std::string failure;  // else the failure text
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside NameCase.
// Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.given << '"'; }

class NameRulesTest : public ::testing::TestWithParam<NameCase> {
 protected:
  // The "+" here would be refused in a given name, and the lower case would be changed there. Both
  // must come through untouched in the expected results.
  NameRulesTest() { files_.set_current_directory("/home/u/my+stuff"); }
  FakeFileSystem files_;
};

TEST_P(NameRulesTest, GivesTheFullNameOrRefuses) {
  const NameCase& c = GetParam();
  // Assigned only when the rules return a name. A refusal leaves it empty, which matches the empty
  // full name in the rows that expect a failure.
  std::string full;
  const std::string failure =
      failure_of([&] { full = apply_name_rules(c.given, c.use, files_).text(); });
  EXPECT_EQ(failure, c.failure);
  EXPECT_EQ(full, c.full);
}

constexpr NameUse kOpen = NameUse::Open;
constexpr NameUse kDelete = NameUse::Delete;
// The fixture's current directory in the form of a full name, with a separator at the end so that
// a row can append the upper-cased name directly.
const std::string kHere = "C:\\home\\u\\my+stuff\\";

// The rows trace the 8+3 step: "abcdefghijklmno" gives eight letters to the base, three to the
// extension and loses the rest, and "listing.text" loses its last letter, but "downloads.txt"
// keeps a base of nine. Each ".." takes off one of the current directory's three components, so
// three reach the root and a fourth is refused. Drive D shows the order of the checks: without a
// separator after the colon the device fails before the name is looked at, with one the bad name
// is reported first.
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
  // Wildcards, separators, the dot and the colon are absent because they have a meaning of their
  // own, which the table covers.
  std::string bad = "\"+,;<=>[]|";
  for (int c = 1; c < 0x20; ++c) {
    bad += static_cast<char>(c);
  }
  // Appends a real zero byte. Appending the literal "\0" would add nothing, since it would be read
  // as an empty C string.
  bad += std::string(1, '\0');
  for (char c : bad) {
    // Traced as a number, because most of these bytes can't be printed.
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
  // Grows by eight characters from 2 to 130 and is then cut to 129. Each component stays within
  // eight letters, so length alone can decide the outcome.
  std::string name = "C:";
  while (name.size() < 129) {
    name += "\\ABCDEFG";
  }
  name.resize(129);
  EXPECT_EQ(failure_of([&] { apply_name_rules(name, NameUse::Open, files); }), "");
  // The X only makes the last component seven letters long, which is fine in itself. The refusal
  // comes from the count of 130.
  EXPECT_EQ(failure_of([&] { apply_name_rules(name + "X", NameUse::Open, files); }),
            "Bad file name");
  EXPECT_EQ(failure_of([&] { apply_name_rules("FILES.LST", NameUse::Open, files); }), "");
}

TEST(FileNames, UnknownCurrentDirectoryOnlyMattersForRelativeNames) {
  FakeFileSystem files;
  // Stands for a host that can't tell its current directory.
  files.set_current_directory(std::nullopt);
  EXPECT_EQ(failure_of([&] { apply_name_rules("FILES.LST", NameUse::Open, files); }),
            "Device unavailable");
  // A drive without a separator after it is still relative, so it needs the current directory as
  // much as the bare name does.
  EXPECT_EQ(failure_of([&] { apply_name_rules("C:FILES.LST", NameUse::Open, files); }),
            "Device unavailable");
  EXPECT_EQ(failure_of([&] { apply_name_rules("\\FILES.LST", NameUse::Open, files); }), "");
}

TEST(FileNames, CurrentDirectoryComponentsAreExact) {
  FakeFileSystem files;
  files.set_current_directory("/home/My Docs");
  const FullName full = apply_name_rules("a\\b.txt", NameUse::Open, files);
  // Components from the current directory are marked true and keep their exact spelling. Those
  // from the given name are marked false and carry the upper-cased form together with the spelling
  // as typed.
  const std::vector<NameComponent> expected{
      {"home", true, {}}, {"My Docs", true, {}}, {"A", false, "a"}, {"B.TXT", false, "b.txt"}};
  EXPECT_EQ(full.components, expected);
}

// A refusal carries what the diagnostic offers as the way out: a name the rules accept for a
// link, the name as a host path for its target, and the limit.
TEST(FileNames, RefusalCarriesTheWayOut) {
  FakeFileSystem files;
  files.set_current_directory("/work");
  // The accepted name is built from what can be kept: "files.2024.lst" keeps its first and last
  // parts, "my+list.text" drops the plus and the fourth extension letter, and ".profile", which
  // has no base, gets LISTING in front of PRO. The host path keeps the typed spelling but loses
  // the drive and uses slashes.
  const struct {
    std::string given;
    std::string accepted;
    std::string host_path;
  } cases[] = {
      {"files.2024.lst", "FILES.LST", "files.2024.lst"},
      {"C:\\lists\\.profile", "LISTING.PRO", "/lists/.profile"},
      {"d/my+list.text", "MYLIST.TEX", "d/my+list.text"},
      {std::string(130, 'a'), "AAAAAAAA", std::string(130, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    try {
      apply_name_rules(c.given, NameUse::Open, files);
      // Without this a name that is wrongly accepted would skip the checks in the handler and
      // pass.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      // Must stop the test here, since the next lines go through the pointer.
      ASSERT_NE(failure.name_fault(), nullptr);
      EXPECT_EQ(failure.name_fault()->accepted, c.accepted);
      EXPECT_EQ(failure.name_fault()->host_path, c.host_path);
      EXPECT_EQ(failure.name_fault()->limit, kMaxNameLength);
    }
  }
}

// A separator at the end names a directory; a run of them leaves an empty part. The fault
// carries the separators as typed, and for a run the name written with one in its place.
TEST(FileNames, SeparatorFaultsNameTheSeparators) {
  FakeFileSystem files;
  files.set_current_directory("/work");
  // The part is the first run only, while the corrected name mends all of them: each run shrinks
  // to its first separator, so the three after "a" become one backslash and the two after "b" one
  // slash. A separator at the end offers no corrected name.
  const struct {
    std::string given;
    NameRule rule;
    std::string part;
    std::string single_separators;
  } cases[] = {
      {"sub/", NameRule::Directory, "/", ""},
      {"c:\\lists\\", NameRule::Directory, "\\", ""},
      {"sub//x.lst", NameRule::EmptyPart, "//", "sub/x.lst"},
      {"a\\/\\b//c.lst", NameRule::EmptyPart, "\\/\\", "a\\b/c.lst"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    try {
      apply_name_rules(c.given, NameUse::Open, files);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      ASSERT_NE(failure.name_fault(), nullptr);
      EXPECT_EQ(failure.name_fault()->rule, c.rule);
      EXPECT_EQ(failure.name_fault()->part, c.part);
      EXPECT_EQ(failure.name_fault()->single_separators, c.single_separators);
    }
  }
}

// Unlike a given name, an entry that breaks the rules still gets a form. "archive.tar.gz" stops
// after three extension letters, ".bashrc" has an empty base, and "longlisting." moves the letters
// after the eighth into its empty extension.
TEST(FileNames, EightThreeFormOfHostEntries) {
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

}  // namespace
}  // namespace sniplist
