#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"
#include "files/read_channel.hpp"
#include "files/unique_handle.hpp"
#include "host/file_system.hpp"
#include "splitter/byte_scans.hpp"
#include "splitter/listing_reader.hpp"
#include "tests/support/chunked_file.hpp"
#include "tests/support/reference_reader.hpp"

namespace sniplist {

// Found by the test names through the argument's own namespace.
void PrintTo(WideScans scans, std::ostream* out) {
  *out << (scans == WideScans::Best ? "best scans" : "SSE2 scans");
}

namespace {

// What one step gave: a line, an end-of-file answer, or the failure it raised.
std::string outcome_of_read(auto& reader) {
  try {
    return "line:" + std::string(reader.read_line());
  } catch (const Failure& failure) {
    return "failure:" + std::to_string(static_cast<int>(failure.number()));
  }
}

std::string outcome_of_test(auto& reader) {
  try {
    return reader.at_end() ? "at end" : "more";
  } catch (const Failure& failure) {
    return "failure:" + std::to_string(static_cast<int>(failure.number()));
  }
}

std::string printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes.substr(0, 200)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += {'<', kHex[byte >> 4], kHex[byte & 15], '>'};
    }
  }
  return bytes.size() > 200 ? out + "... (" + std::to_string(bytes.size()) + " bytes)" : out;
}

// What the reader is asked at one step.
enum class Step {
  TestThenRead,  // the entry loop's end-of-file test, then a line read
  Read,          // a line read with no test before it (the title, the line under it)
  TakeRun,       // the copy loop's run of lines taken as they stand
};
// The copy loop: a run, then the line that ended it.
const std::vector<Step> kCopyLoop = {Step::TakeRun, Step::TestThenRead};

// Drives both readers through the same steps, repeating `steps`, and stops at the first
// difference. The lines of a run must be the reference's next lines, none of them a separator
// line. A failure ends the run, so it ends the comparison too; so does the end of data, after
// one more read that must fail.
void expect_same_reading(const std::string& file, std::size_t chunk,
                         const std::vector<Step>& steps = kCopyLoop) {
  SCOPED_TRACE("file " + printable(file) + ", reads of " + std::to_string(chunk) + " bytes");
  ChunkedFile host(file, chunk);
  ReadChannel channel(host, UniqueHandle(host, 0));
  ListingReader fast(channel);
  ReferenceReader reference(file);
  for (std::size_t step = 0;; ++step) {
    const Step what = steps[step % steps.size()];
    if (what == Step::TakeRun) {
      std::string_view run = fast.take_plain_lines();
      while (!run.empty()) {
        const std::size_t end = run.find("\r\n");
        ASSERT_NE(end, std::string_view::npos) << "a run that does not end in CR LF";
        const std::string want = outcome_of_read(reference);
        const std::string_view line = run.substr(0, end);
        ASSERT_EQ(printable("line:" + std::string(line)), printable(want)) << "run at " << step;
        ASSERT_FALSE(is_separator_line(line)) << "a separator line in a run at " << step;
        run.remove_prefix(end + 2);
      }
      continue;
    }
    if (what == Step::TestThenRead) {
      const std::string want = outcome_of_test(reference);
      ASSERT_EQ(outcome_of_test(fast), want) << "end-of-file test before read " << step;
    }
    const std::string want = outcome_of_read(reference);
    ASSERT_EQ(printable(outcome_of_read(fast)), printable(want)) << "read " << step;
    if (want.starts_with("failure:")) {
      return;
    }
  }
}

const std::vector<std::size_t> kChunks = {1, 2, 3, 5, 16, 17, 4096, ReadChannel::kBlockSize};

struct BytesCase {
  const char* name;
  std::string bytes;
};

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

