#include "files/file_channels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "failure/failure.hpp"
#include "failure/failure_texts.hpp"
#include "files/write_behind.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/forwarding_file_system.hpp"

namespace sniplist {
namespace {

using Call = FakeFileSystem::Call;

class FileChannelsTest : public ::testing::Test {
 protected:
  FileChannelsTest() {
    files_.set_current_directory("/run");
    files_.add_directory("/run");
  }

  std::string failure_opening(std::string_view name, int channel, OpenMode mode,
                              NameOwner owner = NameOwner::Program) {
    return failure_of([&] { channels_.open(name, channel, mode, owner); });
  }

  // One use of the scratch file as the naming step makes it: `text` written as a line on
  // channel 3, then everything read back.
  std::string write_and_read_back(const std::string& text) {
    channels_.open("TEMP.$$$", 3, OpenMode::Write);
    channels_.write_line(3, text);
    channels_.close(3);
    channels_.open("TEMP.$$$", 3, OpenMode::Read);
    ReadChannel& reader = channels_.reader(3);
    std::string bytes;
    while (reader.fill()) {
      bytes += reader.buffered();
      reader.consume(reader.buffered().size());
    }
    channels_.close(3);
    return bytes;
  }

  FakeFileSystem files_;
  FileChannels channels_{files_};
};

TEST_F(FileChannelsTest, ChannelNumbersOutsideTheRangeAreRefused) {
  for (int channel : {0, -1, 256, 1000}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(failure_opening("A.TXT", channel, OpenMode::Write), "Bad file name or number");
    EXPECT_EQ(failure_of([&] { channels_.write_line(channel, "x"); }), "Bad file name or number");
    EXPECT_FALSE(channels_.is_open(channel));
    EXPECT_EQ(failure_of([&] { channels_.close(channel); }), "");
  }
  EXPECT_EQ(failure_opening("A.TXT", 255, OpenMode::Write), "");
  EXPECT_EQ(failure_opening("", 1, OpenMode::Write), "Bad file name or number");
}

TEST_F(FileChannelsTest, ModesAndFreeChannels) {
  files_.add_file("/run/list.txt", "data");
  channels_.open("LIST.TXT", 1, OpenMode::Read);
  EXPECT_EQ(failure_opening("OTHER.TXT", 1, OpenMode::Write), "File already open");
  EXPECT_EQ(failure_of([&] { channels_.write_line(1, "x"); }), "Bad file mode");
  EXPECT_EQ(failure_of([&] { channels_.write_line(2, "x"); }), "Bad file name or number");
  EXPECT_EQ(failure_of([&] { channels_.reader(2); }), "Bad file name or number");
  channels_.open("OUT.TXT", 2, OpenMode::Write);
  EXPECT_EQ(failure_of([&] { channels_.reader(2); }), "Bad file mode");
  ASSERT_TRUE(channels_.reader(1).fill());
  EXPECT_EQ(channels_.reader(1).buffered(), "data");
  // Reading the same file twice is allowed.
  EXPECT_EQ(failure_opening("list.txt", 3, OpenMode::Read), "");
  channels_.close_all();
  for (int channel : {1, 2, 3}) {
    EXPECT_FALSE(channels_.is_open(channel));
  }
  EXPECT_EQ(files_.open_handles(), 0);
}

TEST_F(FileChannelsTest, LinesAreBufferedAndEndInCrLf) {
  channels_.open("OUT.TXT", 2, OpenMode::Write);
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = "line " + std::to_string(i);
    channels_.write_line(2, text);
    expected += text + "\r\n";
  }
  channels_.write_line(2, "");
  expected += "\r\n";
  EXPECT_EQ(files_.writes(), 0);
  channels_.close(2);
  EXPECT_EQ(files_.writes(), 1);
  EXPECT_EQ(files_.bytes("/run/OUT.TXT"), expected);
}

TEST_F(FileChannelsTest, LineLongerThanTheBufferIsWrittenWhole) {
  channels_.open("OUT.TXT", 2, OpenMode::Write);
  const std::string big(3 * 1024 * 1024 + 17, 'x');
  channels_.write_line(2, "head");
  channels_.write_line(2, big);
  channels_.write_line(2, "tail");
  channels_.close(2);
  EXPECT_EQ(files_.bytes("/run/OUT.TXT"), "head\r\n" + big + "\r\ntail\r\n");
}

TEST_F(FileChannelsTest, DiskFullClosesAtOnceAndKeepsWhatWasStored) {
  channels_.open("OUT.TXT", 2, OpenMode::Write);
  files_.fail_write(1, HostError::None, 4);  // a short write: the medium took four bytes
  channels_.write_line(2, "abcdefgh");
  EXPECT_EQ(failure_of([&] { channels_.close(2); }), "Disk full");
  EXPECT_FALSE(channels_.is_open(2));
  EXPECT_EQ(files_.open_handles(), 0);
  EXPECT_EQ(files_.bytes("/run/OUT.TXT"), "abcd");
  // The end of the run closes everything again without a second failure.
  EXPECT_EQ(failure_of([&] { channels_.close_all(); }), "");
}

TEST_F(FileChannelsTest, NoSpaceDuringALongLineFreesTheChannel) {
  channels_.open("OUT.TXT", 2, OpenMode::Append);
  files_.fail_write(1, HostError::NoSpace, 100);
  EXPECT_EQ(failure_of([&] { channels_.write_line(2, std::string(2 * 1024 * 1024, 'y')); }),
            "Disk full");
  EXPECT_FALSE(channels_.is_open(2));
  EXPECT_EQ(files_.bytes("/run/OUT.TXT"), std::string(100, 'y'));
  EXPECT_EQ(failure_of([&] { channels_.write_line(2, "x"); }), "Bad file name or number");
}

// An existing file is rewritten in place and cut to what was written, so it ends up holding
// exactly the new lines, also when the medium fills up on the way.
TEST_F(FileChannelsTest, WritingReplacesWhatTheFileHeld) {
  files_.add_file("/run/OLD.TXT", std::string(300, 'o'));
  channels_.open("OLD.TXT", 2, OpenMode::Write);
  channels_.write_line(2, " 1 ");
  channels_.close(2);
  EXPECT_EQ(files_.bytes("/run/OLD.TXT"), " 1 \r\n");

  files_.add_file("/run/FULL.TXT", std::string(300, 'o'));
  channels_.open("FULL.TXT", 2, OpenMode::Write);
  files_.fail_write(files_.writes() + 1, HostError::NoSpace, 3);
  channels_.write_line(2, "abcdef");
  EXPECT_EQ(failure_of([&] { channels_.close(2); }), "Disk full");
  EXPECT_EQ(files_.bytes("/run/FULL.TXT"), "abc");
}

TEST_F(FileChannelsTest, LongTextsKeepTheirPlaceAmongBufferedLines) {
  channels_.open("OUT.TXT", 2, OpenMode::Write);
  const std::string run(100 * 1024, 'b');
  channels_.write_line(2, "a");
  channels_.write_line(2, run);
  channels_.write_line(2, "c");
  channels_.write_line(2, run);
  channels_.close(2);
  EXPECT_EQ(files_.bytes("/run/OUT.TXT"), "a\r\n" + run + "\r\nc\r\n" + run + "\r\n");
}

// Runs of whole lines, as the splitter hands them over, go in as they stand: no line end is
// added, whichever way the bytes reach the file (at once, straight from the caller's memory,
// or through full buffers written behind), and what is buffered keeps its place.
TEST_F(FileChannelsTest, WholeLinesGoInAsTheyStand) {
  std::string lines;
  while (lines.size() < 100 * 1024) {
    lines += "entry " + std::to_string(lines.size()) + "\r\n";
  }
  std::string longer;
  while (longer.size() < 700 * 1024) {
    longer += lines;
  }
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "written behind" : "written at once");
    FakeFileSystem files;
    files.set_io_alongside(behind);
    FileChannels channels(files);
    channels.open("\\OUT.TXT", 2, OpenMode::Write);
    channels.write_line(2, "a");
    channels.write_lines(2, "b\r\nc\r\n");
    channels.write_lines(2, lines);
    channels.write_line(2, "d");
    channels.write_lines(2, longer);
    channels.write_lines(2, lines);
    channels.close(2);
    EXPECT_EQ(files.bytes("/OUT.TXT"), "a\r\nb\r\nc\r\n" + lines + "d\r\n" + longer + lines);
  }
}

