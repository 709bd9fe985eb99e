// For tests: a FileSystem that hands every call to another one. A test double derives from it
// and overrides only the call it breaks (a stat that fails with Io on one path, a remove that
// is refused), over the fake or the real file system alike. The target must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/file_system.hpp"

namespace sniplist {

// Each override makes the same call on the target and returns its result untouched, errors
// included, so the wrapper keeps no state beyond the reference. A call added to FileSystem with a
// default body needs a forwarder here as well; without one the base version would run and the
// target would never be asked.
class ForwardingFileSystem : public FileSystem {
 public:
  // Only the reference is stored and nothing is owned, so several wrappers can share one target or
  // be stacked on each other.
  explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

  std::optional<std::string> current_directory() override { return target_.current_directory(); }
  HostResult<std::vector<std::string>> list_directory(const std::string& path) override {
    return target_.list_directory(path);
  }
  HostResult<EntryInfo> stat(const std::string& path) override { return target_.stat(path); }
  // The handle returned is the target's own, so it works equally through this object and directly
  // on the target.
  HostResult<HostHandle> open(const std::string& path, HostOpen how, HostLinks links) override {
    return target_.open(path, how, links);
  }
  // The caller's buffer goes straight to the target, with no copy in between.
  HostResult<std::size_t> read(HostHandle handle, std::span<char> into) override {
    return target_.read(handle, into);
  }
  HostResult<std::size_t> write(HostHandle handle, std::span<const char> bytes) override {
    return target_.write(handle, bytes);
  }
  HostResult<std::size_t> read_at(HostHandle handle, std::span<char> into,
                                  std::uint64_t offset) override {
    return target_.read_at(handle, into, offset);
  }
  HostResult<std::size_t> write_at(HostHandle handle, std::span<const char> bytes,
                                   std::uint64_t offset) override {
    return target_.write_at(handle, bytes, offset);
  }
  HostResult<std::uint64_t> size(HostHandle handle) override { return target_.size(handle); }
  HostError seek(HostHandle handle, std::uint64_t offset) override {
    return target_.seek(handle, offset);
  }
  HostError truncate(HostHandle handle, std::uint64_t size) override {
    return target_.truncate(handle, size);
  }
  HostResult<EntryInfo> identify(HostHandle handle) override { return target_.identify(handle); }
  HostError close(HostHandle handle) override { return target_.close(handle); }
  HostError remove(const std::string& path) override { return target_.remove(path); }
  bool io_alongside() const override { return target_.io_alongside(); }
  bool prepares_ahead() const override { return target_.prepares_ahead(); }
  HostResult<HostHandle> create_unnamed(const std::string& directory) override {
    return target_.create_unnamed(directory);
  }
  // Goes to the target as one call and not through read_at and write_at, so a subclass that breaks
  // those must override this too if copies are to fail.
  HostResult<std::size_t> copy_range(HostHandle from, std::uint64_t from_offset, HostHandle to,
                                     std::uint64_t to_offset, std::size_t count) override {
    return target_.copy_range(from, from_offset, to, to_offset, count);
  }
  HostError link_unnamed(HostHandle handle, const std::string& path) override {
    return target_.link_unnamed(handle, path);
  }
  std::uint64_t file_size_limit() const override { return target_.file_size_limit(); }

  // Calls made through this reference skip whatever a subclass overrides, which lets a test reach
  // the underlying files while the wrapper is failing.
  FileSystem& target() { return target_; }

 private:
  FileSystem& target_;
};

}  // namespace sniplist
