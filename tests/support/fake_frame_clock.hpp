// Test double for the display's frame clock: time stands still until the test moves it, and a
// Ctrl-Z is pressed by the test. Safe to use from the console's pacer thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "host/frame_clock.hpp"

namespace sniplist {

class FakeFrameClock final : public FrameClock {
 public:
  std::int64_t now_ns() const override { return now_ns_.load(); }
  void hold_suspend() override { held_ = true; }
  void release_suspend() override { held_ = false; }
  bool suspend_requested() const override { return requested_.load(); }
  void suspend_if_requested() override {
    if (requested_.exchange(false)) suspend();
  }

  void advance(std::int64_t ns) { now_ns_ += ns; }
  // Ctrl-Z as the real handler takes it: recorded while held, carried out at once otherwise.
  void press_ctrl_z() {
    if (held_) {
      requested_ = true;
    } else {
      suspend();
    }
  }
  bool held() const { return held_.load(); }
  int suspensions() const { return suspensions_.load(); }
  // Called where the process would stop, on whichever thread carries the suspension out.
  void on_suspend(std::function<void()> action) { on_suspend_ = std::move(action); }

 private:
  void suspend() {
    if (on_suspend_) on_suspend_();
    ++suspensions_;
  }

  std::atomic<std::int64_t> now_ns_{1'000'000'000};
  std::atomic<bool> held_{false};
  std::atomic<bool> requested_{false};
  std::atomic<int> suspensions_{0};
  std::function<void()> on_suspend_;
};

}  // namespace sniplist
