// Signals for tests and fuzz targets: records whether the run's dispositions are held, how
// often they were taken and given back, and the signal the run asked to end by. end_by returns,
// as the real one does when the signal does not end the process.
#pragma once

#include <optional>

#include "host/signals.hpp"

namespace sniplist {

class FakeSignals final : public Signals {
 public:
  void hold() override {
    ++holds_;
    held_ = true;
  }
  void release() override { held_ = false; }
  void end_by(int signal_number) override { ended_by_ = signal_number; }

  // True while the run's dispositions are in place and not yet given back.
  bool held() const { return held_; }
  int holds() const { return holds_; }
  std::optional<int> ended_by() const { return ended_by_; }

 private:
  bool held_ = false;
  int holds_ = 0;
  std::optional<int> ended_by_;
};

}  // namespace sniplist
