// The program's console: the eight operations every screen uses. In display mode they paint the
// cell model, and the terminal is brought up to it at most once per frame interval (a helper
// thread draws a frame owed after the last operation); in stream mode the printed bytes go to
// standard output with CR LF line ends, gathered over the same interval, and nothing is drawn.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "console/ansi_renderer.hpp"
#include "console/screen_model.hpp"
#include "format/line_end.hpp"
#include "host/frame_clock.hpp"
#include "host/mutex.hpp"
#include "host/terminal.hpp"
#include "host/thread_annotations.hpp"

namespace sniplist {

// Where restore() leaves the terminal's cursor: at the model's output position, or where output
// written past the console (a failure report) has left it.
enum class CursorPlacement { OutputPosition, Unchanged };

class TextConsole {
 public:
  // A terminal shows no more than a frame or so in this time; drawing more often only costs.
  static constexpr std::int64_t kFrameInterval_ns = 16'000'000;

  // The mode is decided here, once: display mode on a terminal that takes cursor addressing,
  // stream mode otherwise. On a terminal without it (TERM unset, empty or dumb) the stream's
  // bytes are shown as their glyphs. Without a clock every operation brings the terminal up to
  // date before it returns.
  explicit TextConsole(Terminal& terminal, FrameClock* clock = nullptr);
  ~TextConsole();
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  void clear_screen();
  // 0-31, else "Illegal function call".
  void set_foreground(int colour);
  // 1-25, else "Illegal function call".
  void move_to_row(int row);
  void print(std::string_view text);
  void print_line(std::string_view text);
  void print_number(float value);
  void print_number_line(float value);
  void bell();

  // The end of the run: the cursor shown again, default attributes back (SGR 0); the screen
  // keeps its content. Does nothing in stream mode, or when the display was never touched.
  void restore(CursorPlacement placement);
  // Brings the terminal up to the model now, and carries out a Ctrl-Z held back meanwhile: made
  // before anything waits or writes past the console (the failure report, the key prompt). The
  // pacer is joined here, so the keyboard may change the terminal's settings from then on.
  void settle();

  bool display_mode() const { return display_; }
  // Looked at between operations, with no pacer running (after settle()).
  const ScreenModel& screen() const NO_THREAD_SAFETY_ANALYSIS { return model_; }
  int stream_column() const NO_THREAD_SAFETY_ANALYSIS { return stream_column_; }

 private:
  // The run's hold on the console for one operation: mutex_, taken once no frame of the pacer's
  // is being written. Only in display mode: stream mode never starts a pacer, so the run's
  // thread is the only one there and needs no lock. The analysis is told mutex_ is held in
  // both modes, which checks every display step and costs stream mode nothing.
  class SCOPED_CAPABILITY StepLock {
   public:
    explicit StepLock(TextConsole& console) ACQUIRE(console.mutex_) NO_THREAD_SAFETY_ANALYSIS;
    ~StepLock() RELEASE() {}
    StepLock(const StepLock&) = delete;
    StepLock& operator=(const StepLock&) = delete;

   private:
    std::optional<MutexLock> lock_;
  };

  // One printed item, with or without a line end after it: one write to the terminal at most.
  void print_item(std::string_view item, LineEnd line_end);
  void stream_item(std::string_view item, LineEnd line_end) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The model changed: a frame now when the interval allows, else one is owed. `bells` 0x07
  // bytes are sounded at once, after a frame that brings the terminal up to date.
  void refresh(int bells) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Brings the terminal up to the model and sounds `bells`, in one write.
  void draw(int bells) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The bytes of that write, in display mode; the model counts them as shown.
  std::string frame(int bells) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // After the run was suspended and continued, the next frame draws the whole picture.
  void take_resume() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The helper thread: draws an owed frame when its interval is over, and a held-back Ctrl-Z.
  // Takes no exception out of the thread: one it meets (no memory for a frame) ends it with
  // pacer_lost_, and the run draws each frame at once from then on.
  void pace() noexcept;
  void pace_frames();
  // The pacer's write of `bytes` (then the held-back Ctrl-Z, if `suspend`), made with mutex_
  // given up and writing_ set, so that a run waiting for its step still sees a stop request.
  // `lock` holds mutex_ on entry and on return; the analysis follows no lock handed to another
  // function, so this one is not checked.
  void write_apart(MutexLock& lock, const std::string& bytes, bool suspend)
      EXCLUSIVE_LOCKS_REQUIRED(mutex_) NO_THREAD_SAFETY_ANALYSIS;
  void stop_pacing();

  // Fixed before the pacer starts.
  Terminal& terminal_;
  const bool display_;
  // Stream mode on a terminal: each byte written as the glyph the display would show.
  const bool glyph_stream_;
  const GlyphSet stream_glyphs_;

  // Held by the run for each operation and by the pacer while it looks and builds a frame.
  Mutex mutex_;
  // Signalled when a frame becomes owed, when writing_ goes false, and when stopping_ is set.
  std::condition_variable changed_;
  // The pacer writes to the terminal without mutex_: no one else writes meanwhile, and the
  // model, the renderer and the pacing below stay as they are until it is false again.
  bool writing_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  // Null when the pacer cannot be had; changed only while no pacer runs.
  FrameClock* clock_ GUARDED_BY(mutex_);
  bool touched_ GUARDED_BY(mutex_) = false;
  ScreenModel model_ GUARDED_BY(mutex_);
  AnsiRenderer renderer_ GUARDED_BY(mutex_);
  bool frame_owed_ GUARDED_BY(mutex_) = false;
  // A frame was held back while the run was in the background.
  bool hidden_ GUARDED_BY(mutex_) = false;
  // The pacer has ended on an exception; the run joins it at its next frame.
  bool pacer_lost_ GUARDED_BY(mutex_) = false;
  std::int64_t next_frame_ns_ GUARDED_BY(mutex_) = 0;
  int stream_column_ GUARDED_BY(mutex_) = 1;
  // Kept to spare an allocation per stream item.
  std::string stream_buffer_ GUARDED_BY(mutex_);
  // Stream bytes not yet written, with a clock only.
  std::string stream_held_ GUARDED_BY(mutex_);

  // The run's thread alone: the pacer is started and joined there.
  std::thread pacer_;
};

}  // namespace sniplist
