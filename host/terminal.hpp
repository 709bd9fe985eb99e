// The process's standard output as the console sees it: whether it is a terminal, how big the
// terminal is, and a byte sink; and standard error beside it, for one line at the end. Writes never
// fail from the caller's point of view.
#pragma once

#include <string_view>

namespace sniplist {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // True when standard output is a terminal (display mode), false for a file, pipe or device.
  virtual bool is_terminal() const = 0;
  // The terminal's size now; 80x25 when it cannot be read.
  virtual TerminalSize size() const = 0;
  // Writes every byte it can; a refused or partial write is dropped silently.
  virtual void write(std::string_view bytes) = 0;
  // Standard error, for the one plain diagnostic line at the end of a run; never the picture.
  virtual void write_error(std::string_view line) = 0;
};

}  // namespace sniplist
