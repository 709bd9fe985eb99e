// What the header check and the area loop report as they go: events, not pictures. The screens
// show them (console/screens.hpp); the splitter knows no row, colour or wording.
#pragma once

#include <string_view>

namespace sniplist {

class SplitEvents {
 public:
  virtual ~SplitEvents() = default;

  // The header check begins; its verdict follows header_read().
  virtual void header_check_started() = 0;
  // The eight header lines are read; the ninth line's verdict comes next.
  virtual void header_read() = 0;
  virtual void header_accepted() = 0;
  // The ninth line is no separator line: the listing is refused.
  virtual void header_refused() = 0;

  // Area `number` (the area count + 1) begins; its title follows.
  virtual void area_started(float number) = 0;
  virtual void area_titled(std::string_view title) = 0;
  // The area's file `name` is about to be written.
  virtual void area_file_chosen(std::string_view name) = 0;
};

}  // namespace sniplist
