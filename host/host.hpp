// The whole platform as the program sees it: four narrow seams, handed down from main.
#pragma once

#include "host/file_system.hpp"
#include "host/keyboard.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"

namespace sniplist {

struct Host {
  Terminal& terminal;
  Keyboard& keyboard;
  Signals& signals;
  FileSystem& files;
};

}  // namespace sniplist