// No write hands the medium more than a piece, however the bytes reach the file: a long run
// written straight from the caller's memory, full buffers written behind, the file kept open
// and written at offsets, and in every way the buffer's last bytes written out at the close.
TEST_F(FileChannelsTest, NoWriteHandsOverMoreThanAPiece) {
  std::string run;
  while (run.size() < 700 * 1024) {
    run += "entry " + std::to_string(run.size()) + "\r\n";
  }
  const struct {
    const char* way;
    bool behind;
    bool at_offsets;
  } cases[] = {{"at once", false, false}, {"behind", true, false}, {"at offsets", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    FakeFileSystem files;
    files.set_io_alongside(c.behind);
    FileChannels channels(files);
    if (c.at_offsets) {
      channels.keep_open_between_uses("OUT.TXT");
    }
    channels.open("OUT.TXT", 2, OpenMode::Write);
    channels.write_lines(2, run);
    std::string expected = run;
    // Short lines, so that the buffer holds more than a piece at the close.
    for (int i = 0; expected.size() < run.size() + 200 * 1024; ++i) {
      const std::string line = "short " + std::to_string(i);
      channels.write_line(2, line);
      expected += line + "\r\n";
    }
    channels.close(2);
    EXPECT_TRUE(files.bytes("/OUT.TXT") == expected);
    std::size_t largest = 0;
    for (const std::string& line : files.log()) {
      if (line.starts_with("write ")) {
        largest = std::max<std::size_t>(largest, std::stoul(line.substr(line.rfind(' ') + 1)));
      }
    }
    EXPECT_LE(largest, WriteBehind::kWritePiece);
  }
}

// The medium fills up part-way through a long text: the file holds the pieces it took and
// nothing of what it held before.
TEST_F(FileChannelsTest, DiskFullPartWayThroughALongTextKeepsThePiecesTaken) {
  files_.add_file("/run/OLD.TXT", std::string(3 * 1024 * 1024, 'o'));
  channels_.open("OLD.TXT", 2, OpenMode::Write);
  files_.fail_write(3, HostError::NoSpace, 100);
  EXPECT_EQ(failure_of([&] { channels_.write_line(2, std::string(2 * 1024 * 1024, 'y')); }),
            "Disk full");
  EXPECT_TRUE(files_.bytes("/run/OLD.TXT") == std::string(2 * WriteBehind::kWritePiece + 100, 'y'));
}

TEST_F(FileChannelsTest, WriteFailuresByCondition) {
  const std::pair<HostError, const char*> cases[] = {
      {HostError::NoSpace, "Disk full"},
      {HostError::Locked, "Permission denied"},
      {HostError::WriteProtected, "Permission denied"},
      {HostError::AccessDenied, "Path/File access error"},
      {HostError::Io, "Device I/O error"},
      {HostError::NoMedium, "Disk not ready"},
      {HostError::NoDevice, "Device unavailable"},
      {HostError::Other, "Device I/O error"},
  };
  for (const auto& [error, text] : cases) {
    SCOPED_TRACE(text);
    FakeFileSystem files;
    FileChannels channels(files);
    channels.open("\\OUT.TXT", 2, OpenMode::Write);
    files.fail(Call::Write, "/OUT.TXT", error);
    channels.write_line(2, "x");
    EXPECT_EQ(failure_of([&] { channels.close(2); }), text);
    EXPECT_FALSE(channels.is_open(2));
    EXPECT_EQ(files.open_handles(), 0);
  }
}

TEST_F(FileChannelsTest, CloseAllClosesTheRestAfterAFailureAndReportsTheFirst) {
  channels_.open("A.TXT", 2, OpenMode::Write);
  channels_.open("B.TXT", 3, OpenMode::Write);
  channels_.open("C.TXT", 4, OpenMode::Write);
  channels_.write_line(2, "a");
  channels_.write_line(3, "b");
  channels_.write_line(4, "c");
  files_.fail(Call::Write, "/run/A.TXT", HostError::NoSpace);
  files_.fail(Call::Write, "/run/B.TXT", HostError::Io);
  EXPECT_EQ(failure_of([&] { channels_.close_all(); }), "Disk full");
  EXPECT_EQ(files_.open_handles(), 0);
  EXPECT_EQ(files_.bytes("/run/C.TXT"), "c\r\n");
}

TEST_F(FileChannelsTest, DestructorWritesOutQuietly) {
  {
    FileChannels channels(files_);
    channels.open("KEPT.TXT", 2, OpenMode::Write);
    channels.write_line(2, "kept");
    channels.open("LOST.TXT", 3, OpenMode::Write);
    channels.write_line(3, "lost");
    files_.fail(Call::Write, "/run/LOST.TXT", HostError::Io);
  }
  EXPECT_EQ(files_.bytes("/run/KEPT.TXT"), "kept\r\n");
  EXPECT_EQ(files_.open_handles(), 0);
}

struct OpenFailureCase {
  OpenMode mode;
  HostError error;
  const char* failure;
};

TEST_F(FileChannelsTest, OpenFailuresByModeAndCondition) {
  const OpenFailureCase cases[] = {
      {OpenMode::Read, HostError::NoDirectory, "Path not found"},
      {OpenMode::Read, HostError::Locked, "Permission denied"},
      {OpenMode::Read, HostError::AccessDenied, "Path/File access error"},
      {OpenMode::Read, HostError::IsDirectory, "Path/File access error"},
      {OpenMode::Read, HostError::NotFound, "File not found"},
      {OpenMode::Read, HostError::Other, "File not found"},
      {OpenMode::Read, HostError::WriteProtected, "Permission denied"},
      {OpenMode::Read, HostError::Io, "Device I/O error"},
      {OpenMode::Read, HostError::NoMedium, "Disk not ready"},
      {OpenMode::Read, HostError::MediumType, "Disk-media error"},
      {OpenMode::Read, HostError::NoDevice, "Device unavailable"},
      {OpenMode::Write, HostError::NoDirectory, "Path not found"},
      {OpenMode::Write, HostError::DirectoryFull, "Too many files"},
      {OpenMode::Write, HostError::Locked, "Permission denied"},
      {OpenMode::Write, HostError::AccessDenied, "Path/File access error"},
      {OpenMode::Write, HostError::IsDirectory, "Path/File access error"},
      {OpenMode::Write, HostError::IsLink, "Path/File access error"},
      {OpenMode::Write, HostError::Other, "Too many files"},
      {OpenMode::Write, HostError::WriteProtected, "Permission denied"},
      {OpenMode::Append, HostError::NoDirectory, "Path not found"},
      {OpenMode::Append, HostError::DirectoryFull, "Too many files"},
      {OpenMode::Append, HostError::Locked, "Permission denied"},
      {OpenMode::Append, HostError::AccessDenied, "Path/File access error"},
      {OpenMode::Append, HostError::Other, "Path/File access error"},
      {OpenMode::Append, HostError::NoSpace, "Path/File access error"},
      {OpenMode::Append, HostError::Io, "Device I/O error"},
  };
  files_.add_file("/run/x.txt", "keep");
  for (const OpenFailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.failure) + " for mode " + std::to_string(static_cast<int>(c.mode)) +
                 ", error " + std::to_string(static_cast<int>(c.error)));
    files_.fail(Call::Open, "/run/x.txt", c.error);
    EXPECT_EQ(failure_opening("X.TXT", 1, c.mode), c.failure);
    EXPECT_FALSE(channels_.is_open(1));
  }
  EXPECT_EQ(files_.bytes("/run/x.txt"), "keep");
}

