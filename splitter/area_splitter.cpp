#include "splitter/area_splitter.hpp"

#include <memory>
#include <string>

#include "files/work_ahead.hpp"
#include "format/rule_line.hpp"
#include "host/stop_request.hpp"
#include "splitter/area_finder.hpp"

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

// Area files prepared ahead of the pass, from the areas that start at the listing's position;
// nothing where the system cannot (see WorkAhead::start).
std::unique_ptr<WorkAhead> start_work_ahead(ListingReader& listing, FileChannels& channels) {
  FileSystem& files = channels.file_system();
  const std::optional<std::string> directory = files.current_directory();
  if (!directory || !files.prepares_ahead()) {
    return nullptr;
  }
  // A listing too short for an area worth preparing starts no thread (most listings are).
  const HostResult<std::uint64_t> size = files.size(listing.channel().handle());
  if (!size.ok() || size.value < listing.position() ||
      !AreaFinder::worth_finding(size.value - listing.position())) {
    return nullptr;
  }
  auto finder = std::make_shared<AreaFinder>(files, listing.channel().handle(), listing.position(),
                                             size.value, kAreaHeading, kRuleLine);
  return WorkAhead::start(
      files, listing.channel().handle(), *directory,
      [finder](const WorkAhead& ahead) { return finder->next(ahead); },
      AreaFinder::pass_waits_for_finding());
}

}  // namespace

float split_areas(ListingReader& listing, FileChannels& channels, SplitEvents& events) {
  AreaNaming naming(channels);
  std::unique_ptr<WorkAhead> ahead = start_work_ahead(listing, channels);
  std::string title;
  for (;;) {
    events.area_started(naming.area_count() + 1.0F);
    const std::string name = naming.name_next_area();
    const std::uint64_t title_at = listing.position();
    title.assign(listing.read_line());
    // The area's file, when it was prepared ahead, is whole by now; a stop request while it is
    // being finished stops the run before the area, as the next screen step would.
    WorkAhead::Claim claim = ahead ? ahead->claim(title_at) : WorkAhead::Claim::None;
    if (claim == WorkAhead::Claim::None) {
      ahead.reset();
    }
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

    if (claim == WorkAhead::Claim::Prepared) {
      // Given its name where the open below would have made it.
      UniqueHandle prepared = ahead->take_prepared();
      if (channels.open_prepared(name, kAreaChannel, prepared, ahead->prepared_size())) {
        if (g_stop_signal != 0) {
          // A stop request met as the file got its name: the pass would have seen it at the line
          // under the title, with the file's own lines written.
          channels.cut_prepared(kAreaChannel, ahead->prepared_head_size());
          check_stop_request();
        }
        const bool last = ahead->prepared_last();
        listing.skip_to(ahead->resumes_at());
        if (last) {
          channels.flush(kAreaChannel);
          return naming.area_count();
        }
        channels.close(kAreaChannel);
        continue;
      }
      prepared.reset();
      ahead.reset();  // the open below meets what stands there, as the single pass does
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
