#include "app/presence_probe.hpp"

#include "splitter/area_splitter.hpp"
#include "splitter/listing_reader.hpp"

namespace sniplist {

Presence probe_input(std::string_view input_name, FileChannels& channels) {
  // Nothing there: nothing to read, and nothing to make or delete to find that out. The append
  // would create the file (refused in a directory the user may not write, with a report about a
  // file that is simply missing), and deleting it again could take one that another program
  // made meanwhile. A name the rules refuse, a missing directory, or a stat that fails for
  // another reason than absence ends the run here with its failure.
  if (channels.finds_no_entry(input_name, NameOwner::User)) {
    return Presence::Missing;
  }
  if (channels.is_dangling_link(input_name, NameOwner::User)) {
    // The append would create an empty file at the link's far end. Nothing is there to read.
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
  // There, but holding no data: it stays as it is.
  channels.close_all();
  return Presence::Empty;
}

}  // namespace sniplist
