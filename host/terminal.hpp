// The process's standard output as the console sees it: whether it is a terminal, how big the
// terminal is, and a byte sink; and standard error beside it, for one line at the end. Writes never
// fail from the caller's point of view.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sniplist {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

// What the environment asks of the picture on a terminal, read once at start.
struct TerminalTraits {
  bool colour = true;       // NO_COLOR is unset or empty
  bool addressable = true;  // TERM is set, not empty and not "dumb": the cursor can be moved
  bool utf8 = true;         // the locale's character set is UTF-8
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
  // A plain answer (--help, --version) to standard output, whole, waiting as long as it takes:
  // the system's error number when it could not go (a full device), 0 when it went.
  virtual int write_answer(std::string_view bytes) = 0;
  virtual TerminalTraits traits() const = 0;
  // UTF-8 text in the terminal's character set; nothing when the set lacks any of it.
  virtual std::optional<std::string> encode(std::string_view utf8) const = 0;
};

}  // namespace sniplist
