// The whole platform as the program sees it: four narrow seams, handed down from main.
#pragma once

#include "host/file_system.hpp"
#include "host/frame_clock.hpp"
#include "host/keyboard.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"

namespace sniplist {

struct Host {
  Terminal& terminal;
  Keyboard& keyboard;
  Signals& signals;
  FileSystem& files;
  // Paces the display's frames; without one every console operation draws its frame at once.
  FrameClock* frame_clock = nullptr;
};

}  // namespace sniplist
