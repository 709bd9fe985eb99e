#include "splitter/area_splitter.hpp"

#include <string>

#include "format/rule_line.hpp"

namespace sniplist {
namespace {

// Copies entry lines into the open area file until a separator line (true) or the end of the
// listing (false). This is the hot loop of a split: runs of lines that are written exactly as
// they stand in the listing go in one piece, straight from the read buffer; the line that ends
// a run is read and tested on its own.
bool copy_entries(ListingReader& listing, FileChannels& channels) {
  for (;;) {
    const std::string_view run = listing.take_plain_lines();
    if (!run.empty()) {
      channels.write_lines(kAreaChannel, run);  // every line of the run ends in CR LF
    }
    if (listing.at_end()) {
      return false;
    }
    const std::string_view line = listing.read_line();
    if (is_separator_line(line)) {
      return true;
    }
    channels.write_line(kAreaChannel, line);
  }
}

}  // namespace

float split_areas(ListingReader& listing, FileChannels& channels, SplitEvents& events) {
  AreaNaming naming(channels);
  std::string title;
  for (;;) {
    events.area_started(naming.area_count() + 1.0F);
    const std::string name = naming.name_next_area();
    title.assign(listing.read_line());
    events.area_titled(title);
    events.area_file_chosen(name);

    // Clear away an old file of that name; after this none exists. When there is none, the
    // append would only create an empty file for the delete to remove (two changes to the
    // directory per area, most of a small area's cost) and the open for writing below meets
    // every refusal the append would have met, with the same text.
    // Whatever stands under the name (a directory or a link too) meets its refusal here.
    if (channels.exists(name, NameOwner::Program)) {
      channels.open(name, kClearChannel, OpenMode::Append);
      channels.close(kClearChannel);
      channels.remove(name, NameOwner::Program);
    }

    channels.open(name, kAreaChannel, OpenMode::Write);
    channels.write_line(kAreaChannel, kAreaHeading);
    channels.write_line(kAreaChannel, title);
    channels.write_line(kAreaChannel, kRuleLine);
    listing.read_line();  // the line under the title

    if (!copy_entries(listing, channels)) {
      // The last area file stays open for the clean-up, but what it holds is written out now:
      // a full disk is reported here, not after the completion report has said all is done.
      channels.flush(kAreaChannel);
      return naming.area_count();
    }
    channels.write_line(kAreaChannel, kRuleLine);
    channels.close(kAreaChannel);
  }
}

}  // namespace sniplist
