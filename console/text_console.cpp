#include "console/text_console.hpp"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

#include "failure/failure.hpp"
#include "format/number_text.hpp"
#include "host/quiet_thread.hpp"
#include "host/resume_request.hpp"
#include "host/stop_request.hpp"

namespace sniplist {
namespace {

constexpr std::string_view kBell = "\x07";
constexpr std::string_view kLineEnd = "\r\n";
// Stream bytes held back for the next write at most; more are written at once.
constexpr std::size_t kStreamHeld = 64 * 1024;

// Whether `text` holds a byte that moves the stream column other than by one: TAB, LF, VT, FF
// or CR (0x09-0x0D). Eight bytes at a time: in each byte of a word, the high bit of
// (141 - low7) says low7 <= 13, that of (low7 + 119) says low7 >= 9, and that of ~x that the
// byte is below 0x80; neither sum carries or borrows out of its byte.
bool holds_column_controls(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kLow7 = kOnes * 0x7F;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t x = 0;
    std::memcpy(&x, text.data() + at, 8);
    const std::uint64_t low = x & kLow7;
    if (((kOnes * (0x7F + 14) - low) & ~x & (low + kOnes * (0x7F - 8)) & kHigh) != 0) {
      return true;
    }
  }
  for (; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) - 0x09U <= 0x0D - 0x09U) return true;
  }
  return false;
}

}  // namespace

TextConsole::TextConsole(Terminal& terminal, FrameClock* clock)
    : terminal_(terminal),
      display_(terminal.is_terminal() && terminal.traits().addressable),
      glyph_stream_(terminal.is_terminal() && !display_),
      stream_glyphs_(glyph_stream_ ? GlyphSet(terminal) : GlyphSet()),
      clock_(clock),
      renderer_(terminal) {}

TextConsole::~TextConsole() { stop_pacing(); }

TextConsole::StepLock::StepLock(TextConsole& console) {
  // Only a picture has a pacer to share the console with: stream mode never starts one.
  if (!console.display_) return;
  lock_.emplace(console.mutex_);
  // The pacer may be writing to a terminal that takes its bytes slowly; a stop request is
  // seen meanwhile, and stops the run at this step.
  while (console.writing_) {
    lock_->wait_for(console.changed_, std::chrono::milliseconds(20));  // until !writing_
    check_stop_request();
  }
}

void TextConsole::clear_screen() {
  check_stop_request();
  if (!display_) return;
  const StepLock lock(*this);
  model_.clear();
  refresh(0);
}

void TextConsole::set_foreground(int colour) {
  check_stop_request();
  if (colour < 0 || colour > 31) throw Failure(FailureNumber::IllegalFunctionCall);
  // Only the attribute of later output changes: nothing to draw.
  const StepLock lock(*this);
  model_.set_foreground(colour);
}

void TextConsole::move_to_row(int row) {
  check_stop_request();
  if (row < 1 || row > ScreenModel::kRows) throw Failure(FailureNumber::IllegalFunctionCall);
  if (!display_) return;
  const StepLock lock(*this);
  model_.move_to_row(row);
  refresh(0);
}

void TextConsole::print(std::string_view text) {
  check_stop_request();
  print_item(text, LineEnd::No);
}

void TextConsole::print_line(std::string_view text) {
  check_stop_request();
  print_item(text, LineEnd::Yes);
}

void TextConsole::print_number(float value) {
  check_stop_request();
  print_item(number_text(value), LineEnd::No);
}

void TextConsole::print_number_line(float value) {
  check_stop_request();
  print_item(number_text(value), LineEnd::Yes);
}

void TextConsole::bell() {
  check_stop_request();
  const StepLock lock(*this);
  if (display_ && !terminal_.in_foreground()) return;  // the shell's terminal now
  if (frame_owed_) {
    // The picture (or the stream) is up to date when the bell sounds.
    draw(1);
    return;
  }
  terminal_.write(kBell);
}

void TextConsole::settle() {
  stop_pacing();
  // The pacer is gone: nothing else holds the lock.
  const MutexLock lock(mutex_);
  if (frame_owed_) draw(0);
  if (display_ && clock_ != nullptr) clock_->suspend_if_requested();
}

