// Reading ahead on real files: the channel's bytes stay exactly the file's, in order, however
// they are consumed, and a read error met ahead is raised only where the reading reaches it.
#include "files/read_ahead.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "failure/failure.hpp"
#include "failure/failure_texts.hpp"
#include "files/read_channel.hpp"
#include "host/posix_host.hpp"
#include "tests/support/forwarding_file_system.hpp"
#include "tests/support/pattern_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace sniplist {
namespace {

// The nth read and every one after it fail with Io, or throw std::bad_alloc instead of
// answering; the others go to the real file system. Reads come from the helper thread, so the
// count is atomic.
class FailingReads final : public ForwardingFileSystem {
 public:
  enum class How { Error, Throw };
  FailingReads(FileSystem& target, int failing, How how = How::Error)
      : ForwardingFileSystem(target), failing_(failing), how_(how) {}
  HostResult<std::size_t> read(HostHandle handle, std::span<char> into) override {
    if (++reads_ >= failing_) {
      if (how_ == How::Throw) {
        throw std::bad_alloc();
      }
      return {0, HostError::Io};
    }
    return ForwardingFileSystem::read(handle, into);
  }

 private:
  int failing_;
  How how_;
  std::atomic<int> reads_{0};
};

class ReadAheadTest : public ::testing::Test {
 protected:
  ~ReadAheadTest() override {
    if (handle_ >= 0) {
      files_->close(handle_);
    }
  }

  void write(const std::string& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  HostHandle open() {
    handle_ = files_->open(path_, HostOpen::Read, HostLinks::Follow).value;
    return handle_;
  }

  TempDir dir_;
  std::unique_ptr<FileSystem> files_ = make_posix_file_system();
  std::string path_ = (dir_.path() / "listing").string();
  HostHandle handle_ = -1;
};

// Consumed in odd steps, and at times all but a long unfinished line (longer than the room
// kept in front of each block, too), the bytes come out as the file holds them.
TEST_F(ReadAheadTest, ChannelGivesTheFileInOrder) {
  const std::string bytes = pattern_bytes(40 * ReadChannel::kBlockSize + 12345);
  write(bytes);
  for (std::size_t keep : {0U, 999U, 40000U, 100000U}) {
    SCOPED_TRACE(keep);
    ReadChannel channel(*files_, open());
    std::string seen;
    while (channel.fill()) {
      while (channel.buffered().size() > keep + 1000) {
        seen += channel.buffered().substr(0, 997);
        channel.consume(997);
      }
    }
    seen += channel.buffered();
    EXPECT_EQ(seen.size(), bytes.size());
    EXPECT_TRUE(seen == bytes);
    EXPECT_FALSE(channel.fill());
    files_->close(handle_);
    handle_ = -1;
  }
}

// A read that fails on the reading thread, with an error or with an exception it could not
// handle (no memory), is no end of the process: it fails the reading where it reaches it.
TEST_F(ReadAheadTest, ReadErrorIsRaisedWhereTheReadingReachesIt) {
  write(pattern_bytes(30 * ReadChannel::kBlockSize));
  const struct {
    FailingReads::How how;
    const char* failure;
  } cases[] = {
      {FailingReads::How::Error, "Device I/O error"},
      {FailingReads::How::Throw, "Out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    FailingReads failing(*files_, 5, c.how);
    ReadChannel channel(failing, open());
    std::size_t seen = 0;
    std::string failure;
    try {
      while (channel.fill()) {
        seen += channel.buffered().size();
        channel.consume(channel.buffered().size());
      }
    } catch (const Failure& raised) {
      failure = std::string(failure_text(raised.number()));
    }
    EXPECT_EQ(failure, c.failure);
    // The first read is a small one, then three whole blocks: what came before the failing
    // read.
    EXPECT_EQ(seen, 4096 + 3 * ReadChannel::kBlockSize);
    files_->close(handle_);
    handle_ = -1;
  }
}

TEST_F(ReadAheadTest, BlocksComeInFileOrderAndTheEndRepeats) {
  const std::string bytes = pattern_bytes(20 * 1000 + 7);
  write(bytes);
  ReadAhead ahead(*files_, open(), 1000, 64);
  std::string seen;
  for (;;) {
    const ReadAhead::Block block = ahead.take();
    ASSERT_EQ(block.error, HostError::None);
    if (block.size == 0) {
      break;
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data) % 64, 0U);
    seen.append(block.data, block.size);
    ahead.give_back();
  }
  EXPECT_TRUE(seen == bytes);
  EXPECT_EQ(ahead.take().size, 0U);
}

}  // namespace
}  // namespace sniplist