std::vector<BytesCase> tricky_cases() {
  using namespace std::string_literals;
  return {
      {"crlf", "a\r\nb\r\n"},
      {"cr alone", "a\rb\r"},
      {"lf cr stays in the line", "a\n\rb\r\n"},
      {"lf alone is one line", "one\ntwo\nthree\n"},
      {"cr cr lf", "\r\r\n"},
      {"crlf then cr", "x\r\n\r\ny"},
      {"lf nul cr ends the line", "a\n\0\rb"s},
      {"nul dropped", "a\0b\r\n"s},
      {"only nuls", "\0\0\0\0"s},
      {"nul run after the last line", "a\r\n\0\0\0"s},
      {"nul before cr", "\0\r\n\0"s},
      {"end mark in the middle", "a\r\nb\x1A\r\nc\r\n"},
      {"end mark first",
       "\x1A"
       "abc\r\n"},
      {"end mark after cr", "a\r\x1A\n"},
      {"end mark after lf", "a\n\x1A\r"},
      {"no line end", "abc"},
      {"empty", ""},
      {"cr at the very end", "a\r"},
      {"lf cr lf cr", "\n\r\n\r"},
      {"high bytes", "\xC4\xCD\xFE\x80\xFF\r\n\x01\x7F\t\x0C\r\n"},
      {"longest line", repeat("x", kMaxLineLength) + "\r\nnext\r\n"},
      {"one byte too long", repeat("x", kMaxLineLength + 1) + "\r\n"},
      {"too long without a line end", repeat("x", kMaxLineLength + 1)},
      {"longest line once the nul is dropped", repeat("x", kMaxLineLength) + "\0\r\n"s},
      {"long line of lf", repeat("\n", kMaxLineLength + 1) + "\r"},
      {"long line that ends at the end mark", repeat("y", kMaxLineLength + 5) + "\x1A"},
  };
}

// Every case runs with the best scans this processor has and again with SSE2 alone, so the
// scans that processors without AVX2 take are checked here too.
class ReaderEquivalenceTest : public testing::TestWithParam<WideScans> {
 protected:
  void SetUp() override { use_wide_scans(GetParam()); }
  void TearDown() override { use_wide_scans(WideScans::Best); }
};

TEST_P(ReaderEquivalenceTest, TrickyBytesReadAlikeAtEveryReadSize) {
  for (const BytesCase& c : tricky_cases()) {
    SCOPED_TRACE(c.name);
    for (const std::size_t chunk : kChunks) {
      if (chunk < 16 && c.bytes.size() > 4096) {
        continue;  // a byte at a time over 32 KiB shows nothing that 16 does not
      }
      expect_same_reading(c.bytes, chunk);
      expect_same_reading(c.bytes, chunk, {Step::TestThenRead});
      expect_same_reading(c.bytes, chunk, {Step::Read, Step::Read, Step::TestThenRead});
    }
  }
}

// Lines placed so that a CR, an LF after a CR, an LF before a CR or a NUL falls on either side of
// the first and second block boundary of a whole-block read.
TEST_P(ReaderEquivalenceTest, LineEndsAroundTheBlockBoundary) {
  using namespace std::string_literals;
  const std::vector<std::string> ends = {"\r\n", "\r", "\n\r", "\0\r\n"s, "\n\0\r"s, "\x1A"};
  for (const std::string& end : ends) {
    for (std::size_t boundary : {ReadChannel::kBlockSize, 2 * ReadChannel::kBlockSize}) {
      for (std::size_t shift = 0; shift < 5; ++shift) {
        // Full-size lines up to near the boundary, then one that ends across it.
        std::string file;
        while (file.size() + 5000 < boundary) {
          file += repeat("e", 3998) + "\r\n";
        }
        file += repeat("t", boundary - file.size() - shift);
        file += end;
        file += "after\r\n" + repeat("z", 3000) + "\r\n";
        SCOPED_TRACE("end " + printable(end) + " at " + std::to_string(boundary - shift));
        expect_same_reading(file, ReadChannel::kBlockSize);
      }
    }
  }
}

// A long line that is still being read when the buffer must take the next block.
TEST_P(ReaderEquivalenceTest, LongLinesAcrossBlocks) {
  std::string file;
  for (std::size_t length : {kMaxLineLength - 1, kMaxLineLength, std::size_t{20000}}) {
    file += repeat("\xB0", ReadChannel::kBlockSize - 10 - file.size() % ReadChannel::kBlockSize);
    file += "\r\n" + repeat("L", length) + "\r\n";
  }
  file += repeat("L", kMaxLineLength + 1);
  expect_same_reading(file, ReadChannel::kBlockSize);
  expect_same_reading(file, 10000);
}

// A run of plain lines is scanned 64 bytes at a time: each kind of line that must end it, placed
// at every offset within a block, and lines that look like separator lines but are not.
TEST_P(ReaderEquivalenceTest, RunsEndAtEachLineThatIsNotPlain) {
  using namespace std::string_literals;
  const std::vector<std::string> odd_lines = {
      "----------\r\n",
      "----------and more\r\n",
      "---------\r\n",
      "-- nine hyphens only\r\n",
      "-\r\n",
      "a\n\rb\r\n",
      "a\rb\r\n",
      "lf alone\nrest\r\n",
      "nul\0here\r\n"s,
      "\r\r\n",
      "end\x1A\r\n",
      "\n\r\n",
      "cr at the end\r",
      // An LF inside a line is a byte of it: what follows is no line start, and a CR right after
      // it is the line's own.
      "lf inside\n----------\r\n",
      "lf cr lf inside\n\r\n----------\r\n",
      "\nstarts with an lf\r\n",
      "two\n\nlfs\r\n",
  };
  const std::string plain = "PLAIN.ZIP  1234  01-02-94  \xFE text\r\n\r\n";
  for (const std::string& odd : odd_lines) {
    for (std::size_t pad = 0; pad < 70; ++pad) {
      const std::string file =
          repeat(plain, 5) + repeat("p", pad) + "\r\n" + odd + repeat(plain, 3);
      SCOPED_TRACE("odd line " + printable(odd) + " after " + std::to_string(pad));
      expect_same_reading(file, ReadChannel::kBlockSize);
      expect_same_reading(file, 97);
      if (HasFatalFailure()) {
        return;
      }
    }
  }
}