void TextConsole::restore(CursorPlacement placement) {
  settle();
  if (!display_) return;
  const MutexLock lock(mutex_);
  if (!touched_) return;
  // Nothing to give back where the picture was given up: in the background (the shell has the
  // terminal), and when a stop request came to a suspended run (kill %1 after Ctrl-Z): the
  // suspension showed the cursor and put the colours back, and the picture is not drawn again.
  if (!terminal_.in_foreground() || (g_stop_signal != 0 && g_resumed != 0)) {
    model_.take_changes();
    touched_ = false;
    return;
  }
  if (placement == CursorPlacement::OutputPosition) {
    take_resume();
    terminal_.write(renderer_.finish(model_, terminal_.size()));
  } else {
    // Output written past the console (a failure report) has moved the cursor; leave it there.
    terminal_.write(AnsiRenderer::kGiveBack);
  }
  model_.take_changes();
  touched_ = false;
}

void TextConsole::print_item(std::string_view item, LineEnd line_end) {
  if (display_) {
    const StepLock lock(*this);
    int bells = model_.print(item);
    if (line_end == LineEnd::Yes) model_.line_end();
    refresh(bells);
  } else {
    const StepLock lock(*this);
    stream_item(item, line_end);
  }
}

void TextConsole::stream_item(std::string_view item, LineEnd line_end) {
  // The fit rule against the stream column: a line end first when the item would run past
  // column 80, so redirected output breaks where the screen would have.
  const bool break_first =
      !item.empty() && stream_column_ > 1 &&
      static_cast<int>(item.size()) > ScreenModel::kColumns + 1 - stream_column_;
  // With a clock the bytes go straight to those held back, unless they are shown as glyphs.
  const bool held_directly = clock_ != nullptr && !glyph_stream_;
  std::string& out = held_directly ? stream_held_ : stream_buffer_;
  const std::size_t held_before = stream_held_.size();
  stream_buffer_.clear();
  if (break_first) {
    out += kLineEnd;
    stream_column_ = 1;
  }
  // Copy runs of plain bytes in one piece; only CR and LF are rewritten. The column is counted
  // in a local: a member would be stored again after every byte read through a char pointer.
  std::size_t run_start = 0;
  int column = stream_column_;
  // Most items hold none of them, and need no walk.
  if (!holds_column_controls(item)) {
    column += static_cast<int>(item.size());
  } else {
    for (std::size_t i = 0; i < item.size(); ++i) {
      switch (static_cast<unsigned char>(item[i])) {
        case 0x0A:
        case 0x0D:
          out.append(item.substr(run_start, i - run_start));
          out += kLineEnd;
          run_start = i + 1;
          column = 1;
          break;
        case 0x0B:
        case 0x0C:
          column = 1;
          break;
        case 0x09:
          column = (column + 8) / 8 * 8 + 1;
          break;
        default:
          ++column;
          break;
      }
    }
  }
  stream_column_ = column;
  if (clock_ == nullptr && run_start == 0 && !break_first && line_end == LineEnd::No &&
      !glyph_stream_) {
    // Nothing to rewrite and nothing held back: no copy.
    if (!item.empty()) terminal_.write(item);
    return;
  }
  out.append(item.substr(run_start));
  if (line_end == LineEnd::Yes) {
    out += kLineEnd;
    stream_column_ = 1;
  }
  if (glyph_stream_) stream_buffer_ = stream_glyphs_.shown(stream_buffer_);
  if (clock_ == nullptr) {
    terminal_.write(stream_buffer_);
    return;
  }
  // Paced like frames: a run of thousands of areas writes a few bytes per screen step, and a
  // write each would cost more than the areas themselves.
  if (!held_directly) stream_held_ += stream_buffer_;
  if (stream_held_.size() == held_before) return;
  if (stream_held_.size() >= kStreamHeld) {
    draw(0);
    return;
  }
  refresh(0);
}

void TextConsole::take_resume() {
  if (g_resumed.exchange(0) != 0) {
    renderer_.forget_shown();
  }
}

void TextConsole::refresh(int bells) {
  touched_ = true;
  if (pacer_lost_) {
    // The pacer has ended (it let go of the lock last): every frame is drawn at once from
    // here on, as without a clock, and a Ctrl-Z held back for it is carried out now.
    pacer_.join();
    pacer_lost_ = false;
    FrameClock* const clock = std::exchange(clock_, nullptr);
    clock->release_suspend();
    draw(bells);
    clock->suspend_if_requested();
    return;
  }
  if (clock_ == nullptr) {
    draw(bells);
    return;
  }
  const std::int64_t now = clock_->now_ns();
  if (bells > 0 || now >= next_frame_ns_) {
    draw(bells);
    next_frame_ns_ = now + kFrameInterval_ns;
    return;
  }
  // A frame held back in the background is owed already, and needs the pacer too.
  if (!frame_owed_ || (hidden_ && !pacer_.joinable())) {
    frame_owed_ = true;
    // Redirected output waits for the run's next step; a picture owed is drawn by the pacer.
    if (display_ && !pacer_.joinable()) {
      stopping_ = false;
      pacer_ = try_start_quiet_thread([this] { return start_quiet_thread([this] { pace(); }); });
      if (!pacer_.joinable()) {
        // No thread to be had (a process limit, no memory): every frame is drawn at once, as
        // without a clock.
        clock_ = nullptr;
        draw(0);
        return;
      }
      // From here on a Ctrl-Z waits for the pacer to draw what is owed. The pacer waits for
      // the lock this step holds, so the hold is in place before it looks.
      clock_->hold_suspend();
    }
    changed_.notify_all();
  }
}

