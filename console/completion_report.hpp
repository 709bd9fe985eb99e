// The closing screen of a finished split: the listing's name, the number of areas, the maker's
// notice and the thank-you line.
#pragma once

#include <string_view>

#include "console/text_console.hpp"

namespace sniplist {

void show_completion_report(TextConsole& console, std::string_view input_name, float area_count);

}  // namespace sniplist