// Random bytes drawn mostly from the bytes the rules treat specially, with random places where
// the end-of-file test is left out.
TEST_P(ReaderEquivalenceTest, RandomBytesReadAlike) {
  std::mt19937 random(20240611);
  const std::string alphabet(
      "\r\n\0\x1A"
      "a-\xC4",
      7);
  for (int round = 0; round < 600; ++round) {
    std::string file;
    const std::size_t length = random() % (round < 500 ? 64 : 5000);
    for (std::size_t i = 0; i < length; ++i) {
      // The end mark only now and then, or hardly a file would get past its first bytes.
      const std::size_t pick = random() % (alphabet.size() * 40);
      const char byte = alphabet[pick % alphabet.size()];
      file += byte == '\x1A' && pick >= alphabet.size() ? 'b' : byte;
    }
    std::vector<Step> steps(1 + random() % 5, Step::Read);
    for (Step& step : steps) {
      step = static_cast<Step>(random() % 3);
    }
    steps.push_back(Step::Read);  // so that every round of steps reads at least one line
    expect_same_reading(file, 1 + random() % 40, steps);
    if (HasFatalFailure()) {
      return;
    }
  }
}

// A listing as a split meets it: a header, separator lines, titles, entry lines with code page
// 437 bytes, empty lines, and now and then a line end of another kind or a stray NUL. Several
// megabytes, so that many block boundaries fall inside lines.
std::string generated_listing(std::uint32_t seed, std::size_t size, std::uint32_t odd_in = 200) {
  std::mt19937 random(seed);
  std::string file;
  for (int i = 0; i < 8; ++i) {
    file += "  header line " + std::to_string(i) + "\r\n";
  }
  file += repeat("-", 79) + "\r\n";
  using namespace std::string_literals;
  const std::vector<std::string> odd_ends = {"\r", "\n\r\n", "\0\r\n"s, "\r\n\0"s, "\n"};
  while (file.size() < size) {
    const auto kind = random() % 100;
    if (kind < 2) {
      file += repeat("-", 79) + "\r\nArea " + std::to_string(random()) + "\r\n" +
              repeat("\xCD", 20) + "\r\n";
      continue;
    }
    if (kind < 5) {
      file += "\r\n";
      continue;
    }
    std::string line = "FILE" + std::to_string(random() % 100000) + ".ZIP  " +
                       std::to_string(random()) + "  12-20-94  ";
    const std::size_t width = random() % 1000 == 0 ? 5000 : 20 + random() % 60;
    while (line.size() < width) {
      line += random() % 25 == 0 ? "\xFE " : "word ";
    }
    file += line;
    file += random() % odd_in == 0 ? odd_ends[random() % odd_ends.size()] : std::string("\r\n");
  }
  return file;
}

TEST_P(ReaderEquivalenceTest, GeneratedListingsReadAlike) {
  for (std::uint32_t seed : {1U, 2U, 3U}) {
    const std::string file = generated_listing(seed, 3 * ReadChannel::kBlockSize + seed * 977);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const std::size_t chunk : {std::size_t{4093}, ReadChannel::kBlockSize}) {
      expect_same_reading(file, chunk);
    }
  }
  // Odd line ends every few lines, so that runs end often and at every kind of line.
  for (std::uint32_t seed : {4U, 5U, 6U, 7U}) {
    const std::string file = generated_listing(seed, 200000, 1 + seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    expect_same_reading(file, 999 + seed);
  }
}

INSTANTIATE_TEST_SUITE_P(Scans, ReaderEquivalenceTest,
                         testing::Values(WideScans::Best, WideScans::Sse2Only),
                         [](const testing::TestParamInfo<WideScans>& scans) {
                           return scans.param == WideScans::Best ? "BestScans" : "Sse2Scans";
                         });

}  // namespace
}  // namespace sniplist