TEST_F(FileChannelsTest, MissingFilesByMode) {
  EXPECT_EQ(failure_opening("NONE.TXT", 1, OpenMode::Read), "File not found");
  EXPECT_EQ(failure_opening("NODIR\\NONE.TXT", 1, OpenMode::Read), "Path not found");
  EXPECT_EQ(failure_opening("NODIR\\NONE.TXT", 1, OpenMode::Write), "Path not found");
  EXPECT_EQ(failure_opening("NODIR\\NONE.TXT", 1, OpenMode::Append), "Path not found");
  EXPECT_EQ(failure_opening("*.TXT", 1, OpenMode::Append), "Bad file name");
  EXPECT_FALSE(files_.has("/run/NONE.TXT"));
  channels_.open("new.txt", 1, OpenMode::Append);
  channels_.close(1);
  EXPECT_TRUE(files_.has("/run/NEW.TXT"));
  EXPECT_EQ(files_.bytes("/run/NEW.TXT"), "");
}

TEST_F(FileChannelsTest, ReadOnlyFileIsRefusedBeforeAnyOpen) {
  files_.add_file("/run/ro.txt", "precious", /*owner_writable=*/false);
  EXPECT_EQ(failure_opening("RO.TXT", 2, OpenMode::Write), "Path/File access error");
  EXPECT_EQ(failure_opening("RO.TXT", 2, OpenMode::Append), "Path/File access error");
  EXPECT_EQ(failure_of([&] { channels_.remove("RO.TXT"); }), "Path/File access error");
  for (const std::string& line : files_.log()) {
    EXPECT_EQ(line.rfind("open", 0), std::string::npos) << line;
    EXPECT_EQ(line.rfind("remove", 0), std::string::npos) << line;
  }
  EXPECT_EQ(files_.bytes("/run/ro.txt"), "precious");
  EXPECT_EQ(failure_opening("RO.TXT", 1, OpenMode::Read), "");
}

TEST_F(FileChannelsTest, SameFileOpenElsewhereIsRefused) {
  files_.add_file("/run/area1.txt", "listing");
  files_.add_link("/run/alias.txt", "/run/area1.txt");
  channels_.open("AREA1.TXT", 1, OpenMode::Read);
  EXPECT_EQ(failure_opening("area1.txt", 3, OpenMode::Append), "File already open");
  EXPECT_EQ(failure_opening("C:\\RUN\\..\\RUN\\AREA1.TXT", 3, OpenMode::Write),
            "File already open");
  EXPECT_EQ(failure_opening("ALIAS.TXT", 3, OpenMode::Write, NameOwner::User), "File already open");
  EXPECT_EQ(failure_of([&] { channels_.remove("AREA1.TXT"); }), "File already open");
  EXPECT_EQ(failure_of([&] { channels_.remove("AREA?.TXT"); }), "File already open");
  EXPECT_EQ(files_.bytes("/run/area1.txt"), "listing");
  // A file not yet made, open for writing, is the same file under the same path.
  channels_.open("NEW.TXT", 2, OpenMode::Write);
  EXPECT_EQ(failure_opening("new.txt", 3, OpenMode::Append), "File already open");
}

