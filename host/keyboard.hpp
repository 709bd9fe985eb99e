// Standard input as the run uses it: is it a terminal, keep typed keys off the picture, drop
// typed-ahead keys, wait for one key press without echo.
#pragma once

namespace sniplist {

// wait_for_key, hold_echo and release_echo change the terminal's settings and tell the Ctrl-Z
// and continue handlers which ones to put back. They are called on the run's thread while no
// other thread may carry out a Ctrl-Z (FrameClock::suspend_if_requested), which reads those
// settings without a lock.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool is_terminal() const = 0;
  // Throws away every key typed so far.
  virtual void discard_typed_ahead() = 0;
  // Waits for one key (an escape sequence counts as one key; Ctrl-C answers too) without echo,
  // and puts the terminal's settings back before it returns.
  virtual void wait_for_key() = 0;
  // For a run painting its picture on the same terminal: keys typed are not echoed (an echoed
  // Enter would scroll the whole picture), and a break key does not throw away output still on
  // its way to the screen. Typed keys stay queued. Does nothing for a job in the background.
  virtual void hold_echo() = 0;
  // Puts back the settings hold_echo() changed; does nothing when it changed none.
  virtual void release_echo() = 0;
};

}  // namespace sniplist
