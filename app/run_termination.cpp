#include "app/run_termination.hpp"

#include "failure/failure_report.hpp"
#include "host/pause.hpp"
#include "splitter/area_naming.hpp"

namespace sniplist {
namespace {

constexpr int kPauseRounds = 200;
constexpr int kPauseSteps = 1000;

}  // namespace

RunTermination::RunTermination(Host& host)
    : host_(host),
      input_redirected_(!host.keyboard.is_terminal()),
      output_redirected_(!host.terminal.is_terminal()) {
  host_.signals.hold();
  if (!input_redirected_ && !output_redirected_) {
    host_.keyboard.hold_echo();
  }
}

RunTermination::~RunTermination() {
  if (!released_) {
    give_back();
  }
}

void RunTermination::report(const Failure& failure) {
  host_.terminal.write(failure_report_text(failure));
}

std::optional<Failure> RunTermination::finish(FileChannels& channels, TextConsole& console,
                                              std::optional<Failure> failure) {
  // A failure met by the close below is reported past the console, under the current picture.
  console.settle();
  // A buffer that cannot be written out at the close is a failure of its own. close_all closes
  // every channel even then, so one call leaves none open.
  try {
    channels.close_all();
  } catch (const Failure& late) {
    if (!failure) {
      report(late);
      failure = late;
    }
  }
  if (failure && !input_redirected_ && !output_redirected_) {
    key_prompt();
  }
  console.restore(failure ? CursorPlacement::Unchanged : CursorPlacement::OutputPosition);
  give_back();
  return failure;
}

void RunTermination::stop(FileChannels& channels, TextConsole& console, int signal_number) {
  try {
    channels.close_all();
  } catch (const Failure&) {
    // The process is ending by the signal; what could be written out has been.
  }
  // The scratch file holds nothing of the user's; one this run did not write stays, as after a
  // failure.
  if (channels.has_written_kept()) {
    try {
      channels.remove_own(kScratchName);
    } catch (const Failure&) {
      // Left behind; the next run replaces it.
    }
  }
  console.restore(CursorPlacement::OutputPosition);
  give_back();
  host_.signals.end_by(signal_number);
}

void RunTermination::give_back() {
  host_.keyboard.release_echo();
  host_.signals.release();
  released_ = true;
}

void RunTermination::key_prompt() {
  host_.terminal.write("\r\n");
  host_.terminal.write("Hit any key to return to system");
  busy_pause(kPauseRounds, kPauseSteps);
  host_.keyboard.discard_typed_ahead();
  host_.keyboard.wait_for_key();
  host_.terminal.write("\r\n");
}

}  // namespace sniplist
