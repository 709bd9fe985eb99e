// The real platform: standard output and input, POSIX signals, and the POSIX file system.
// Only main creates one.
#pragma once

#include <memory>

#include "host/host.hpp"

namespace sniplist {

class PosixHost {
 public:
  PosixHost();
  ~PosixHost();
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  Host host();

 private:
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Signals> signals_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<FrameClock> frame_clock_;
};

// Each part alone, for tests that need one real piece; each is made in its own posix_*.cpp.
std::unique_ptr<Terminal> make_posix_terminal();
std::unique_ptr<Keyboard> make_posix_keyboard();
std::unique_ptr<Signals> make_posix_signals();
std::unique_ptr<FileSystem> make_posix_file_system();
std::unique_ptr<FrameClock> make_posix_frame_clock();

}  // namespace sniplist
