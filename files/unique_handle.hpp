// An open host file that belongs to one owner: the file is closed when its owner lets go of it
// without handing it on, so no way out of a step between opening a file and closing it can
// leak the handle. Move-only, as a descriptor owner is.
#pragma once

#include <utility>

#include "host/file_system.hpp"

namespace sniplist {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  UniqueHandle(FileSystem& files, HostHandle handle) : files_(&files), handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept
      : files_(other.files_), handle_(std::exchange(other.handle_, kNone)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      files_ = other.files_;
      handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HostHandle get() const { return handle_; }
  // Hands the handle on: whoever takes it closes it, and sees what that close reports.
  HostHandle release() { return std::exchange(handle_, kNone); }
  // Closes the file now, quietly: a close whose answer matters is made through release().
  void reset() {
    if (handle_ != kNone && files_ != nullptr) {
      files_->close(handle_);
    }
    handle_ = kNone;
  }

 private:
  static constexpr HostHandle kNone = -1;
  FileSystem* files_ = nullptr;
  HostHandle handle_ = kNone;
};

}  // namespace sniplist
