// For tests, benchmarks and fuzz targets: one file's bytes behind any handle, handed out at most
// `chunk` bytes per read, so that every position can become a block boundary of a reader.
// Only reading is served; every other call finds nothing. The bytes must outlive the object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "host/file_system.hpp"

namespace sniplist {

class ChunkedFile final : public FileSystem {
 public:
  explicit ChunkedFile(std::string_view bytes,
                       std::size_t chunk = std::numeric_limits<std::size_t>::max())
      : bytes_(bytes), chunk_(chunk) {}

  std::optional<std::string> current_directory() override { return "/"; }
  HostResult<std::vector<std::string>> list_directory(const std::string&) override {
    return {{}, HostError::Other};
  }
  HostResult<EntryInfo> stat(const std::string&) override { return {}; }
  HostResult<HostHandle> open(const std::string&, HostOpen, HostLinks) override {
    return {{}, HostError::Other};
  }
  HostResult<std::size_t> read(HostHandle, std::span<char> into) override {
    const std::size_t count = std::min({into.size(), chunk_, bytes_.size() - at_});
    std::memcpy(into.data(), bytes_.data() + at_, count);
    at_ += count;
    return {count};
  }
  HostResult<std::size_t> write(HostHandle, std::span<const char>) override {
    return {{}, HostError::Other};
  }
  HostResult<std::size_t> read_at(HostHandle, std::span<char>, std::uint64_t) override {
    return {{}, HostError::Other};
  }
  HostResult<std::size_t> write_at(HostHandle, std::span<const char>, std::uint64_t) override {
    return {{}, HostError::Other};
  }
  HostResult<std::uint64_t> size(HostHandle) override { return {bytes_.size()}; }
  HostError seek(HostHandle, std::uint64_t) override { return HostError::Other; }
  HostError truncate(HostHandle, std::uint64_t) override { return HostError::Other; }
  HostResult<EntryInfo> identify(HostHandle) override { return {}; }
  HostError close(HostHandle) override { return HostError::None; }
  HostError remove(const std::string&) override { return HostError::Other; }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

}  // namespace sniplist
