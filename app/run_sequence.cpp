#include "app/run_sequence.hpp"

#include <new>
#include <optional>

#include "app/input_name.hpp"
#include "app/presence_probe.hpp"
#include "console/colours.hpp"
#include "console/completion_report.hpp"
#include "console/rule_line.hpp"
#include "failure/run_termination.hpp"
#include "host/stop_request.hpp"
#include "splitter/area_naming.hpp"
#include "splitter/area_splitter.hpp"
#include "splitter/header_check.hpp"
#include "splitter/listing_reader.hpp"

namespace sniplist {
namespace {

constexpr std::string_view kScratchCleanupName = "TEMP.$$$";

static_assert(kTitleText.size() == 18);
static_assert(kMakerLine1.size() == 11);
static_assert(kMakerLine2.size() == 28);

void show_banner(TextConsole& console) {
  console.clear_screen();
  console.set_foreground(colour::kLightGrey);
  console.print_line("");
  console.print_line(kRuleLine);
  console.set_foreground(colour::kLightRed);
  console.print_line(kTitleText);
  console.set_foreground(colour::kLightGreen);
  console.print_line(kMakerLine1);
  console.set_foreground(colour::kYellow);
  console.print_line(kMakerLine2);
}

void show_usage(TextConsole& console) {
  console.set_foreground(colour::kLightGrey);
  console.print("\xC4\xC4");
  console.set_foreground(colour::kDarkGrey);
  console.print("[");
  console.set_foreground(colour::kWhite);
  console.print("Usage");
  console.set_foreground(colour::kDarkGrey);
  console.print("]");
  console.set_foreground(colour::kLightGrey);
  console.print_line(kRuleLine.substr(0, 71));
  console.set_foreground(colour::kLightGreen);
  console.print("SNIPLIST ");
  console.set_foreground(colour::kLightRed);
  console.print_line("<directory and filename to break>");
  console.set_foreground(colour::kLightGrey);
  console.print_line(kRuleLine);
}

void split_listing(std::string_view input_name, FileChannels& channels, TextConsole& console) {
  if (probe_input(input_name, channels, console) == Presence::Missing) {
    return;
  }
  ListingReader listing(channels.reader(kListingChannel));
  if (check_header(listing, console) == HeaderVerdict::Refused) {
    return;
  }
  const float areas = split_areas(listing, channels, console);
  show_completion_report(console, input_name, areas);
}

}  // namespace

void run_sequence(std::string_view input_name, FileChannels& channels, TextConsole& console) {
  show_banner(console);
  if (names_a_file(input_name)) {
    split_listing(input_name, channels, console);
  } else {
    show_usage(console);
  }
  // The end-of-run clean-up; the last area file is written out by this close.
  channels.close_all();
  if (channels.exists(kScratchCleanupName)) {
    channels.remove(kScratchCleanupName);
  }
}

int run_program(Host& host, std::string_view input_name) {
  RunTermination termination(host);
  TextConsole console(host.terminal);
  FileChannels channels(host.files);
  std::optional<Failure> failure;
  try {
    run_sequence(input_name, channels, console);
  } catch (const Failure& raised) {
    failure = raised;
  } catch (const std::bad_alloc&) {
    failure = Failure(FailureNumber::OutOfMemory);
  } catch (const StopRequested& stop) {
    termination.stop(channels, console, stop.signal_number());
    return 0;
  }
  if (failure) {
    termination.report(*failure);
  }
  const int status = termination.finish(channels, console, failure);
  if (g_stop_signal != 0) {
    // Asked to stop while the run was already ending (during the key prompt, say): the files
    // are closed and the terminal given back; end the way the signal asks.
    host.signals.end_by(g_stop_signal);
  }
  return status;
}

}  // namespace sniplist
