#include "app/run_sequence.hpp"

#include <new>
#include <optional>
#include <string>

#include "app/input_name.hpp"
#include "app/presence_probe.hpp"
#include "app/run_termination.hpp"
#include "console/screens.hpp"
#include "failure/failure_texts.hpp"
#include "host/stop_request.hpp"
#include "splitter/area_naming.hpp"
#include "splitter/area_splitter.hpp"
#include "splitter/header_check.hpp"
#include "splitter/listing_reader.hpp"

namespace sniplist {
namespace {

// How much of the listing the line-end hint looks at.
constexpr std::size_t kLineEndSample = 64 * 1024;

RunEnd split_listing(std::string_view input_name, FileChannels& channels, Screens& screens) {
  const Presence presence = probe_input(input_name, channels);
  if (presence != Presence::Found) {
    screens.show_cannot_find(input_name);
    return presence == Presence::Empty ? RunEnd::NoData : RunEnd::CannotFind;
  }
  ListingReader listing(channels.reader(kListingChannel));
  if (check_header(listing, screens) == HeaderVerdict::Refused) {
    return RunEnd::NotAListing;
  }
  const float areas = split_areas(listing, channels, screens);
  screens.show_completion_report(input_name, areas);
  return RunEnd::Split;
}

// After a failure of the line rules on the listing: whether its lines end in LF alone (LF bytes,
// no CR, near its start), the usual cause when a listing comes from a Unix tool. Read after the
// run through a channel of its own; a listing that cannot be read now is not taken for one.
bool lf_only_listing(FileChannels& channels, std::string_view input_name, const Failure& failure) {
  const bool line_rule = failure.number() == FailureNumber::InputPastEndOfFile ||
                         failure.number() == FailureNumber::IllegalFunctionCall;
  if (!line_rule || (!failure.subject().empty() && failure.subject() != input_name)) {
    return false;
  }
  bool line_feed = false;
  bool carriage_return = false;
  try {
    channels.open(input_name, kListingChannel, OpenMode::Read, NameOwner::User);
    ReadChannel& reader = channels.reader(kListingChannel);
    std::size_t seen = 0;
    while (seen < kLineEndSample && !carriage_return) {
      std::string_view bytes = reader.buffered();
      if (bytes.empty()) {
        if (!reader.fill()) break;
        continue;
      }
      bytes = bytes.substr(0, kLineEndSample - seen);
      line_feed = line_feed || bytes.find('\n') != std::string_view::npos;
      carriage_return = bytes.find('\r') != std::string_view::npos;
      seen += bytes.size();
      reader.consume(bytes.size());
    }
    channels.close_all();
  } catch (const Failure&) {
    return false;  // the channel's owner closes it with the rest
  } catch (const StopRequested&) {
    return false;  // asked to stop meanwhile: the line goes without the hint
  }
  return line_feed && !carriage_return;
}

// Whether the file that a name the rules refused stands for is there, and is no directory:
// only then does a link under an accepted name lead to something to split. A stat that fails
// says nothing, and offers no link.
bool refused_name_exists(FileSystem& files, const Failure& failure) {
  const NameFault* fault = failure.name_fault();
  if (fault == nullptr) {
    return false;
  }
  std::string path = fault->host_path;
  if (path.empty()) {
    return false;
  }
  if (path.front() != '/') {
    const std::optional<std::string> current = files.current_directory();
    if (!current) {
      return false;
    }
    path = *current + "/" + path;
  }
  const HostResult<EntryInfo> info = files.stat(path);
  return info.ok() && info.value.kind != EntryKind::Missing &&
         info.value.kind != EntryKind::Directory;
}

// After a split, what a user might not expect of it: the words given were taken as one name
// that found another file by its 8+3 form, or several files matched and the one split was
// not told apart by what was typed. At most one line of each kind.
std::string split_warnings(const FileChannels& channels, std::string_view typed_name,
                           std::size_t words) {
  const std::optional<FileChannels::UserEntry>& found = channels.user_entry();
  if (!found || typed_name.empty()) {
    return {};
  }
  // The name's last part, after its directories or its drive.
  std::string_view typed_part = typed_name;
  if (typed_part.size() >= 2 && typed_part[1] == ':') {
    typed_part.remove_prefix(2);
  }
  if (const std::size_t separator = typed_part.find_last_of("/\\");
      separator != std::string_view::npos) {
    typed_part.remove_prefix(separator + 1);
  }
  std::string lines;
  if (words > 1 && !spells(found->entry, upper_ascii(typed_part))) {
    lines += joined_words_warning(typed_name, found->entry);
  }
  if (found->pick.by_form_or_order) {
    lines += several_matches_warning(typed_part, found->entry, found->pick.matches,
                                     found->pick.by_byte_order);
  }
  return lines;
}

}  // namespace

int exit_status(RunEnd end) {
  switch (end) {
    case RunEnd::Split:
      return kExitSplit;
    case RunEnd::Usage:
      return kExitUsage;
    case RunEnd::CannotFind:
    case RunEnd::NoData:
    case RunEnd::NotAListing:
      return kExitNotSplit;
  }
  return kExitNotSplit;
}

RunEnd run_sequence(std::string_view input_name, FileChannels& channels, TextConsole& console) {
  Screens screens(console);
  screens.show_banner();
  RunEnd end = RunEnd::Usage;
  if (names_a_file(input_name)) {
    end = split_listing(input_name, channels, screens);
  } else {
    screens.show_usage();
  }
  // The end-of-run clean-up; the last area file is written out by this close.
  channels.close_all();
  // Tried, not asked first: only "nothing there" lets it pass, so a failed stat cannot leave the
  // file behind after a run that says it is done.
  channels.remove_own(kScratchName);
  return end;
}

int run_program(Host& host, std::string_view input_name, std::string_view typed_name,
                std::size_t words) {
  // The termination before the console: the echo is held before the console's pacer can first
  // run, and given back only once the console has joined it (settle(), or its destructor).
  RunTermination termination(host);
  TextConsole console(host.terminal, host.frame_clock);
  FileChannels channels(host.files);
  channels.name_typed_as(typed_name);
  std::optional<Failure> failure;
  std::string incomplete;
  RunEnd end = RunEnd::Split;
  try {
    end = run_sequence(input_name, channels, console);
  } catch (const Failure& raised) {
    failure = raised;
  } catch (const std::bad_alloc&) {
    failure = Failure(FailureNumber::OutOfMemory);
  } catch (const StopRequested& stop) {
    termination.stop(channels, console, stop.signal_number());
    return kExitNotSplit;  // only where the signal did not end the process
  }
  if (failure) {
    // A write made behind the pass that failed came before whatever failed since: it is the
    // failure the run ends with.
    if (std::optional<Failure> earlier = channels.written_out()) {
      failure = *earlier;
    }
    // Asked while the channels are as the failure left them; the close below changes that.
    incomplete = channels.incomplete_file();
    // A run that fails in the background shows its report (and waits for its key) once it is in
    // the foreground again: until then it stops, as a job that needs its terminal does.
    if (console.display_mode()) {
      host.terminal.wait_for_foreground();
    }
    if (g_stop_signal != 0) {
      termination.stop(channels, console, g_stop_signal);
      return kExitNotSplit;  // only where the signal did not end the process
    }
    // The report goes past the console, under the picture as it stands now.
    console.settle();
    termination.report(*failure);
  }
  // A failure met while the channels close at the end counts as well.
  failure = termination.finish(channels, console, failure);
  if (failure && incomplete.empty()) {
    incomplete = channels.incomplete_file();  // a write out at the close that failed
  }
  const int status = failure ? kExitNotSplit : exit_status(end);
  // Last of all, with the terminal given back: one line for scripts and logs. Made before the
  // stop test, so that a stop asked for while the listing is looked at still ends by its signal.
  std::string diagnostic;
  if (status == kExitNotSplit && g_stop_signal == 0) {
    DiagnosticFacts facts;
    facts.listing = input_name;
    facts.longest_line = kMaxLineLength;
    if (failure) {
      facts.end = UnsplitEnd::Failed;
      facts.failure = &*failure;
      facts.lf_only_listing = lf_only_listing(channels, input_name, *failure);
      facts.incomplete_file = incomplete;
      if (channels.kept_left_behind()) {
        facts.left_behind = kScratchName;
      }
      facts.refused_name_exists = refused_name_exists(host.files, *failure);
    } else {
      facts.end = end == RunEnd::CannotFind ? UnsplitEnd::CannotFind
                  : end == RunEnd::NoData   ? UnsplitEnd::NoData
                                            : UnsplitEnd::NotAListing;
    }
    diagnostic = diagnostic_line(facts);
  } else if (status == kExitUsage) {
    diagnostic = usage_line();
  } else if (status == kExitSplit) {
    diagnostic = split_warnings(channels, typed_name, words);
  }
  if (g_stop_signal != 0) {
    // Asked to stop while the run was already ending (during the key prompt, say): the files
    // are closed and the terminal given back; end the way the signal asks.
    host.signals.end_by(g_stop_signal);
    return status;
  }
  if (!diagnostic.empty()) host.terminal.write_error(diagnostic);
  return status;
}

}  // namespace sniplist
