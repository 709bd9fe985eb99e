// Throughput of the split's two halves on their own: the line reader over bytes already in
// memory (against a plain memchr scan for line ends over the same bytes, the ceiling any reader
// can hope for), the line writer into a file on a memory file system, and the two together as
// the entry loop runs them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_channels.hpp"
#include "files/read_channel.hpp"
#include "files/unique_handle.hpp"
#include "host/file_system.hpp"
#include "host/posix_host.hpp"
#include "splitter/listing_reader.hpp"
#include "tests/support/chunked_file.hpp"

namespace sniplist {
namespace {

// A listing-like body: entry lines of 40 to 90 bytes with code page 437 bytes now and then,
// continuation lines, a few empty lines; all CR LF. Or the file SNIPLIST_BENCH_LISTING names.
const std::string& listing_bytes() {
  static const std::string bytes = [] {
    if (const char* path = std::getenv("SNIPLIST_BENCH_LISTING")) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::mt19937 random(7);
    std::string out;
    constexpr std::size_t kSize = 64u << 20;
    out.reserve(kSize + 256);
    while (out.size() < kSize) {
      const auto kind = random() % 100;
      if (kind < 2) {
        out += "\r\n";
        continue;
      }
      std::string line = kind < 30 ? std::string(34, ' ')
                                   : "FILE" + std::to_string(random() % 10000) + ".ZIP  " +
                                         std::to_string(random() % 4000000) + "  12-20-94  ";
      const std::size_t width = 40 + random() % 50;
      while (line.size() < width) {
        line += random() % 20 == 0 ? "\xFE " : "shareware ";
      }
      out += line.substr(0, width);
      out += "\r\n";
    }
    return out;
  }();
  return bytes;
}

void BM_ListingReader(benchmark::State& state) {
  const std::string& bytes = listing_bytes();
  std::size_t lines = 0;
  for (auto _ : state) {
    ChunkedFile file(bytes);
    ReadChannel channel(file, UniqueHandle(file, 0));
    ListingReader reader(channel);
    while (!reader.at_end()) {
      benchmark::DoNotOptimize(reader.read_line().data());
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["lines"] = static_cast<double>(lines / state.iterations());
}
BENCHMARK(BM_ListingReader)->Unit(benchmark::kMillisecond);

// The reading as the copy loop does it: runs of plain lines, and the lines that end them.
void BM_ListingReaderRuns(benchmark::State& state) {
  const std::string& bytes = listing_bytes();
  for (auto _ : state) {
    ChunkedFile file(bytes);
    ReadChannel channel(file, UniqueHandle(file, 0));
    ListingReader reader(channel);
    for (;;) {
      benchmark::DoNotOptimize(reader.take_plain_lines().data());
      if (reader.at_end()) {
        break;
      }
      benchmark::DoNotOptimize(reader.read_line().data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ListingReaderRuns)->Unit(benchmark::kMillisecond);

// The same bytes, found line end by line end with memchr and nothing else.
void BM_MemchrLineEnds(benchmark::State& state) {
  const std::string& bytes = listing_bytes();
  std::size_t lines = 0;
  for (auto _ : state) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
      const void* hit = std::memchr(at, '\r', static_cast<std::size_t>(end - at));
      if (hit == nullptr) {
        break;
      }
      benchmark::DoNotOptimize(hit);
      at = static_cast<const char*>(hit) + 2;
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["lines"] = static_cast<double>(lines / state.iterations());
}
BENCHMARK(BM_MemchrLineEnds)->Unit(benchmark::kMillisecond);

// The lines of the listing, without their line ends, as the writer is handed them.
const std::vector<std::string_view>& listing_lines() {
  static const std::vector<std::string_view> lines = [] {
    std::vector<std::string_view> out;
    const std::string& bytes = listing_bytes();
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::size_t cr = bytes.find("\r\n", at);
      if (cr == std::string::npos) {
        out.push_back(std::string_view(bytes).substr(at));
        break;
      }
      out.push_back(std::string_view(bytes).substr(at, cr - at));
      at = cr + 2;
    }
    return out;
  }();
  return lines;
}

// A scratch directory as the current directory, because the channels open names there. Under
// SNIPLIST_BENCH_DIR when set, else the temporary directory: where it lies decides what a write
// costs (here a page-cached ext4 takes writes faster than tmpfs does).
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* chosen = std::getenv("SNIPLIST_BENCH_DIR");
    const std::filesystem::path base =
        chosen != nullptr ? std::filesystem::path(chosen) : std::filesystem::temp_directory_path();
    std::string pattern = (base / "sniplist-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

void BM_WriteLine(benchmark::State& state) {
  const std::vector<std::string_view>& lines = listing_lines();
  ScratchDirectory scratch;
  const std::unique_ptr<FileSystem> files = make_posix_file_system();
  for (auto _ : state) {
    FileChannels channels(*files);
    channels.open("AREA1.TXT", 2, OpenMode::Write);
    for (const std::string_view line : lines) {
      channels.write_line(2, line);
    }
    channels.close(2);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing_bytes().size()));
}
BENCHMARK(BM_WriteLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reader and writer together, as the entry loop of a split runs them: runs of plain lines in
// one piece, the lines that end them one by one.
void BM_CopyLoop(benchmark::State& state) {
  const std::string& bytes = listing_bytes();
  ScratchDirectory scratch;
  const std::unique_ptr<FileSystem> files = make_posix_file_system();
  for (auto _ : state) {
    ChunkedFile file(bytes);
    ReadChannel channel(file, UniqueHandle(file, 0));
    ListingReader reader(channel);
    FileChannels channels(*files);
    channels.open("AREA1.TXT", 2, OpenMode::Write);
    for (;;) {
      const std::string_view run = reader.take_plain_lines();
      if (!run.empty()) {
        channels.write_line(2, run.substr(0, run.size() - 2));
      }
      if (reader.at_end()) {
        break;
      }
      const std::string_view line = reader.read_line();
      if (is_separator_line(line)) {
        break;
      }
      channels.write_line(2, line);
    }
    channels.close(2);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CopyLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sniplist

BENCHMARK_MAIN();