TEST_F(FileChannelsTest, RefusedLinkIsNeverOpened) {
  files_.add_file("/run/target.txt", "target");
  files_.add_link("/run/TEMP.$$$", "/run/target.txt");
  files_.add_link("/run/DANGLING.TXT", "/run/nowhere.txt");
  EXPECT_EQ(failure_opening("temp.$$$", 2, OpenMode::Write), "Path/File access error");
  EXPECT_EQ(failure_opening("DANGLING.TXT", 2, OpenMode::Append), "Path/File access error");
  EXPECT_EQ(files_.bytes("/run/target.txt"), "target");
  EXPECT_FALSE(files_.has("/run/nowhere.txt"));
  EXPECT_EQ(failure_opening("temp.$$$", 1, OpenMode::Read, NameOwner::User), "");
}

TEST_F(FileChannelsTest, AppendStopsAtAnEndMarkNearTheEnd) {
  struct AppendCase {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::string long_head = std::string(10, 'h') + '\x1A' + std::string(200, 'b');
  const AppendCase cases[] = {
      {"plain", "abc\r\n", "abc\r\nNEW\r\n"},
      {"mark at end", "abc\x1A", "abcNEW\r\n"},
      {"mark inside covered, rest kept", std::string("abc\x1A") + "defghijk", "abcNEW\r\nhijk"},
      {"first of two marks", "a\x1A\x1Az", "aNEW\r\n"},
      {"mark too far from the end", long_head, long_head + "NEW\r\n"},
      {"empty", "", "NEW\r\n"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name);
    files_.add_file("/run/a.txt", c.before);
    channels_.open("A.TXT", 2, OpenMode::Append);
    channels_.write_line(2, "NEW");
    channels_.close(2);
    EXPECT_EQ(files_.bytes("/run/a.txt"), c.after);
  }
}

TEST_F(FileChannelsTest, RemoveDeletesOrdinaryMatchesInByteOrder) {
  files_.add_file("/run/area2.txt");
  files_.add_file("/run/AREA1.TXT");
  files_.add_file("/run/AREA10.TXT");
  files_.add_directory("/run/AREA3.TXT");
  files_.add_file("/run/.txt");
  files_.add_file("/run/keep.lst");
  channels_.remove("area?.txt");
  EXPECT_FALSE(files_.has("/run/AREA1.TXT"));
  EXPECT_FALSE(files_.has("/run/area2.txt"));
  EXPECT_TRUE(files_.has("/run/AREA10.TXT"));
  EXPECT_TRUE(files_.has("/run/AREA3.TXT"));
  std::vector<std::string> removed;
  for (const std::string& line : files_.log()) {
    if (line.rfind("remove ", 0) == 0) {
      removed.push_back(line);
    }
  }
  EXPECT_EQ(removed, (std::vector<std::string>{"remove /run/AREA1.TXT", "remove /run/area2.txt"}));
  // A hidden entry never matches, even where its 8+3 form would.
  channels_.remove("*.TXT");
  EXPECT_TRUE(files_.has("/run/.txt"));
  EXPECT_FALSE(files_.has("/run/AREA10.TXT"));
  EXPECT_TRUE(files_.has("/run/keep.lst"));
}

// Every spelling of the name goes, not only the one an open would pick: otherwise the next open
// for writing would find the one left over and write area 1 into area1.txt.
TEST_F(FileChannelsTest, RemoveWithoutWildcardsDeletesEveryCaseOfTheName) {
  files_.add_file("/run/AREA1.TXT", "old run");
  files_.add_file("/run/area1.txt", "older run");
  files_.add_file("/run/Area1.Txt");
  files_.add_file("/run/AREA10.TXT");
  EXPECT_TRUE(channels_.exists("AREA1.TXT", NameOwner::User));  // read into the index first
  channels_.remove("area1.txt");
  EXPECT_FALSE(files_.has("/run/AREA1.TXT"));
  EXPECT_FALSE(files_.has("/run/area1.txt"));
  EXPECT_FALSE(files_.has("/run/Area1.Txt"));
  EXPECT_TRUE(files_.has("/run/AREA10.TXT"));
  channels_.open("AREA1.TXT", 2, OpenMode::Write);
  channels_.close(2);
  EXPECT_TRUE(files_.has("/run/AREA1.TXT"));
}

// A directory that may be searched but not read: only the name's own bytes can be found.
TEST_F(FileChannelsTest, RemoveInUnreadableDirectoryFindsTheExactName) {
  files_.add_file("/run/X.TXT");
  files_.add_file("/run/y.txt");
  files_.fail(Call::ListDirectory, "/run", HostError::AccessDenied);
  channels_.remove("x.txt");
  EXPECT_FALSE(files_.has("/run/X.TXT"));
  EXPECT_EQ(failure_of([&] { channels_.remove("Y.TXT"); }), "File not found");
  EXPECT_TRUE(files_.has("/run/y.txt"));
}

TEST_F(FileChannelsTest, RemoveFindingNothingIsFileNotFound) {
  files_.add_directory("/run/DIR.TXT");
  for (const char* name : {"NONE.TXT", "NONE*.TXT", "NODIR\\X.TXT", "DIR.TXT", "D:\\X.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failure_of([&] { channels_.remove(name); }), "File not found");
  }
  EXPECT_EQ(failure_of([&] { channels_.remove("D:X.TXT"); }), "Device unavailable");
}

TEST_F(FileChannelsTest, RemoveFailuresByCondition) {
  const std::pair<HostError, const char*> cases[] = {
      {HostError::AccessDenied, "Path/File access error"},
      {HostError::NotFound, "File not found"},
      {HostError::Other, "File not found"},
      {HostError::WriteProtected, "Permission denied"},
      {HostError::Io, "Device I/O error"},
  };
  files_.add_file("/run/x.txt");
  for (const auto& [error, text] : cases) {
    SCOPED_TRACE(text);
    files_.fail(Call::Remove, "/run/x.txt", error);
    EXPECT_EQ(failure_of([&] { channels_.remove("X.TXT"); }), text);
  }
}

TEST_F(FileChannelsTest, RemoveRefusalDeletesNothing) {
  files_.add_file("/run/area1.txt");
  files_.add_file("/run/area2.txt", "", /*owner_writable=*/false);
  EXPECT_EQ(failure_of([&] { channels_.remove("AREA*.TXT"); }), "Path/File access error");
  EXPECT_TRUE(files_.has("/run/area1.txt"));
}

// Whatever stands under the name counts, so that the step that clears a name away meets a
// directory or a link there itself, instead of leaving it to a later step.
TEST_F(FileChannelsTest, ExistsForWhateverStandsUnderTheName) {
  files_.add_file("/run/temp.$$$");
  files_.add_directory("/run/sub");
  files_.add_file("/run/target.lst");
  files_.add_link("/run/good.lst", "/run/target.lst");
  files_.add_link("/run/gone.lst", "/run/missing.lst");
  const std::pair<const char*, bool> cases[] = {
      {"TEMP.$$$", true},
      {"SUB", true},
      {"GOOD.LST", true},
      {"GONE.LST", true},
      {"OTHER.$$$", false},
      {"NODIR\\TEMP.$$$", false},
      // A name the rules refuse names no file; the open that follows reports it.
      {"A.B.C", false},
      {"*.$$$", false},
  };
  for (const auto& [name, there] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(channels_.exists(name, NameOwner::User), there);
  }
  EXPECT_FALSE(channels_.is_dangling_link("GOOD.LST", NameOwner::User));
  EXPECT_TRUE(channels_.is_dangling_link("GONE.LST", NameOwner::User));
  EXPECT_FALSE(channels_.is_dangling_link("MISSING.LST", NameOwner::User));
  EXPECT_FALSE(channels_.is_dangling_link("A.B.C", NameOwner::User));
}

// The program's own names find only their own spelling: a user's file whose name merely
// shortens to one of them by the 8+3 step is never opened, written or removed as it.
TEST_F(FileChannelsTest, OwnNamesFindOnlyTheirSpelling) {
  const std::pair<const char*, const char*> look_alikes[] = {
      {"/run/AREA1.TXT.bak", "a backup"},
      {"/run/AREA3.TXTX", "notes"},
      {"/run/TEMP.$$$.OLD", "an old scratch copy"},
      {"/run/area12345678", "its 8+3 form is AREA1234.567"},
  };
  for (const auto& [path, bytes] : look_alikes) {
    files_.add_file(path, bytes);
  }
  files_.add_file("/run/Area2.Txt", "an old area file");
  for (const char* name : {"AREA1.TXT", "AREA3.TXT", "TEMP.$$$"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(channels_.exists(name, NameOwner::Program));
    EXPECT_EQ(failure_of([&] { channels_.remove(name, NameOwner::Program); }), "File not found");
    EXPECT_EQ(failure_of([&] { channels_.remove_own(name); }), "");
    channels_.open(name, 2, OpenMode::Write);
    channels_.write_line(2, "ours");
    channels_.close(2);
    // The user's names still find them as before.
    EXPECT_TRUE(channels_.exists(name, NameOwner::User));
  }
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), "ours\r\n");
  EXPECT_EQ(files_.bytes("/run/TEMP.$$$"), "ours\r\n");
  for (const auto& [path, bytes] : look_alikes) {
    EXPECT_EQ(files_.bytes(path), bytes) << path;
  }
  // A spelling in another letter case is the same name.
  EXPECT_TRUE(channels_.exists("AREA2.TXT", NameOwner::Program));
  channels_.remove("AREA2.TXT", NameOwner::Program);
  EXPECT_FALSE(files_.has("/run/Area2.Txt"));
  channels_.remove_own("TEMP.$$$");
  EXPECT_FALSE(files_.has("/run/TEMP.$$$"));
  EXPECT_EQ(files_.bytes("/run/TEMP.$$$.OLD"), "an old scratch copy");
}

// A stat that fails for another reason than absence says nothing: every operation that asks
// fails with that condition's text, and nothing is created, written or deleted on the guess.
TEST_F(FileChannelsTest, FailedStatIsNeitherMissingNorThere) {
  files_.add_file("/run/TEMP.$$$", "kept");
  files_.add_file("/run/files.lst", "kept too");
  files_.add_directory("/run/sub");
  const std::pair<HostError, const char*> errors[] = {
      {HostError::Io, "Device I/O error"},
      {HostError::AccessDenied, "Path/File access error"},
      {HostError::NoMedium, "Disk not ready"},
  };
  for (const auto& [error, text] : errors) {
    SCOPED_TRACE(text);
    const std::pair<const char*, const char*> entries[] = {
        {"/run/TEMP.$$$", "TEMP.$$$"}, {"/run/files.lst", "FILES.LST"}, {"/run/sub", "SUB"}};
    for (const auto& [path, name] : entries) {
      SCOPED_TRACE(path);
      files_.fail(FakeFileSystem::Call::Stat, path, error);
      FileChannels channels(files_);
      EXPECT_EQ(failure_of([&] { channels.exists(name, NameOwner::User); }), text);
      EXPECT_EQ(failure_of([&] { channels.is_dangling_link(name, NameOwner::User); }), text);
      EXPECT_EQ(failure_of([&] { channels.remove_own(name); }), text);
      EXPECT_EQ(failure_of([&] { channels.remove(name); }), text);
      EXPECT_EQ(failure_of([&] { channels.open(name, 1, OpenMode::Append); }), text);
      EXPECT_FALSE(channels.is_open(1));
      files_.fail(FakeFileSystem::Call::Stat, path, HostError::None);
    }
    // On the way to the file as well.
    files_.fail(FakeFileSystem::Call::Stat, "/run/sub", error);
    FileChannels channels(files_);
    EXPECT_EQ(failure_of([&] { channels.open("SUB\\X.TXT", 1, OpenMode::Write); }), text);
    EXPECT_EQ(failure_of([&] { channels.remove("SUB\\X.TXT"); }), text);
    files_.fail(FakeFileSystem::Call::Stat, "/run/sub", HostError::None);
  }
  EXPECT_EQ(files_.bytes("/run/TEMP.$$$"), "kept");
  EXPECT_EQ(files_.bytes("/run/files.lst"), "kept too");
  EXPECT_FALSE(files_.has("/run/FILES.LST"));
  EXPECT_FALSE(files_.has("/run/sub/X.TXT"));
  for (const std::string& line : files_.log()) {
    EXPECT_FALSE(line.starts_with("remove") || line.starts_with("write")) << line;
  }
}

// Fails one call made on an open handle: what an open does after the file is open.
class FailingAfterOpen final : public ForwardingFileSystem {
 public:
  enum class Step { Identify, Size, Seek, Read };
  FailingAfterOpen(FileSystem& target, Step step) : ForwardingFileSystem(target), step_(step) {}
  HostResult<EntryInfo> identify(HostHandle handle) override {
    return step_ == Step::Identify ? HostResult<EntryInfo>{{}, HostError::Io}
                                   : ForwardingFileSystem::identify(handle);
  }
  HostResult<std::uint64_t> size(HostHandle handle) override {
    return step_ == Step::Size ? HostResult<std::uint64_t>{0, HostError::Io}
                               : ForwardingFileSystem::size(handle);
  }
  HostError seek(HostHandle handle, std::uint64_t offset) override {
    return step_ == Step::Seek ? HostError::Io : ForwardingFileSystem::seek(handle, offset);
  }
  HostResult<std::size_t> read(HostHandle handle, std::span<char> into) override {
    return step_ == Step::Read ? HostResult<std::size_t>{0, HostError::Io}
                               : ForwardingFileSystem::read(handle, into);
  }

 private:
  Step step_;
};

// Whichever step of an open fails once the file is open, the file is closed again.
TEST_F(FileChannelsTest, OpenThatFailsAfterTheFileIsOpenClosesIt) {
  using Step = FailingAfterOpen::Step;
  const std::pair<Step, OpenMode> cases[] = {
      {Step::Identify, OpenMode::Read}, {Step::Identify, OpenMode::Write},
      {Step::Size, OpenMode::Write},    {Step::Size, OpenMode::Append},
      {Step::Seek, OpenMode::Append},   {Step::Read, OpenMode::Append},
  };
  files_.add_file("/run/a.txt", "text\x1A");
  for (const auto& [step, mode] : cases) {
    SCOPED_TRACE(static_cast<int>(step) * 10 + static_cast<int>(mode));
    FailingAfterOpen files(files_, step);
    FileChannels channels(files);
    EXPECT_EQ(failure_of([&] { channels.open("A.TXT", 2, mode); }), "Device I/O error");
    EXPECT_FALSE(channels.is_open(2));
    EXPECT_EQ(files_.open_handles(), 0);
  }
  EXPECT_EQ(files_.bytes("/run/a.txt"), "text\x1A");
}

// A hard link under one of the program's own names would let a write change the file behind
// the other name. Writing it is refused; opening it to append and close, as an old area file
// is cleared away before its name is deleted, changes nothing and is allowed.
TEST_F(FileChannelsTest, OwnFileWithOtherLinksIsNeverWritten) {
  files_.add_file("/home/P", "precious");
  files_.add_hard_link("/run/TEMP.$$$", "/home/P");
  EXPECT_EQ(failure_opening("TEMP.$$$", 2, OpenMode::Write), "Path/File access error");
  EXPECT_FALSE(channels_.is_open(2));
  channels_.open("TEMP.$$$", 3, OpenMode::Append);
  EXPECT_EQ(failure_of([&] { channels_.write_line(3, "x"); }), "Path/File access error");
  channels_.close(3);
  EXPECT_EQ(files_.bytes("/home/P"), "precious");
  // Deleting our name leaves the other one and its bytes.
  channels_.remove("TEMP.$$$", NameOwner::Program);
  EXPECT_FALSE(files_.has("/run/TEMP.$$$"));
  EXPECT_EQ(files_.bytes("/home/P"), "precious");
  // The user's names may be linked: the listing is only read, and a user's file is theirs.
  files_.add_hard_link("/run/P.LST", "/home/P");
  EXPECT_EQ(failure_opening("P.LST", 1, OpenMode::Read, NameOwner::User), "");
  channels_.close(1);
}

}  // namespace
}  // namespace sniplist

