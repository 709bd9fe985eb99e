// A terminal for tests: its tty flag and size are set by the test, and every byte written to it
// is kept in one string.
#pragma once

#include <string>
#include <string_view>

#include "host/terminal.hpp"

namespace sniplist {

class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(bool is_terminal = true, TerminalSize size = {});

  bool is_terminal() const override { return is_terminal_; }
  TerminalSize size() const override { return size_; }
  void write(std::string_view bytes) override;

  void set_terminal(bool is_terminal) { is_terminal_ = is_terminal; }
  void set_size(TerminalSize size) { size_ = size; }

  // Everything written so far, in order.
  const std::string& written() const { return written_; }
  // Returns what was written since the last call and forgets it.
  std::string take_written();
  // How many write calls were made, empty ones included.
  int write_count() const { return write_count_; }

 private:
  bool is_terminal_;
  TerminalSize size_;
  std::string written_;
  int write_count_ = 0;
};

}  // namespace sniplist
