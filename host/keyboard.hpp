// Standard input as the key prompt uses it: is it a terminal, drop typed-ahead keys, wait for
// one key press without echo.
#pragma once

namespace sniplist {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool is_terminal() const = 0;
  // Throws away every key typed so far.
  virtual void discard_typed_ahead() = 0;
  // Waits for one key (an escape sequence counts as one key; Ctrl-C answers too) without echo,
  // and puts the terminal's settings back before it returns.
  virtual void wait_for_key() = 0;
};

}  // namespace sniplist
