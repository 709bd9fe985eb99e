// Every picture the run paints: the banner, the usage screen, "Cannot find ", the header check
// and its refusal, the three progress rows of the split and the completion report. The steps of
// the run say what happened; only this class knows the wording, rows and colours that show it.
#pragma once

#include <string_view>

#include "console/text_console.hpp"

namespace sniplist {

inline constexpr std::string_view kTitleText = "SnipLIST! 1.0 Beta";
inline constexpr std::string_view kMakerLine1 = "Freeware by";
inline constexpr std::string_view kMakerLine2 = "Odile Brackwater, Fernhollow";

class Screens {
 public:
  // `console` must outlive the screens.
  explicit Screens(TextConsole& console) : console_(console) {}

  // The screen cleared, then the blank row, rule line, title and maker lines.
  void show_banner();
  // No file was named: the framed "Usage" heading and how to call the program.
  void show_usage();
  // The named file is missing or holds nothing before its end of data.
  void show_cannot_find(std::string_view input_name);

  // The header check begins: "Filtering Header..." stays open on its row until the verdict.
  void show_header_check_started();
  // The eight header lines are read; the ninth line's verdict comes next.
  void show_header_read();
  void show_header_accepted();
  // The ninth line is no separator line: the bell and the refusal.
  void show_refusal();

  // Area `number` (the area count + 1) begins; what follows is its title.
  void show_area_started(float number);
  void show_title(std::string_view title);
  // The area's file `name` is about to be written.
  void show_writing(std::string_view name);

  // The split reached the listing's end after `area_count` areas.
  void show_completion_report(std::string_view input_name, float area_count);

 private:
  TextConsole& console_;
};

}  // namespace sniplist
