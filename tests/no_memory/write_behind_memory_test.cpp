// Writing behind the pass when the memory for more buffers cannot be had: the round goes on
// with the buffers it has, or the file is written at once through the channel's own one.
// Either way every byte reaches the file in order, and nothing is written from a buffer that
// was handed on.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "files/file_channels.hpp"
#include "host/posix_host.hpp"
#include "tests/no_memory/refused_allocations.hpp"
#include "tests/support/forwarding_file_system.hpp"
#include "tests/support/temp_dir.hpp"

namespace sniplist {
namespace {

constexpr std::size_t kBuffer = 512 * 1024;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string numbered_line(int i) { return "entry " + std::to_string(i) + std::string(60, '.'); }

// Each write waits until an allocation was refused (for a few seconds at most): the buffers
// handed over stay out, so a third one is asked for while they are.
class WritesAfterRefusal final : public ForwardingFileSystem {
 public:
  explicit WritesAfterRefusal(FileSystem& target) : ForwardingFileSystem(target) {}
  HostResult<std::size_t> write(HostHandle handle, std::span<const char> bytes) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (RefusedAllocations::refused() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ForwardingFileSystem::write(handle, bytes);
  }
};

TEST(WriteBehindMemoryTest, FileIsWholeWhenNoMoreBuffersCanBeHad) {
  struct Case {
    int buffers;  // buffers of the write size that can be had in all
    const char* what;
  };
  const Case cases[] = {
      {1, "the channel's own: every full one is written at once"},
      {2, "one more: the two go round"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    const std::unique_ptr<FileSystem> posix = make_posix_file_system();
    WritesAfterRefusal files(*posix);
    std::string expected;
    for (int i = 0; i < 40000; ++i) {
      expected += numbered_line(i) + "\r\n";
    }
    int refused = 0;
    {
      FileChannels channels(files);
      channels.open("AREA1.TXT", 2, OpenMode::Write);
      const RefusedAllocations memory(kBuffer, c.buffers);
      for (int i = 0; i < 40000; ++i) {
        channels.write_line(2, numbered_line(i));
      }
      channels.close(2);
      refused = RefusedAllocations::refused();
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(read_file("AREA1.TXT").size(), expected.size());
    EXPECT_TRUE(read_file("AREA1.TXT") == expected);
  }
}

}  // namespace
}  // namespace sniplist
