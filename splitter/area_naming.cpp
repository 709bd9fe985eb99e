#include "splitter/area_naming.hpp"

#include "failure/failure.hpp"

namespace sniplist {

std::string first_text_field(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] == ' ') {
    ++at;
  }
  if (at < bytes.size() && bytes[at] == '"') {
    const std::size_t close = bytes.find('"', at + 1);
    return std::string(bytes.substr(
        at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1));
  }
  std::size_t stop = at;
  while (stop < bytes.size() && bytes[stop] != ',' && bytes[stop] != '\r') {
    ++stop;
  }
  std::string_view field = bytes.substr(at, stop - at);
  while (!field.empty() && field.back() == ' ') {
    field.remove_suffix(1);
  }
  return std::string(field);
}

std::string AreaNaming::name_next_area() {
  area_count_ += 1.0F;
  channels_.open(kScratchName, kScratchChannel, OpenMode::Write);
  channels_.write_number_line(kScratchChannel, area_count_);
  channels_.close(kScratchChannel);

  channels_.open(kScratchName, kScratchChannel, OpenMode::Read);
  ReadChannel& scratch = channels_.reader(kScratchChannel);
  // The field ends at the first line end at the latest; the file holds one short line, so the
  // bytes up to a CR or the text end mark (0x1A) are all that is needed.
  std::string bytes;
  try {
    for (;;) {
      const std::string_view more = scratch.buffered();
      const std::size_t stop = more.find_first_of(std::string_view("\r\x1A", 2));
      if (stop != std::string_view::npos) {
        bytes.append(more.substr(0, stop));
        break;
      }
      bytes.append(more);
      scratch.consume(more.size());
      if (!scratch.fill()) {
        break;
      }
    }
  } catch (Failure& failure) {
    failure.about(kScratchName);  // a read of the scratch file that failed
    throw;
  }
  if (bytes.empty()) {
    throw Failure(FailureNumber::InputPastEndOfFile).about(kScratchName);
  }
  // Every digit is kept: from the hundredth area on a two-digit field would give area 100 the
  // name of area 10 and overwrite it.
  std::string name = "AREA" + first_text_field(bytes) + ".TXT";
  channels_.close(kScratchChannel);
  return name;
}

}  // namespace sniplist
