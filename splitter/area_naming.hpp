// The naming step of each area: the area count raised by one, its number line written to the
// scratch file TEMP.$$$, read back as a text field, and made into "AREA<digits>.TXT".
#pragma once

#include <string>
#include <string_view>

#include "files/file_channels.hpp"

namespace sniplist {

// The one name of the scratch file, for the naming step and the clean-up alike. The name rules
// upper-case every name, so "temp.$$$" would be the same file.
inline constexpr std::string_view kScratchName = "TEMP.$$$";
inline constexpr int kScratchChannel = 2;

// The first text field of a file's bytes: leading blanks skipped; it ends at a comma, a CR, or
// the end; trailing blanks removed; a field opened by a double quote runs to the next one.
std::string first_text_field(std::string_view bytes);

class AreaNaming {
 public:
  explicit AreaNaming(FileChannels& channels) : channels_(channels) {
    // Written and read back once per area: tested at its first use, then kept open, and read
    // back from what was written there.
    channels_.keep_open_between_uses(kScratchName);
  }

  // Raises the count by one and gives the next area file's name.
  std::string name_next_area();
  float area_count() const { return area_count_; }

 private:
  FileChannels& channels_;
  float area_count_ = 0.0F;
};

}  // namespace sniplist
