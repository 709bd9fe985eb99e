// Writing behind the pass, on real files: a file written through whole buffers ends up exactly
// as written at once would leave it, and a write that fails on the writing thread fails the step
// that handed its bytes over, before any later step, with nothing written after it.
#include "files/write_behind.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "failure/failure.hpp"
#include "failure/failure_texts.hpp"
#include "files/file_channels.hpp"
#include "host/posix_host.hpp"
#include "tests/support/forwarding_file_system.hpp"
#include "tests/support/temp_dir.hpp"

namespace sniplist {
namespace {

namespace fs = std::filesystem;

// From the nth write to the area file on, the medium is full. Writes come from the helper
// thread, so the counts are atomic.
class FullAfter final : public ForwardingFileSystem {
 public:
  FullAfter(FileSystem& target, int failing) : ForwardingFileSystem(target), failing_(failing) {}
  HostResult<std::size_t> write(HostHandle handle, std::span<const char> bytes) override {
    if (++writes_ >= failing_) {
      ++refused_;
      return {0, HostError::NoSpace};
    }
    return ForwardingFileSystem::write(handle, bytes);
  }
  int refused() const { return refused_; }

 private:
  int failing_;
  std::atomic<int> writes_{0};
  std::atomic<int> refused_{0};
};

// The nth write to the file does not come back: it throws std::bad_alloc, on the writing thread.
class ThrowingWrite final : public ForwardingFileSystem {
 public:
  ThrowingWrite(FileSystem& target, int throwing)
      : ForwardingFileSystem(target), throwing_(throwing) {}
  HostResult<std::size_t> write(HostHandle handle, std::span<const char> bytes) override {
    if (++writes_ == throwing_) {
      throw std::bad_alloc();
    }
    return ForwardingFileSystem::write(handle, bytes);
  }

 private:
  int throwing_;
  std::atomic<int> writes_{0};
};

constexpr int kLines = 60000;

class WriteBehindTest : public ::testing::Test {
 protected:
  static std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The bytes `count` numbered lines make in an area file.
  static std::string expected_lines(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      bytes += "entry " + std::to_string(i) + std::string(60, '.') + "\r\n";
    }
    return bytes;
  }

  // Writes kLines numbered lines to AREA1.TXT through `files` and closes it. The failure
  // raised, if any: at the close, the first step that is not another line to the file, but as
  // the failure of the line that handed the bytes over, whose source line goes to
  // `handing_line`. The channel is given up either way.
  static std::optional<Failure> write_and_close(FileSystem& files, int& handing_line) {
    std::optional<Failure> failure;
    FileChannels channels(files);
    channels.open("AREA1.TXT", 2, OpenMode::Write);
    try {
      for (int i = 0; i < kLines; ++i) {
        // clang-format off
        handing_line = __LINE__; channels.write_line(2, "entry " + std::to_string(i) + std::string(60, '.'));
        // clang-format on
      }
      channels.close(2);
    } catch (const Failure& raised) {
      failure = raised;
    }
    EXPECT_FALSE(channels.is_open(2));
    return failure;
  }

  TempDir dir_;
  std::unique_ptr<FileSystem> files_ = make_posix_file_system();
};

TEST_F(WriteBehindTest, BigFileIsWrittenAsAtOnce) {
  FileChannels channels(*files_);
  channels.open("AREA1.TXT", 2, OpenMode::Write);
  std::string run;
  for (int i = 0; i < kLines; ++i) {
    const std::string line = "entry " + std::to_string(i) + std::string(60, '.');
    if (i % 1000 == 999) {
      // Now and then a long run, as the splitter hands them over.
      channels.write_line(2, run + line);
      run.clear();
    } else if (i % 3 == 0) {
      run += line + "\r\n";
    } else {
      if (!run.empty()) {
        channels.write_line(2, run.substr(0, run.size() - 2));
        run.clear();
      }
      channels.write_line(2, line);
    }
  }
  if (!run.empty()) channels.write_line(2, run.substr(0, run.size() - 2));
  channels.close(2);
  EXPECT_TRUE(read_file("AREA1.TXT") == expected_lines(kLines));
}

TEST_F(WriteBehindTest, FailedWriteFailsTheStepThatHandedItOver) {
  FullAfter full(*files_, 3);
  int handing_line = 0;
  const std::optional<Failure> failure = write_and_close(full, handing_line);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure_text(failure->number()), "Disk full");
  EXPECT_EQ(failure->line(), handing_line);
  EXPECT_EQ(failure->subject(), "AREA1.TXT");
  // The writes made before the failure, nothing after it.
  const std::string kept = read_file("AREA1.TXT");
  EXPECT_EQ(kept.size() % WriteBehind::kWritePiece, 0U);
  EXPECT_GT(kept.size(), 0U);
  EXPECT_TRUE(expected_lines(kLines).starts_with(kept));
  EXPECT_EQ(full.refused(), 1);
}

// What the writing thread cannot do is no end of the process: the step that handed the bytes
// over fails with "Out of memory", and nothing is written after them.
TEST_F(WriteBehindTest, ExceptionOnTheWritingThreadFailsTheStepThatHandedItOver) {
  ThrowingWrite throwing(*files_, 2);
  int handing_line = 0;
  const std::optional<Failure> failure = write_and_close(throwing, handing_line);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure_text(failure->number()), "Out of memory");
  EXPECT_EQ(failure->line(), handing_line);
  EXPECT_EQ(failure->subject(), "AREA1.TXT");
  EXPECT_EQ(read_file("AREA1.TXT"), expected_lines(kLines).substr(0, WriteBehind::kWritePiece));
}

// Something else fails while writes are still out: the write that failed before it is the
// failure of the run.
TEST_F(WriteBehindTest, EarlierWriteFailureIsTheRunsFailure) {
  FullAfter full(*files_, 1);
  FileChannels channels(full);
  channels.open("AREA1.TXT", 2, OpenMode::Write);
  int handing_line = 0;
  for (int i = 0; i < 20000; ++i) {
    // clang-format off
    handing_line = __LINE__; channels.write_line(2, "entry " + std::to_string(i) + std::string(60, '.'));
    // clang-format on
  }
  const std::optional<Failure> earlier = channels.written_out();
  ASSERT_TRUE(earlier.has_value());
  EXPECT_EQ(earlier->line(), handing_line);
  EXPECT_EQ(failure_text(earlier->number()), "Disk full");
  EXPECT_FALSE(channels.written_out().has_value());
  EXPECT_EQ(read_file("AREA1.TXT"), "");
}

}  // namespace
}  // namespace sniplist
