#include "app/presence_probe.hpp"

#include "splitter/area_splitter.hpp"
#include "splitter/listing_reader.hpp"

namespace sniplist {

Presence probe_input(std::string_view input_name, FileChannels& channels) {
  // Asked before the append creates it, so that only a file the probe made is deleted again.
  // A stat that fails for another reason than absence ends the run here: a file that is there
  // must never be taken for one the probe made.
  const bool existed = channels.exists(input_name, NameOwner::User);
  if (existed && channels.is_dangling_link(input_name, NameOwner::User)) {
    // The append would create an empty file at the link's far end, and the delete would then
    // remove the link, which was there before, and keep the file it made. Nothing is there to
    // read either way.
    return Presence::Missing;
  }
  channels.open(input_name, kListingChannel, OpenMode::Append, NameOwner::User);
  channels.close_all();
  channels.open(input_name, kListingChannel, OpenMode::Read, NameOwner::User);
  // The test only looks at the buffered bytes. The channel stays open for the header check:
  // a pipe (`sniplist <(zcat files.gz)`) cannot be read from its start a second time, and a
  // new open would lose what this read took.
  if (!ListingReader(channels.reader(kListingChannel)).at_end()) {
    return Presence::Found;
  }
  channels.close_all();
  if (!existed) {
    channels.remove(input_name);
  }
  return Presence::Missing;
}

}  // namespace sniplist
