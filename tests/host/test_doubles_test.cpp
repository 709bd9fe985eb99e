// The file system's test doubles do what the real one does where the program relies on it: a
// read or write at an offset leaves the file's position where it was, on the fake, through the
// forwarder to the fake and through the forwarder to the real file system alike; and the fake's
// Nth-write failure counts writes at an offset as it counts the others. The fake terminal
// takes writes from the program's helper thread while the test looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "host/posix_host.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/forwarding_file_system.hpp"
#include "tests/support/temp_dir.hpp"

namespace sniplist {
namespace {

enum class Double { Fake, ForwardedToFake, ForwardedToReal };

class FileSystemDoublesTest : public ::testing::TestWithParam<Double> {
 protected:
  // A file holding "0123456789", opened to read and write.
  void SetUp() override {
    fake_.add_directory("/run");
    switch (GetParam()) {
      case Double::Fake:
        files_ = &fake_;
        path_ = "/run/F";
        fake_.add_file(path_, "0123456789");
        return;
      case Double::ForwardedToFake:
        forwarder_ = std::make_unique<ForwardingFileSystem>(fake_);
        path_ = "/run/F";
        fake_.add_file(path_, "0123456789");
        break;
      case Double::ForwardedToReal:
        real_ = make_posix_file_system();
        forwarder_ = std::make_unique<ForwardingFileSystem>(*real_);
        dir_ = std::make_unique<TempDir>();
        path_ = (dir_->path() / "F").string();
        std::ofstream(path_) << "0123456789";
        break;
    }
    files_ = forwarder_.get();
  }

  std::string read(HostHandle handle, std::size_t count) {
    std::string into(count, '\0');
    const HostResult<std::size_t> got = files_->read(handle, std::span<char>(into));
    EXPECT_TRUE(got.ok());
    into.resize(got.value);
    return into;
  }
  std::string read_at(HostHandle handle, std::size_t count, std::uint64_t offset) {
    std::string into(count, '\0');
    const HostResult<std::size_t> got = files_->read_at(handle, std::span<char>(into), offset);
    EXPECT_TRUE(got.ok());
    into.resize(got.value);
    return into;
  }

  FakeFileSystem fake_;
  std::unique_ptr<FileSystem> real_;
  std::unique_ptr<ForwardingFileSystem> forwarder_;
  std::unique_ptr<TempDir> dir_;
  FileSystem* files_ = nullptr;
  std::string path_;
};

TEST_P(FileSystemDoublesTest, ReadAndWriteAtAnOffsetLeaveThePosition) {
  const HostResult<HostHandle> opened = files_->open(path_, HostOpen::Append, HostLinks::Follow);
  ASSERT_TRUE(opened.ok());
  const HostHandle handle = opened.value;
  EXPECT_EQ(read(handle, 2), "01");
  EXPECT_EQ(read_at(handle, 3, 6), "678");
  EXPECT_EQ(read(handle, 2), "23");
  constexpr std::string_view kAt = "ab";
  const HostResult<std::size_t> stored = files_->write_at(handle, kAt, 8);
  EXPECT_TRUE(stored.ok());
  EXPECT_EQ(stored.value, 2U);
  EXPECT_EQ(read(handle, 2), "45");
  EXPECT_EQ(read_at(handle, 10, 0), "01234567ab");
  EXPECT_EQ(files_->close(handle), HostError::None);
}

INSTANTIATE_TEST_SUITE_P(Doubles, FileSystemDoublesTest,
                         ::testing::Values(Double::Fake, Double::ForwardedToFake,
                                           Double::ForwardedToReal));

// The Nth write fails whether the program writes at the position or at an offset, and through
// the forwarder too.
TEST(FakeFileSystemTest, NthWriteFailureCountsWritesAtAnOffset) {
  for (const bool forwarded : {false, true}) {
    SCOPED_TRACE(forwarded);
    FakeFileSystem fake;
    fake.add_directory("/run");
    ForwardingFileSystem forwarder(fake);
    FileSystem& files = forwarded ? static_cast<FileSystem&>(forwarder) : fake;
    fake.fail_write(3, HostError::NoSpace, 1);
    const HostResult<HostHandle> opened = files.open("/run/F", HostOpen::Append, HostLinks::Follow);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(files.write(opened.value, std::string_view("abc")).ok());
    EXPECT_TRUE(files.write_at(opened.value, std::string_view("de"), 3).ok());
    const HostResult<std::size_t> third = files.write_at(opened.value, std::string_view("fg"), 5);
    EXPECT_EQ(third.error, HostError::NoSpace);
    EXPECT_EQ(third.value, 1U);
    EXPECT_EQ(fake.writes(), 3);
    EXPECT_EQ(fake.bytes("/run/F"), "abcdef");
    files.close(opened.value);
  }
}

// Run under ThreadSanitizer too (scripts/tsan.sh), which sees an unguarded member.
TEST(FakeTerminalTest, TakesWritesFromAnotherThreadWhileTheTestLooks) {
  FakeTerminal terminal;
  constexpr int kWrites = 1000;
  std::thread helper([&] {
    for (int i = 0; i < kWrites; ++i) terminal.write("h");
  });
  std::size_t seen = 0;
  for (int i = 0; i < kWrites; ++i) {
    terminal.write_error("e");
    seen = std::max(seen, terminal.written().size());
  }
  helper.join();
  EXPECT_LE(seen, static_cast<std::size_t>(kWrites));
  EXPECT_EQ(terminal.written(), std::string(kWrites, 'h'));
  EXPECT_EQ(terminal.write_count(), kWrites);
  EXPECT_EQ(terminal.errors(), std::string(kWrites, 'e'));
}

}  // namespace
}  // namespace sniplist
