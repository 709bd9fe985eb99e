#include "tests/support/fake_terminal.hpp"

#include <utility>

namespace sniplist {

FakeTerminal::FakeTerminal(bool is_terminal, TerminalSize size)
    : is_terminal_(is_terminal), size_(size) {}

void FakeTerminal::write(std::string_view bytes) {
  written_.append(bytes);
  ++write_count_;
}

std::string FakeTerminal::take_written() { return std::exchange(written_, {}); }

}  // namespace sniplist
