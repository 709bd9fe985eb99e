/*
 * Pins the exact text of the one-line report for a run that could not split the listing. Each
 * table row is turned into a Failure and a DiagnosticFacts, which diagnostic_line() renders, and
 * the result must match the row's line byte for byte. The separate tests cover the line for lack
 * of memory, the figure given for an overlong line, and how a Failure keeps its details when at()
 * raises it anew from another step.
 */
#include "failure/failure_texts.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace sniplist {
namespace {

// One row per kind of end that leaves the listing unsplit: what the run knows, and the line.
struct DiagnosticCase {
  // The rows name their fields with designated initialisers, which C++ accepts only in declaration
  // order, so moving a field here means reordering the rows that set it. Fields left out keep the
  // defaults below.
  const char* name;
  UnsplitEnd end;
  FailureNumber number = FailureNumber::InputPastEndOfFile;
  // With no subject the line names the listing instead; with the listing empty too, as in
  // OutOfMemoryBeforeAName, it goes straight from the program's name to the error.
  std::string subject{};  // the file the failure names; empty: none
  // An errno value whose message follows the failure's own text, or 0 for none. The failures with
  // 0 get a reason in words instead, such as "the disk took fewer bytes than it was given" for
  // DiskFull.
  int system_error = 0;
  // Replaces the reason with the line-end hint when the failure concerns the listing, for input
  // that ends early as for an illegal function call; with TEMP.$$$ as the subject it changes
  // nothing.
  bool lf_only = false;
  std::string listing = "FILES.LST";
  // May differ from the subject: in AreaFileCutShortByTheListing the error is laid to FILES.LST,
  // while AREA2.TXT is the file called incomplete.
  std::string incomplete{};   // the file the failure cut short
  // The advice puts this name in single quotes, because a shell would expand the dollar signs of
  // TEMP.$$$ and rm would look for another file.
  std::string left_behind{};  // the scratch file, left behind
  std::string line{};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DiagnosticCase; a failing row is then reported by its name.
void PrintTo(const DiagnosticCase& c, std::ostream* out) { *out << c.name; }

class DiagnosticLineTest : public ::testing::TestWithParam<DiagnosticCase> {};

TEST_P(DiagnosticLineTest, SaysWhatHappenedToWhichFile) {
  const DiagnosticCase& c = GetParam();
  Failure failure(c.number);
  if (!c.subject.empty()) failure.about(c.subject);
  failure.because(c.system_error);
  DiagnosticFacts facts;
  facts.end = c.end;
  facts.listing = c.listing;
  // facts only points at the failure, which must outlive the diagnostic_line() call. Ends other
  // than Failed have no failure to report, so the one built above is left out for them.
  facts.failure = c.end == UnsplitEnd::Failed ? &failure : nullptr;
  facts.lf_only_listing = c.lf_only;
  facts.incomplete_file = c.incomplete;
  facts.left_behind = c.left_behind;
  EXPECT_EQ(diagnostic_line(facts), c.line);
}

// Kept without a line feed, because the rows add text on both sides. The doubled backslash puts a
// single one before the r in the printed sed command.
constexpr const char* kLfHint =
    "the listing has LF line ends only; sniplist needs CR LF (convert it with unix2dos or "
    "sed 's/$/\\r/')";

// The parts come in a fixed order: file, failure text, reason, advice in brackets, then the
// incomplete file and the one left behind, set apart by semicolons. One errno value can lead to
// different advice: EACCES on the listing says that it must be writable, while on an area file it
// speaks of a read-only file in the way or of the directory. Control bytes in a name are printed
// as \x and two hex digits, so a tab becomes \x09. The errno messages are spelt as the C library
// on Linux gives them.
INSTANTIATE_TEST_SUITE_P(
    Ends, DiagnosticLineTest,
    ::testing::Values(
        DiagnosticCase{.name = "CannotFind",
                       .end = UnsplitEnd::CannotFind,
                       .line = "sniplist: FILES.LST: cannot find it: there is no such file\n"},
        DiagnosticCase{.name = "NoData",
                       .end = UnsplitEnd::NoData,
                       .line = "sniplist: FILES.LST: cannot find it: the file is there but holds "
                               "no data (it is empty, or its first byte is 0x1A, which ends the "
                               "data)\n"},
        DiagnosticCase{
            .name = "NotAListing",
            .end = UnsplitEnd::NotAListing,
            .line = "sniplist: FILES.LST: not a listing: line 9 does not start with ten hyphens\n"},
        DiagnosticCase{.name = "FileSizeLimit",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::DiskFull,
                       .subject = "AREA3.TXT",
                       .system_error = EFBIG,
                       .line = "sniplist: AREA3.TXT: Disk full: File too large (the file size "
                               "limit)\n"},
        DiagnosticCase{.name = "DiskFullShortWrite",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::DiskFull,
                       .subject = "AREA1.TXT",
                       .line = "sniplist: AREA1.TXT: Disk full: the disk took fewer bytes than "
                               "it was given\n"},
        DiagnosticCase{.name = "ReadOnlyListing",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::PathFileAccessError,
                       .subject = "FILES.LST",
                       .system_error = EACCES,
                       .line = "sniplist: FILES.LST: Path/File access error: Permission denied "
                               "(sniplist opens the listing for appending, so it must be "
                               "writable; split a writable copy: cp it into a directory of "
                               "your own, then chmod u+w the copy)\n"},
        DiagnosticCase{.name = "ReadOnlyAreaFile",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::PathFileAccessError,
                       .subject = "AREA1.TXT",
                       .system_error = EACCES,
                       .line = "sniplist: AREA1.TXT: Path/File access error: Permission denied "
                               "(a read-only file of that name is in the way, or the current "
                               "directory is not writable)\n"},
        DiagnosticCase{.name = "LinkAsScratchFile",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::PathFileAccessError,
                       .subject = "TEMP.$$$",
                       .system_error = ELOOP,
                       .line = "sniplist: TEMP.$$$: Path/File access error: Too many levels of "
                               "symbolic links (a symbolic link of that name is in the way; "
                               "sniplist does not write through it)\n"},
        DiagnosticCase{.name = "DirectoryAsListing",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::PathFileAccessError,
                       .subject = "SUB",
                       .system_error = EISDIR,
                       .listing = "SUB",
                       .line = "sniplist: SUB: Path/File access error: Is a directory\n"},
        DiagnosticCase{.name = "Locked",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::PermissionDenied,
                       .subject = "FILES.LST",
                       .line = "sniplist: FILES.LST: Permission denied: another program holds "
                               "the file locked\n"},
        DiagnosticCase{.name = "ListingTooShort",
                       .end = UnsplitEnd::Failed,
                       .line = "sniplist: FILES.LST: Input past end of file: the listing ends "
                               "too early: fewer than nine lines, or a separator or title line "
                               "is its last line\n"},
        DiagnosticCase{
            .name = "LfOnlyListing",
            .end = UnsplitEnd::Failed,
            .lf_only = true,
            .line = std::string("sniplist: FILES.LST: Input past end of file: ") + kLfHint + "\n"},
        DiagnosticCase{
            .name = "LfOnlyOverlongLine",
            .end = UnsplitEnd::Failed,
            .number = FailureNumber::IllegalFunctionCall,
            .lf_only = true,
            .line = std::string("sniplist: FILES.LST: Illegal function call: ") + kLfHint + "\n"},
        // The hint is about the listing: a scratch file read back short gets none.
        DiagnosticCase{.name = "LfHintOnlyForTheListing",
                       .end = UnsplitEnd::Failed,
                       .subject = "TEMP.$$$",
                       .lf_only = true,
                       .line = "sniplist: TEMP.$$$: Input past end of file: the listing ends "
                               "too early: fewer than nine lines, or a separator or title line "
                               "is its last line\n"},
        DiagnosticCase{.name = "MissingDirectory",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::PathNotFound,
                       .subject = "NODIR/FILES.LST",
                       .system_error = ENOENT,
                       .listing = "NODIR/FILES.LST",
                       .line = "sniplist: NODIR/FILES.LST: Path not found: No such file or "
                               "directory\n"},
        DiagnosticCase{.name = "ControlBytesInTheName",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::BadFileName,
                       .subject = "A\tB\x1b[2J.LST",
                       .listing = "A\tB\x1b[2J.LST",
                       .line = "sniplist: A\\x09B\\x1B[2J.LST: Bad file name: the name breaks "
                               "the file name rules (see sniplist(1))\n"},
        // A limit of open files, whatever the failure's own number says of it.
        DiagnosticCase{.name = "OpenFileLimitAtARead",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::FileNotFound,
                       .subject = "TEMP.$$$",
                       .system_error = EMFILE,
                       .line = "sniplist: TEMP.$$$: File not found: Too many open files (the "
                               "limit of open files was reached; raise it with ulimit -n)\n"},
        DiagnosticCase{.name = "SystemFileLimitAtACreate",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::TooManyFiles,
                       .subject = "AREA1.TXT",
                       .system_error = ENFILE,
                       .line = "sniplist: AREA1.TXT: Too many files: Too many open files in "
                               "system (the system's limit of open files was reached, not the "
                               "one ulimit -n sets)\n"},
        // A failed read of the scratch file names it, without the listing's hint.
        DiagnosticCase{.name = "ScratchFileRead",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::DeviceIoError,
                       .subject = "TEMP.$$$",
                       .system_error = EIO,
                       .left_behind = "TEMP.$$$",
                       .line = "sniplist: TEMP.$$$: Device I/O error: Input/output error; "
                               "TEMP.$$$ is left behind (rm 'TEMP.$$$' once done)\n"},
        DiagnosticCase{.name = "AreaFileCutShort",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::DiskFull,
                       .subject = "AREA133.TXT",
                       .system_error = ENOSPC,
                       .incomplete = "AREA133.TXT",
                       .left_behind = "TEMP.$$$",
                       .line = "sniplist: AREA133.TXT: Disk full: No space left on device; "
                               "AREA133.TXT is incomplete; TEMP.$$$ is left behind (rm "
                               "'TEMP.$$$' once done)\n"},
        DiagnosticCase{.name = "AreaFileCutShortByTheListing",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::DeviceIoError,
                       .subject = "FILES.LST",
                       .system_error = EIO,
                       .incomplete = "AREA2.TXT",
                       .line = "sniplist: FILES.LST: Device I/O error: Input/output error; "
                               "AREA2.TXT is incomplete\n"},
        DiagnosticCase{.name = "OutOfMemoryBeforeAName",
                       .end = UnsplitEnd::Failed,
                       .number = FailureNumber::OutOfMemory,
                       .listing = "",
                       .line = "sniplist: Out of memory: there is no memory left for the run\n"}),
    [](const ::testing::TestParamInfo<DiagnosticCase>& row) { return row.param.name; });

// The report's details survive the hand-over from a shared operation to the step that called it.
// Said at the start of a run that has no memory to begin with, where no string can be made.
TEST(DiagnosticLineTest, NoMemoryLineIsTheOneMadeForOutOfMemory) {
  const Failure failure(FailureNumber::OutOfMemory);
  // The end and the listing are left at their defaults, so the test relies on those defaults
  // giving the report of a failed run that has no file to name.
  DiagnosticFacts facts;
  facts.failure = &failure;
  // The expected line is built, not spelt out, so a change of wording in diagnostic_line() that
  // no_memory_line() does not follow shows up here.
  EXPECT_EQ(no_memory_line(), diagnostic_line(facts));
}

// The longest line is the text rules' figure, written with its thousands set apart.
TEST(DiagnosticLineTest, OverlongLineNamesTheLongestLineHeld) {
  const Failure failure = Failure(FailureNumber::IllegalFunctionCall).about("FILES.LST");
  // 999 and 1000 lie on either side of the first comma and 1234567 needs two, so the grouping is
  // checked beyond the one figure of 32,767.
  const struct {
    std::size_t longest;
    const char* figure;
  } cases[] = {{32767, "32,767"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}};
  for (const auto& c : cases) {
    // The LF-only flag is not set here: with it the same failure would give the line-end hint in
    // place of the length.
    DiagnosticFacts facts;
    facts.listing = "FILES.LST";
    facts.failure = &failure;
    facts.longest_line = c.longest;
    EXPECT_EQ(diagnostic_line(facts),
              std::string("sniplist: FILES.LST: Illegal function call: a line of the listing is "
                          "longer than ") +
                  c.figure + " bytes\n");
  }
}

TEST(DiagnosticLineTest, DetailsSurviveRaisingAtTheCallingStep) {
  Failure raised = Failure(FailureNumber::DiskFull).about("AREA2.TXT").because(ENOSPC);
  // at() gives a new Failure that keeps the subject and errno but carries the place of this call.
  // The two objects have to be made on different source lines, because their line() values are
  // expected to differ.
  const Failure moved = raised.at(CallSite::here());
  EXPECT_EQ(moved.subject(), "AREA2.TXT");
  EXPECT_EQ(moved.system_error(), ENOSPC);
  EXPECT_NE(moved.line(), raised.line());
  // The first step to say it wins: an outer step does not rename the file.
  raised.about("FILES.LST").because(EIO);
  // The second about() and because() leave the first values in place, so an outer step can call
  // them without asking whether an inner one already did: AREA2.TXT and ENOSPC stay, FILES.LST and
  // EIO are dropped.
  EXPECT_EQ(raised.subject(), "AREA2.TXT");
  EXPECT_EQ(raised.system_error(), ENOSPC);
}

}  // namespace
}  // namespace sniplist
