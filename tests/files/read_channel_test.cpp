/*
 * Checks that a channel hands out a file's bytes complete and in order, whatever part of its
 * buffer the caller leaves unread. The tests alternate between filling the buffer and consuming
 * from its front, as a reader of lines would, and compare the result with known bytes. One wrapper
 * around the fake file system records where reads are aimed, to check their alignment. The last
 * test turns host errors into the failures a caller sees.
 */
#include "files/read_channel.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "failure/failure.hpp"
#include "failure/failure_texts.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/forwarding_file_system.hpp"
#include "tests/support/pattern_bytes.hpp"

namespace sniplist {
namespace {

class ReadChannelTest : public ::testing::Test {
 protected:
  // The channel keeps using the fixture's file system, which outlives it because it is a member.
  ReadChannel open(const std::string& bytes) {
    files_.add_file("/f", bytes);
    return ReadChannel(files_, files_.open("/f", HostOpen::Read, HostLinks::Follow).value);
  }
  FakeFileSystem files_;
};

TEST_F(ReadChannelTest, ReadsEveryByteInOrder) {
  // Not a whole number of blocks, so the last read comes back short.
  const std::string bytes = pattern_bytes(3 * ReadChannel::kBlockSize + 12345);
  ReadChannel channel = open(bytes);
  std::string seen;
  while (channel.fill()) {
    // Consume in odd steps, so unconsumed bytes have to move.
    while (channel.buffered().size() > 1000) {
      seen += channel.buffered().substr(0, 999);
      channel.consume(999);
    }
  }
  // The inner loop leaves up to 1000 bytes unread, and at the end of the file nothing else would
  // collect them.
  seen += channel.buffered();
  EXPECT_EQ(seen, bytes);
  EXPECT_FALSE(channel.fill());
}

// Where each read was asked to put its bytes.
class ReadPlaces final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  HostResult<std::size_t> read(HostHandle handle, std::span<char> into) override {
    places.push_back(reinterpret_cast<std::uintptr_t>(into.data()));
    return ForwardingFileSystem::read(handle, into);
  }
  std::vector<std::uintptr_t> places;
};

// Whatever is left unread when a block ends (a line crossing it), the next read goes to the
// start of a cache line: the kernel copies into such memory much faster.
TEST_F(ReadChannelTest, ReadsLandOnCacheLines) {
  files_.add_file("/f", pattern_bytes(6 * ReadChannel::kBlockSize));
  ReadPlaces places(files_);
  ReadChannel channel(places, files_.open("/f", HostOpen::Read, HostLinks::Follow).value);
  // The values lie on and around the 64-byte line: 63 and 64 catch rounding that is off by one.
  for (std::size_t keep : {0U, 1U, 37U, 63U, 64U, 1000U, 32767U}) {
    SCOPED_TRACE(keep);
    ASSERT_TRUE(channel.fill());
    // The minimum stops the unsigned subtraction from wrapping when less is buffered than should
    // be kept.
    channel.consume(channel.buffered().size() - std::min(keep, channel.buffered().size()));
  }
  // Seven fills need at least seven reads. With fewer recorded, the loop below would prove too
  // little.
  ASSERT_GE(places.places.size(), 7U);
  for (std::uintptr_t place : places.places) {
    EXPECT_EQ(place % 64, 0U);
  }
}

TEST_F(ReadChannelTest, UnconsumedLineStaysContiguousAcrossFills) {
  const std::string bytes = pattern_bytes(8 * ReadChannel::kBlockSize);
  ReadChannel channel = open(bytes);
  std::size_t offset = 0;
  // Each round leaves the last 32,767 bytes of the buffer unread, as a long line would.
  for (int round = 0; round < 3; ++round) {
    const std::size_t keep = 32767;
    while (channel.buffered().size() <= keep) {
      ASSERT_TRUE(channel.fill());
    }
    const std::size_t drop = channel.buffered().size() - keep;
    // Dropping from the front keeps the offset equal to the file position of the first unread
    // byte.
    channel.consume(drop);
    offset += drop;
    ASSERT_TRUE(channel.fill());
    // A fill that succeeds must add at least one byte to those kept.
    ASSERT_GE(channel.buffered().size(), keep + 1);
    // Compares old and new bytes as one piece, so a gap or a repeat where they join would show.
    EXPECT_EQ(channel.buffered(),
              std::string_view(bytes).substr(offset, channel.buffered().size()));
  }
}

TEST_F(ReadChannelTest, EmptyFileHasNoBlock) {
  ReadChannel channel = open("");
  EXPECT_FALSE(channel.fill());
  EXPECT_TRUE(channel.buffered().empty());
}

TEST_F(ReadChannelTest, ReadErrorsEndTheRunWithTheirFailure) {
  const std::pair<HostError, const char*> cases[] = {
      {HostError::Locked, "Permission denied"},
      {HostError::AccessDenied, "Path/File access error"},
      {HostError::Other, "Path/File access error"},
      {HostError::Io, "Device I/O error"},
      {HostError::NoMedium, "Disk not ready"},
      {HostError::MediumType, "Disk-media error"},
      {HostError::NoDevice, "Device unavailable"},
  };
  // One channel serves all the cases, so each fill has to report the error set just before it, not
  // one from an earlier round.
  ReadChannel channel = open("some bytes");
  for (const auto& [error, text] : cases) {
    SCOPED_TRACE(text);
    files_.fail(FakeFileSystem::Call::Read, "/f", error);
    try {
      channel.fill();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure_text(failure.number()), text);
    }
  }
}

}  // namespace
}  // namespace sniplist
