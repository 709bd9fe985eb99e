// The one write loop of the standard streams, on a pipe: what a full one does not take, and a
// reader that is gone.
#include "host/stream_write.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string>

#include "host/unique_fd.hpp"

namespace sniplist {
namespace {

class StreamWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    read_end_ = UniqueFd(ends[0]);
    write_end_ = UniqueFd(ends[1]);
  }

  // The write end is still open in this process, so a blocking read of the emptied pipe would wait
  // forever. With O_NONBLOCK that read gives -1 and ends the loop.
  std::string read_all_there() {
    ::fcntl(read_end_.get(), F_SETFL, O_NONBLOCK);
    std::string got;
    std::array<char, 4096> chunk{};
    for (ssize_t n = 0; (n = ::read(read_end_.get(), chunk.data(), chunk.size())) > 0;) {
      got.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return got;
  }

  UniqueFd read_end_;
  UniqueFd write_end_;
};

TEST_F(StreamWriteTest, EveryByteGoes) {
  EXPECT_EQ(write_stream(write_end_.get(), "one line\r\n", StreamWait::Never), 0);
  EXPECT_EQ(read_all_there(), "one line\r\n");
}

TEST_F(StreamWriteTest, FullStreamWithoutWaitingKeepsWhatFitAndTellsIt) {
  ::fcntl(write_end_.get(), F_SETFL, O_NONBLOCK);
  const int capacity = ::fcntl(write_end_.get(), F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  // One write asks for 100 bytes more than the pipe holds: at a capacity of 65536 that is 65636
  // bytes, of which the first 65536 stay in the pipe and the call returns EAGAIN.
  const std::string bytes(static_cast<std::size_t>(capacity) + 100, 'x');
  EXPECT_EQ(write_stream(write_end_.get(), bytes, StreamWait::Never), EAGAIN);
  EXPECT_EQ(read_all_there(), bytes.substr(0, static_cast<std::size_t>(capacity)));
}

TEST_F(StreamWriteTest, ReaderGoneIsRefusedForGood) {
  // By default SIGPIPE would end the test process before the write could return EPIPE. The
  // disposition belongs to the whole process, so the earlier one is put back after the loop.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ::sigaction(SIGPIPE, &ignore, &before);
  // This was the pipe's only read end; with it closed, every write fails.
  read_end_ = UniqueFd();
  // The modes that wait must come back too, since no waiting brings a reader back.
  for (const StreamWait wait : {StreamWait::Never, StreamWait::AsLongAsItTakes,
                                StreamWait::UntilStop, StreamWait::UntilStopMayBlock}) {
    EXPECT_EQ(write_stream(write_end_.get(), "lost", wait), EPIPE);
  }
  ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace sniplist
