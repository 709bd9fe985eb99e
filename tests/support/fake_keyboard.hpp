// A Keyboard for tests and fuzz targets: the tty flag set by the test, and a log of every call
// ("hold echo", "release echo", "discard", "wait"). A wait returns at once, as if a key came.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "host/keyboard.hpp"

namespace sniplist {

class FakeKeyboard final : public Keyboard {
 public:
  explicit FakeKeyboard(bool is_terminal = true) : is_terminal_(is_terminal) {}

  bool is_terminal() const override { return is_terminal_; }
  void discard_typed_ahead() override { log_.emplace_back("discard"); }
  void wait_for_key() override { log_.emplace_back("wait"); }
  void hold_echo() override {
    log_.emplace_back("hold echo");
    echo_held_ = true;
  }
  void release_echo() override {
    log_.emplace_back("release echo");
    echo_held_ = false;
  }

  const std::vector<std::string>& log() const { return log_; }
  // How many keys the run waited for.
  int waits() const { return static_cast<int>(std::count(log_.begin(), log_.end(), "wait")); }
  // True while the echo is held and not yet given back.
  bool echo_held() const { return echo_held_; }

 private:
  bool is_terminal_;
  bool echo_held_ = false;
  std::vector<std::string> log_;
};

}  // namespace sniplist
