// The Keyboard seam on POSIX calls: standard input's terminal, its echo held for the run and one
// key read in raw mode, with the job-control handlers told which settings to put back.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>

#include "host/keyboard.hpp"
#include "host/posix_host.hpp"
#include "host/posix_job_control.hpp"
#include "host/stop_request.hpp"

namespace sniplist {
namespace {

// Puts the terminal's settings back however the key prompt ends.
class TerminalModeGuard {
 public:
  explicit TerminalModeGuard(int fd) : fd_(fd), saved_ok_(::tcgetattr(fd, &saved_) == 0) {}
  ~TerminalModeGuard() {
    if (saved_ok_) {
      ::tcsetattr(fd_, TCSANOW, &saved_);
    }
  }
  TerminalModeGuard(const TerminalModeGuard&) = delete;
  TerminalModeGuard& operator=(const TerminalModeGuard&) = delete;

  bool saved() const { return saved_ok_; }
  const termios& settings() const { return saved_; }

 private:
  int fd_;
  termios saved_{};
  bool saved_ok_;
};

class PosixKeyboard final : public Keyboard {
 public:
  bool is_terminal() const override { return ::isatty(STDIN_FILENO) == 1; }

  void discard_typed_ahead() override { ::tcflush(STDIN_FILENO, TCIFLUSH); }

  void hold_echo() override {
    if (echo_held_ || !in_foreground() || ::tcgetattr(STDIN_FILENO, &before_hold_) != 0) {
      return;
    }
    quiet_ = before_hold_;
    quiet_.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    quiet_.c_lflag |= NOFLSH;
    // Known to the job-control handlers first, so a Ctrl-Z at any moment finds them.
    set_job_settings(&quiet_, &before_hold_);
    echo_held_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet_) == 0;
    if (!echo_held_) {
      set_job_settings(nullptr, nullptr);
    }
  }

  void release_echo() override {
    if (!echo_held_) {
      return;
    }
    echo_held_ = false;
    set_job_settings(nullptr, nullptr);
    // Moved to the background meanwhile (Ctrl-Z, bg): the shell owns the settings now, and
    // changing them would stop this process with SIGTTOU.
    if (in_foreground()) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &before_hold_);
    }
  }

  void wait_for_key() override {
    TerminalModeGuard guard(STDIN_FILENO);
    if (guard.saved()) {
      termios raw = guard.settings();
      // Signal keys off, so Ctrl-C is a key like any other and answers the prompt.
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      set_job_settings(&raw, echo_held_ ? &before_hold_ : &guard.settings());
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    read_key();
    // The guard puts the settings from before the prompt back as it goes.
    if (echo_held_) {
      set_job_settings(&quiet_, &before_hold_);
    } else {
      set_job_settings(nullptr, nullptr);
    }
  }

 private:
  // One key, or a stop request. SIGTERM and SIGHUP are let through only while waiting in
  // ppoll, so one that comes just before the wait begins is not left pending until a key.
  static void read_key() {
    const sigset_t stops = signal_set({SIGTERM, SIGHUP});
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &stops, &before);
    sigset_t waiting = before;
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGHUP);
    unsigned char byte = 0;
    ssize_t got = 0;
    while (g_stop_signal == 0) {
      pollfd input{STDIN_FILENO, POLLIN, 0};
      const int ready = ::ppoll(&input, 1, nullptr, &waiting);
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready > 0) {
        got = ::read(STDIN_FILENO, &byte, 1);
      }
      if (ready <= 0 || got >= 0 || errno != EINTR) {
        break;
      }
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (got == 1 && byte == 0x1B) {
      drain_escape_sequence();
    }
  }

  // The rest of one key's escape sequence arrives together with its ESC; take whatever follows
  // within a moment so that it does not linger as typed-ahead input.
  static void drain_escape_sequence() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    unsigned char rest[64];
    while (::poll(&input, 1, 30) == 1 && (input.revents & POLLIN) != 0) {
      if (::read(STDIN_FILENO, rest, sizeof rest) <= 0) {
        return;
      }
    }
  }

  termios before_hold_{};
  termios quiet_{};
  bool echo_held_ = false;
};

}  // namespace

std::unique_ptr<Keyboard> make_posix_keyboard() { return std::make_unique<PosixKeyboard>(); }

}  // namespace sniplist
