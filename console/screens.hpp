// Every picture the run paints: the banner, the usage screen, "Cannot find ", the header check
// and its refusal, the three progress rows of the split and the completion report. The steps of
// the run say what happened; only this class knows the wording, rows and colours that show it.
#pragma once

#include <string_view>

#include "console/text_console.hpp"
#include "splitter/split_events.hpp"

namespace sniplist {

inline constexpr std::string_view kTitleText = "SnipLIST! 1.0 Beta";
inline constexpr std::string_view kMakerLine1 = "Freeware by";
inline constexpr std::string_view kMakerLine2 = "Odile Brackwater, Fernhollow";

class Screens final : public SplitEvents {
 public:
  // `console` must outlive the screens.
  explicit Screens(TextConsole& console) : console_(console) {}

  // The screen cleared, then the blank row, rule line, title and maker lines.
  void show_banner();
  // No file was named: the framed "Usage" heading and how to call the program.
  void show_usage();
  // The named file is missing or holds nothing before its end of data.
  void show_cannot_find(std::string_view input_name);

  // The split's events (splitter/split_events.hpp). The header check: "Filtering Header..."
  // stays open on its row until the verdict; a refusal rings the bell. Then the three progress
  // rows of each area.
  void header_check_started() override;
  void header_read() override;
  void header_accepted() override;
  void header_refused() override;
  void area_started(float number) override;
  void area_titled(std::string_view title) override;
  void area_file_chosen(std::string_view name) override;

  // The split reached the listing's end after `area_count` areas.
  void show_completion_report(std::string_view input_name, float area_count);

 private:
  TextConsole& console_;
};

}  // namespace sniplist
