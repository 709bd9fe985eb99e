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
  // False while the run is a job in the background of the terminal standard output is (its
  // process group is not that terminal's foreground group: after Ctrl-Z and bg, say); true in
  // the foreground, and when the terminal cannot say (it is not the controlling terminal).
  virtual bool in_foreground() const { return true; }
  // Until the run is in the foreground: stopped, as a background job that writes to its
  // terminal is stopped (SIGTTOU), and stopped again after each bg. Returns at once in the
  // foreground, when the system drops the stop (no shell could continue the run), and once a
  // stop request (SIGTERM, SIGHUP) has come.
  virtual void wait_for_foreground() {}
  virtual TerminalTraits traits() const = 0;
  // UTF-8 text in the terminal's character set; nothing when the set lacks any of it.
  virtual std::optional<std::string> encode(std::string_view utf8) const = 0;
};

}  // namespace sniplist