void TextConsole::draw(int bells) {
  if (!display_) {
    frame_owed_ = false;
    stream_held_.append(static_cast<std::size_t>(bells), '\x07');
    if (!stream_held_.empty()) terminal_.write(stream_held_);
    stream_held_.clear();
    return;
  }
  const std::string out = frame(bells);
  if (!out.empty()) terminal_.write(out);
}

std::string TextConsole::frame(int bells) {
  // In the background (bg) the shell has the terminal: nothing is drawn, and the frame stays
  // owed, so the pacer tries again each interval; the first one in the foreground draws the
  // whole picture.
  if (!terminal_.in_foreground()) {
    frame_owed_ = true;
    hidden_ = true;
    model_.take_changes();
    return {};
  }
  frame_owed_ = false;
  if (std::exchange(hidden_, false)) renderer_.forget_shown();
  take_resume();
  std::string out = renderer_.frame(model_, terminal_.size());
  model_.take_changes();
  // Each 0x07 in the text rings once; the picture is already up to date when it sounds.
  out.append(static_cast<std::size_t>(bells), '\x07');
  return out;
}

void TextConsole::pace() noexcept {
  const bool lost = run_or_rescue([this] { pace_frames(); },
                                  [this] {
                                    // Whatever the frame had done is forgotten: the next one
                                    // draws the whole picture.
                                    const MutexLock lock(mutex_);
                                    renderer_.forget_shown();
                                    frame_owed_ = true;
                                    pacer_lost_ = true;
                                    // It may have been thrown by the write made apart.
                                    writing_ = false;
                                  });
  if (lost) changed_.notify_all();
}

void TextConsole::pace_frames() {
  MutexLock lock(mutex_);
  while (!stopping_) {
    const std::int64_t now = clock_->now_ns();
    if (clock_->suspend_requested()) {
      // Ctrl-Z: the picture the user leaves is the current one. The run waits for writing_
      // meanwhile, so nothing changes it before the stop.
      write_apart(lock, frame_owed_ ? frame(0) : std::string(), true);
      continue;
    }
    if (frame_owed_ && now >= next_frame_ns_) {
      next_frame_ns_ = now + kFrameInterval_ns;
      write_apart(lock, frame(0), false);
      continue;
    }
    // With nothing owed the pacer still looks for a held-back Ctrl-Z once per interval.
    const std::int64_t wait = frame_owed_ ? next_frame_ns_ - now : kFrameInterval_ns;
    lock.wait_for(changed_, std::chrono::nanoseconds(wait));  // until frame_owed_ or stopping_
  }
}

void TextConsole::write_apart(MutexLock& lock, const std::string& bytes, bool suspend) {
  writing_ = true;
  lock.unlock();
  if (!bytes.empty()) terminal_.write(bytes);
  if (suspend) clock_->suspend_if_requested();
  lock.lock();
  writing_ = false;
  changed_.notify_all();
}

void TextConsole::stop_pacing() {
  if (!pacer_.joinable()) return;
  FrameClock* clock = nullptr;
  {
    MutexLock lock(mutex_);
    clock = clock_;  // not changed while the pacer runs
    stopping_ = true;
    changed_.notify_all();
    // The pacer is either waiting (and sees the notice) or writing. A stop request while its
    // write waits for a terminal nobody reads cuts that write short, so the run can end.
    while (writing_) {
      lock.wait_for(changed_, std::chrono::milliseconds(20));  // until !writing_
      if (g_stop_signal != 0) interrupt_quiet_thread(pacer_);
    }
  }
  pacer_.join();
  // A Ctrl-Z from here on finds the terminal current and suspends at once; one recorded before
  // is carried out by settle().
  clock->release_suspend();
}

}  // namespace sniplist