namespace sniplist {
namespace {

// Two steps that fail inside the same shared operation still report different places.
TEST(FileChannelsStepTest, FailuresNameTheCallingStep) {
  FakeFileSystem files;
  files.add_directory("/run");
  files.set_current_directory("/run");
  FileChannels channels(files);
  auto line_of = [](auto&& step) {
    try {
      step();
    } catch (const Failure& failure) {
      return failure.line();
    }
    return 0;
  };
  const int first = line_of([&] { channels.open("A*.TXT", 1, OpenMode::Write); });
  const int second = line_of([&] { channels.open("B*.TXT", 1, OpenMode::Write); });
  EXPECT_NE(first, 0);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace sniplist

namespace sniplist {
namespace {

// Another program makes a file under the name between the lookup, which found nothing, and the
// create: that file is cleared away as an old file of that name would be, and never opened to
// be written.
class MadeAtTheOpen final : public ForwardingFileSystem {
 public:
  enum class What { Writable, ReadOnly, HardLink, Link, Directory };
  MadeAtTheOpen(FakeFileSystem& fake, What what)
      : ForwardingFileSystem(fake), fake_(fake), what_(what) {}

  HostResult<HostHandle> open(const std::string& path, HostOpen how, HostLinks links) override {
    if (path == "/run/AREA1.TXT" && !made_) {
      made_ = true;
      if (what_ == What::HardLink || what_ == What::Link) {
        fake_.add_file("/run/theirs", "their bytes");
        if (what_ == What::HardLink) {
          fake_.add_hard_link(path, "/run/theirs");
        } else {
          fake_.add_link(path, "/run/theirs");
        }
      } else if (what_ == What::Directory) {
        fake_.add_directory(path);
      } else {
        fake_.add_file(path, "their bytes", what_ == What::Writable);
      }
    }
    return ForwardingFileSystem::open(path, how, links);
  }

 private:
  FakeFileSystem& fake_;
  What what_;
  bool made_ = false;
};

TEST(FileMadeMeanwhileTest, IsClearedAwayAsAnOldFileOfThatName) {
  using What = MadeAtTheOpen::What;
  const struct {
    const char* label;
    What what;
    const char* failure;
    const char* bytes;  // what AREA1.TXT holds in the end
  } cases[] = {
      {"a writable file is replaced by a file of ours", What::Writable, "", "mine\r\n"},
      {"a read-only file is refused", What::ReadOnly, "Path/File access error", "their bytes"},
      {"a second name of another file is removed", What::HardLink, "", "mine\r\n"},
      {"a symbolic link is refused", What::Link, "Path/File access error", "their bytes"},
      {"a directory is refused", What::Directory, "Path/File access error", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    FakeFileSystem fake;
    fake.add_directory("/run");
    fake.set_current_directory("/run");
    MadeAtTheOpen files(fake, row.what);
    FileChannels channels(files);
    const std::string failure = failure_of([&] {
      channels.open("AREA1.TXT", 1, OpenMode::Write);
      channels.write_line(1, "mine");
      channels.close(1);
    });
    EXPECT_EQ(failure, row.failure);
    EXPECT_EQ(fake.bytes("/run/AREA1.TXT"), row.bytes);
    EXPECT_EQ(fake.open_handles(), 0);
    if (row.what == What::HardLink || row.what == What::Link) {
      EXPECT_EQ(fake.bytes("/run/theirs"), "their bytes");
    }
    // Made with O_EXCL or not at all: never opened for writing as it stands.
    for (const std::string& line : fake.log()) {
      if (line.starts_with("open /run/AREA1.TXT ")) {
        EXPECT_EQ(line, "open /run/AREA1.TXT create");
      }
    }
  }
}

// A file of ours is read under its own bytes without a lookup; whatever else stands there, or
// nothing, gets the lookup's answer: another spelling is found, a link or a directory refused.
TEST(OwnFileReadTest, OtherwiseTheLookupAnswers) {
  const struct {
    const char* label;
    void (*set_up)(FakeFileSystem&);
    const char* failure;
    const char* bytes;
  } cases[] = {
      {"its own bytes", [](FakeFileSystem& f) { f.add_file("/run/TEMP.$$$", " 1 \r\n"); }, "",
       " 1 \r\n"},
      {"another spelling", [](FakeFileSystem& f) { f.add_file("/run/temp.$$$", " 2 \r\n"); }, "",
       " 2 \r\n"},
      {"a link",
       [](FakeFileSystem& f) {
         f.add_file("/run/target", "secret");
         f.add_link("/run/TEMP.$$$", "/run/target");
       },
       "Path/File access error", ""},
      {"a directory", [](FakeFileSystem& f) { f.add_directory("/run/TEMP.$$$"); },
       "Path/File access error", ""},
      {"nothing", [](FakeFileSystem&) {}, "File not found", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    FakeFileSystem files;
    files.add_directory("/run");
    files.set_current_directory("/run");
    row.set_up(files);
    FileChannels channels(files);
    std::string bytes;
    const std::string failure = failure_of([&] {
      channels.open("TEMP.$$$", 1, OpenMode::Read);
      ReadChannel& reader = channels.reader(1);
      while (reader.fill()) {
        bytes += reader.buffered();
        reader.consume(reader.buffered().size());
      }
      channels.close(1);
    });
    EXPECT_EQ(failure, row.failure);
    EXPECT_EQ(bytes, row.bytes);
    EXPECT_EQ(files.open_handles(), 0);
  }
}

// The scratch file is opened once in each mode and then kept: later uses neither open, look up
// nor close it; it is written and read from its first byte and cut only when it held more.
TEST_F(FileChannelsTest, FileKeptBetweenUsesIsWrittenAndReadFromItsFirstByte) {
  files_.add_file("/run/TEMP.$$$", "left by an earlier run\r\n");
  channels_.keep_open_between_uses("TEMP.$$$");
  ASSERT_EQ(write_and_read_back(" 1 "), " 1 \r\n");
  const std::size_t after_first = files_.log().size();
  for (const std::string text : {" 22 ", " 333 ", " 4 "}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(write_and_read_back(text), text + "\r\n");
    EXPECT_EQ(files_.bytes("/run/TEMP.$$$"), text + "\r\n");
  }
  const std::vector<std::string> log = files_.log();
  for (std::size_t i = after_first; i < log.size(); ++i) {
    const std::string& line = log[i];
    EXPECT_TRUE(line.starts_with("write ") || line.starts_with("truncate ")) << line;
  }
  EXPECT_EQ(files_.open_handles(), 2);  // one for writing, one for reading
  channels_.remove_own("TEMP.$$$");
  EXPECT_FALSE(files_.has("/run/TEMP.$$$"));
  EXPECT_EQ(files_.open_handles(), 0);

  // Closing every channel closes the kept file too; the next use starts again with the tests.
  EXPECT_EQ(write_and_read_back(" 5 "), " 5 \r\n");
  channels_.close_all();
  EXPECT_EQ(files_.open_handles(), 0);
  files_.add_file("/run/TEMP.$$$", "read-only\r\n", false);
  EXPECT_EQ(failure_opening("TEMP.$$$", 3, OpenMode::Write), "Path/File access error");
}

// What the run wrote to the kept file itself is what reading it back gives, without a read of
// the file; the file is read again only where the run cannot know what it holds: at the first
// use, after a write too long to keep, and after the file was closed.
TEST_F(FileChannelsTest, KeptFileIsReadBackFromWhatTheRunWroteThere) {
  channels_.keep_open_between_uses("TEMP.$$$");
  ASSERT_EQ(write_and_read_back(" 1 "), " 1 \r\n");
  // From here on a read of the file would fail.
  files_.fail(FakeFileSystem::Call::Read, "/run/TEMP.$$$", HostError::Io);
  for (const std::string& text : {std::string(" 22 "), std::string(" 4 "), std::string(200, '7')}) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(write_and_read_back(text), text + "\r\n");
    EXPECT_EQ(files_.bytes("/run/TEMP.$$$"), text + "\r\n");
  }
  const std::string unknown = "Device I/O error";
  EXPECT_EQ(failure_of([&] { write_and_read_back(std::string(300, '8')); }), unknown);
  channels_.close_all();
  files_.fail(FakeFileSystem::Call::Read, "/run/TEMP.$$$", HostError::None);
  EXPECT_EQ(write_and_read_back(std::string(300, '8')), std::string(300, '8') + "\r\n");
  EXPECT_EQ(write_and_read_back(" 5 "), " 5 \r\n");
  channels_.close_all();
  files_.fail(FakeFileSystem::Call::Read, "/run/TEMP.$$$", HostError::Io);
  EXPECT_EQ(failure_of([&] { write_and_read_back(" 6 "); }), unknown);
}

TEST_F(FileChannelsTest, FailedWriteToTheKeptFileGivesItUp) {
  channels_.keep_open_between_uses("TEMP.$$$");
  channels_.open("TEMP.$$$", 3, OpenMode::Write);
  channels_.write_line(3, " 1 ");
  channels_.close(3);
  files_.fail_write(files_.writes() + 1, HostError::NoSpace, 2);
  channels_.open("TEMP.$$$", 3, OpenMode::Write);
  channels_.write_line(3, " 2 ");
  EXPECT_EQ(failure_of([&] { channels_.close(3); }), "Disk full");
  EXPECT_EQ(files_.bytes("/run/TEMP.$$$"), " 2");
  EXPECT_FALSE(channels_.is_open(3));
  EXPECT_EQ(files_.open_handles(), 0);
}

// The directory is read once; a file another program makes under another spelling afterwards is
// found once the system says the index is wrong: nothing to read under the name's own bytes.
TEST_F(FileChannelsTest, ReadOfAFileMadeMeanwhileLooksAgain) {
  channels_.open("AREA1.TXT", 2, OpenMode::Write);  // the directory is read here
  channels_.close(2);
  files_.add_file("/run/area2.txt", "theirs\r\n");
  EXPECT_FALSE(channels_.exists("AREA2.TXT", NameOwner::Program));  // the index trusted
  channels_.open("AREA2.TXT", 1, OpenMode::Read);
  ReadChannel& reader = channels_.reader(1);
  ASSERT_TRUE(reader.fill());
  EXPECT_EQ(reader.buffered(), "theirs\r\n");
  channels_.close(1);
  EXPECT_TRUE(channels_.exists("AREA2.TXT", NameOwner::Program));
}

// A spelling of one of our own names that is a directory refuses the delete, as a read-only one
// does, and every spelling stays.
TEST_F(FileChannelsTest, DirectorySpellingOfAnOwnNameRefusesTheDelete) {
  files_.add_file("/run/AREA1.TXT", "old run");
  files_.add_directory("/run/area1.txt");
  files_.add_file("/run/TEMP.$$$", " 3 \r\n");
  files_.add_directory("/run/temp.$$$");
  EXPECT_EQ(failure_of([&] { channels_.remove("AREA1.TXT", NameOwner::Program); }),
            "Path/File access error");
  EXPECT_EQ(failure_of([&] { channels_.remove_own("TEMP.$$$"); }), "Path/File access error");
  EXPECT_EQ(files_.bytes("/run/AREA1.TXT"), "old run");
  EXPECT_EQ(files_.bytes("/run/TEMP.$$$"), " 3 \r\n");
  // A user's delete passes a directory by.
  channels_.remove("AREA1.TXT");
  EXPECT_FALSE(files_.has("/run/AREA1.TXT"));
  EXPECT_TRUE(files_.has("/run/area1.txt"));
}

// The listing is never deleted as one of our own files, whatever name, spelling or link it has
// there; the other spellings go as before.
TEST_F(FileChannelsTest, TheListingIsNeverRemovedAsAnOwnFile) {
  files_.add_file("/run/temp.$$$", "the listing");
  files_.add_file("/run/TEMP.$$$", " 4 \r\n");
  files_.add_hard_link("/run/Temp.$$$", "/run/temp.$$$");
  channels_.name_typed_as("temp.$$$");
  channels_.open("TEMP.$$$", 1, OpenMode::Read, NameOwner::User);
  channels_.close_all();
  channels_.remove_own("TEMP.$$$");
  EXPECT_EQ(files_.bytes("/run/temp.$$$"), "the listing");
  EXPECT_TRUE(files_.has("/run/Temp.$$$"));
  EXPECT_FALSE(files_.has("/run/TEMP.$$$"));
}

// The clean-up removes the scratch file's name only while it names the file the run wrote:
// another program's file put there since (moved there, a hard or a symbolic link) stays.
TEST_F(FileChannelsTest, ScratchFileReplacedMeanwhileIsNotRemoved) {
  const struct {
    const char* label;
    void (*replace)(FakeFileSystem&);
    bool stays;
  } cases[] = {
      {"left as the run wrote it", [](FakeFileSystem&) {}, false},
      {"replaced by another file",
       [](FakeFileSystem& f) {
         f.remove("/run/TEMP.$$$");
         f.add_file("/run/TEMP.$$$", "theirs");
       },
       true},
      {"a hard link to another file",
       [](FakeFileSystem& f) {
         f.remove("/run/TEMP.$$$");
         f.add_file("/run/x", "theirs");
         f.add_hard_link("/run/TEMP.$$$", "/run/x");
       },
       true},
      {"a symbolic link to another file",
       [](FakeFileSystem& f) {
         f.remove("/run/TEMP.$$$");
         f.add_file("/run/x", "theirs");
         f.add_link("/run/TEMP.$$$", "/run/x");
       },
       true},
      {"a second name for the run's own file",
       [](FakeFileSystem& f) { f.add_hard_link("/run/y", "/run/TEMP.$$$"); }, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    FakeFileSystem files;
    files.add_directory("/run");
    files.set_current_directory("/run");
    FileChannels channels(files);
    channels.keep_open_between_uses("TEMP.$$$");
    channels.open("TEMP.$$$", 3, OpenMode::Write);
    channels.write_line(3, " 1 ");
    channels.close(3);
    row.replace(files);
    channels.close_all();
    EXPECT_EQ(channels.kept_left_behind(), !row.stays);
    channels.remove_own("TEMP.$$$");
    EXPECT_EQ(files.has("/run/TEMP.$$$"), row.stays);
    EXPECT_FALSE(channels.kept_left_behind());
  }
}

// After a failure: which of our files the failure left incomplete.
TEST_F(FileChannelsTest, AFileCutShortIsKnown) {
  channels_.keep_open_between_uses("TEMP.$$$");
  write_and_read_back(" 1 ");
  channels_.open("AREA1.TXT", 2, OpenMode::Write);
  channels_.write_line(2, "entry");
  EXPECT_EQ(channels_.incomplete_file(), "AREA1.TXT");  // still being written
  channels_.close(2);
  EXPECT_EQ(channels_.incomplete_file(), "");
  channels_.open("AREA2.TXT", 2, OpenMode::Write);
  files_.fail_write(files_.writes() + 1, HostError::NoSpace);
  channels_.write_line(2, "entry");
  EXPECT_EQ(failure_of([&] { channels_.close(2); }), "Disk full");
  EXPECT_EQ(channels_.incomplete_file(), "AREA2.TXT");
}

}  // namespace
}  // namespace sniplist
