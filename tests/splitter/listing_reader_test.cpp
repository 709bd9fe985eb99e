/*
 * Pins down how ListingReader turns raw listing bytes into lines, and how it behaves at the end of
 * data. The bytes go into a FakeFileSystem, are opened as a handle, wrapped in a ReadChannel and
 * read through a ListingReader. Most tests go through read_all, which collects the lines and any
 * failure; those on the end-of-file test and on failure lines drive a reader directly. Separator
 * detection is checked on plain strings with no reader.
 */
#include "splitter/listing_reader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "failure/failure.hpp"
#include "tests/support/fake_file_system.hpp"

namespace sniplist {
namespace {

using namespace std::string_literals;

// Reads a whole file the way the splitter does: end-of-file test, then a line, until the test
// is true. Gives the lines, and the failure if one ended the reading.
struct Reading {
  std::vector<std::string> lines;
  // Empty when at_end() stopped the reading; otherwise the number of the failure that did, with
  // the lines read before it kept.
  std::optional<FailureNumber> failure;
};

// With test_before_each_line false, at_end() is never called and the loop has no exit but a
// Failure, so such a call reads on until read_line throws.
Reading read_all(const std::string& bytes, bool test_before_each_line = true) {
  FakeFileSystem files;
  files.add_file("/listing", bytes);
  const HostResult<HostHandle> handle = files.open("/listing", HostOpen::Read, HostLinks::Follow);
  ReadChannel channel(files, UniqueHandle(files, handle.value));
  ListingReader reader(channel);
  Reading reading;
  try {
    while (!(test_before_each_line && reader.at_end())) {
      reading.lines.emplace_back(reader.read_line());
    }
  } catch (const Failure& failure) {
    reading.failure = failure.number();
  }
  return reading;
}

struct LineCase {
  const char* label;
  // The NUL cases need the s suffix, which keeps the literal's full length; a plain literal would
  // be cut at its first NUL.
  std::string bytes;
  std::vector<std::string> lines;
};

// Whole lines of ordinary bytes, exactly `size` bytes in all, CR LF ends included.
std::string filler(std::size_t size) {
  std::string bytes;
  while (size - bytes.size() > 1002) {
    bytes += std::string(1000, 'f') + "\r\n";
  }
  // The loop leaves at most 1002 bytes. At least 2 must remain for the CR LF, or the unsigned
  // subtraction wraps. For size 2500, two lines of 1002 leave 496: 494 letters and the line end.
  bytes += std::string(size - bytes.size() - 2, 'g') + "\r\n";
  return bytes;
}

TEST(ListingReaderTest, LinesFollowTheReadingRules) {
  // Some literals are split after \x1A because a hex escape would take a following b or a as
  // another digit.
  const std::array cases{
      LineCase{"CR LF ends", "a\r\nb\r\n"s, {"a", "b"}},
      LineCase{"CR alone ends", "a\rb\r"s, {"a", "b"}},
      LineCase{"LF CR stays inside", "a\n\rb\r\n"s, {"a\n\rb"}},
      LineCase{"CR CR LF gives two empty lines", "\r\r\n"s, {"", ""}},
      LineCase{"NUL dropped", "a\0b\r\n"s, {"ab"}},
      LineCase{"LF alone never ends a line", "a\nb\nc\n"s, {"a\nb\nc\n"}},
      LineCase{"last line without end", "a\r\nlast"s, {"a", "last"}},
      LineCase{"0x1A ends the data", "a\r\nb\x1A\r\nc\r\n"s, {"a", "b"}},
      LineCase{"0x1A right after a line end",
               "a\r\n\x1A"
               "b\r\n"s,
               {"a"}},
      LineCase{"0x1A after CR, before LF", "a\r\x1A\nb"s, {"a"}},
      LineCase{"NUL run after the last line end", "a\r\n\0\0\0"s, {"a", ""}},
      LineCase{"line of NULs reads empty", "\0\0\r\nx\r\n"s, {"", "x"}},
      LineCase{"LF NUL CR: the CR ends the line", "a\n\0\rb"s, {"a\n", "b"}},
      LineCase{"tab and high bytes kept", "\t\xC4\xFF\x07\r\n"s, {"\t\xC4\xFF\x07"}},
      LineCase{"empty file", ""s, {}},
      LineCase{"0x1A first",
               "\x1A"
               "abc"s,
               {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Reading reading = read_all(c.bytes);
    EXPECT_FALSE(reading.failure.has_value());
    EXPECT_EQ(reading.lines, c.lines);
  }
}

TEST(ListingReaderTest, ReadingPastTheEndFails) {
  struct Case {
    const char* label;
    std::string bytes;
    // Reads that succeed before the failing one: "a\r\nb" gives a and b, and the third read fails.
    std::size_t lines_before;
  };
  const std::array cases{
      Case{"empty file", ""s, 0},
      Case{"after the last line end", "a\r\nb\r\n"s, 2},
      Case{"after a last line without end", "a\r\nb"s, 2},
      Case{"at a 0x1A", "a\r\n\x1Amore\r\n"s, 1},
      Case{"after a line ended by 0x1A", "ab\x1A"s, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Reading reading = read_all(c.bytes, /*test_before_each_line=*/false);
    EXPECT_EQ(reading.lines.size(), c.lines_before);
    EXPECT_EQ(reading.failure, FailureNumber::InputPastEndOfFile);
  }
}

TEST(ListingReaderTest, LongLinesAreWholeUpToTheLimit) {
  const std::string longest(kMaxLineLength, 'x');
  Reading reading = read_all(longest + "\r\nnext\r\n");
  ASSERT_FALSE(reading.failure.has_value());
  ASSERT_EQ(reading.lines.size(), 2U);
  EXPECT_EQ(reading.lines[0], longest);

  // A line that straddles the read buffer's blocks is still one line.
  const std::string straddling =
      filler(ReadChannel::kBlockSize - 100) + std::string(20000, 'z') + "\r\n";
  // The filler stops 100 bytes short of the block's end, so the first 100 z bytes lie in the first
  // block and the rest after it.
  reading = read_all(straddling);
  ASSERT_FALSE(reading.lines.empty());
  EXPECT_EQ(reading.lines.back(), std::string(20000, 'z'));

  // Each input passes the limit its own way: one extra byte with a line end, one without, blocks
  // with no line end at all, and an LF as the extra byte, since an LF counts as part of the line.
  for (const std::string& too_long :
       {longest + "x\r\n", longest + "x", std::string(3 * ReadChannel::kBlockSize, 'n'),
        longest + "\n" + "\r\n"}) {
    EXPECT_EQ(read_all(too_long).failure, FailureNumber::IllegalFunctionCall);
  }
  // Dropped NULs do not count towards the length.
  reading = read_all(longest + std::string(10, '\0') + "\r\n");
  EXPECT_FALSE(reading.failure.has_value());
}

TEST(ListingReaderTest, CrAtABlockBoundaryStillSeesItsLf) {
  // The CR sits at offset kBlockSize - 1 - shift. With shift 0 its LF opens the second block; with
  // shift 1 the LF closes the first.
  for (std::size_t shift = 0; shift < 4; ++shift) {
    SCOPED_TRACE(shift);
    // The CR of the line "aaa..." is the last byte of the first block, or just before it.
    const std::string head = filler(ReadChannel::kBlockSize - 1 - shift - 500);
    const std::string line(500, 'a');
    const Reading reading = read_all(head + line + "\r\nb\r\n");
    ASSERT_GE(reading.lines.size(), 2U);
    // An LF not joined to its CR would show up at the front of the next line, as "\nb".
    EXPECT_EQ(reading.lines[reading.lines.size() - 2], line);
    EXPECT_EQ(reading.lines.back(), "b");
  }
}

TEST(ListingReaderTest, EndOfFileTestNeverConsumes) {
  FakeFileSystem files;
  files.add_file("/listing", "\0x\r\n"s);
  ReadChannel channel(
      files, UniqueHandle(files, files.open("/listing", HostOpen::Read, HostLinks::Follow).value));
  ListingReader reader(channel);
  // The leading NUL is dropped from the line but still counts as data here, and asking twice must
  // not use up anything.
  EXPECT_FALSE(reader.at_end());
  EXPECT_FALSE(reader.at_end());
  EXPECT_EQ(reader.read_line(), "x");
  EXPECT_TRUE(reader.at_end());
  EXPECT_TRUE(reader.at_end());
}

TEST(ListingReaderTest, SeparatorTestIsTenHyphensAtTheStart) {
  struct Case {
    std::string_view line;
    bool separator;
  };
  // Only the first ten bytes decide: nine hyphens or a leading blank fail, while anything may
  // follow the tenth.
  const std::array cases{
      Case{"----------", true},
      Case{"-----------", true},
      Case{"----------text", true},
      Case{"---------", false},
      Case{"", false},
      Case{" ----------", false},
      Case{"\t----------", false},
      Case{"\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", false},
      Case{"-----=----", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(is_separator_line(c.line), c.separator);
  }
}

TEST(ListingReaderTest, FailuresNameTheCallingStep) {
  FakeFileSystem files;
  files.add_file("/listing", "");
  ReadChannel channel(
      files, UniqueHandle(files, files.open("/listing", HostOpen::Read, HostLinks::Follow).value));
  ListingReader reader(channel);
  auto line_of = [&reader](int which) {
    try {
      // Both branches make the same call on purpose. Each must stay on its own source line,
      // because the test compares the line numbers the failures carry.
      if (which == 1) {
        reader.read_line();
      } else {
        reader.read_line();
      }
    } catch (const Failure& failure) {
      return failure.line();
    }
    // Reached only if the read did not fail; two zeros would be equal and fail the check below.
    return 0;
  };
  EXPECT_NE(line_of(1), line_of(2));
}

}  // namespace
}  // namespace sniplist
