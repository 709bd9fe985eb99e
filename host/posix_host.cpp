#include "host/posix_host.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host/resume_request.hpp"
#include "host/stop_request.hpp"
#include "host/unique_fd.hpp"

namespace sniplist {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by a signal handler.
std::atomic<int> g_stop_signal = 0;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by a signal handler.
std::atomic<int> g_resumed = 0;

namespace {

// What the job-control handlers need: the settings the run wants on standard input's terminal
// (put back when it continues: the shell that suspended it put its own back and does not restore
// ours) and the ones it found there (given back while it is suspended).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): read by signal handlers.
termios g_run_settings{};
termios g_shell_settings{};
// Atomic, not volatile: a suspension carried out on the display's pacer thread reads them too.
std::atomic<int> g_run_settings_set = 0;
std::atomic<int> g_shell_settings_set = 0;
// Standard output is the terminal the picture is on: the cursor is shown while suspended.
std::atomic<int> g_picture_on_terminal = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

bool in_foreground() {
  return ::isatty(STDIN_FILENO) == 1 && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// Both safe to call from a signal handler.
sigset_t signal_set(std::initializer_list<int> signal_numbers) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : signal_numbers) {
    sigaddset(&set, signal_number);
  }
  return set;
}

struct sigaction action_of(void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return action;
}

// The settings the handlers put back from now on; a null one is none. The job-control signals
// are blocked meanwhile, so a handler never sees half a copy.
void set_job_settings(const termios* run, const termios* shell) {
  const sigset_t job = signal_set({SIGCONT, SIGTSTP});
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &job, &before);
  g_run_settings_set = run != nullptr ? 1 : 0;
  if (run != nullptr) {
    g_run_settings = *run;
  }
  g_shell_settings_set = shell != nullptr ? 1 : 0;
  if (shell != nullptr) {
    g_shell_settings = *shell;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// How long a write waits for the terminal between looks at the stop request, and how long in
// all it may still wait once a stop is requested: the run must end even when nobody reads.
constexpr int kWaitSliceMs = 50;
constexpr int kStopBudgetMs = 200;

// The environment's first non-empty value of the locale variables for the character set.
std::string_view locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// The locale's character set, asked without leaving the process in that locale. A locale that
// is named but not installed still says UTF-8 by its name (en_US.UTF-8 on a system without
// it): the terminal behind it most likely shows UTF-8.
std::string locale_charset() {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::string charset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    charset = ::nl_langinfo(CODESET);
  } else {
    std::string name(locale_name());
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool says_utf8 =
        name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
    charset = says_utf8 ? "UTF-8" : ::nl_langinfo(CODESET);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return charset;
}

// What NO_COLOR, TERM and the locale ask of the picture, and the conversion of glyphs into the
// locale's character set (iconv, opened at the first glyph that needs it).
class TerminalEnvironment {
 public:
  TerminalEnvironment() : charset_(locale_charset()) {
    const char* no_colour = std::getenv("NO_COLOR");
    traits_.colour = no_colour == nullptr || *no_colour == '\0';
    const char* term = std::getenv("TERM");
    traits_.addressable = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
    traits_.utf8 = charset_ == "UTF-8";
  }
  ~TerminalEnvironment() {
    if (converter_ != no_converter()) ::iconv_close(converter_);
  }
  TerminalEnvironment(const TerminalEnvironment&) = delete;
  TerminalEnvironment& operator=(const TerminalEnvironment&) = delete;

  TerminalTraits traits() const { return traits_; }

  std::optional<std::string> encode(std::string_view utf8) {
    if (traits_.utf8) return std::string(utf8);
    if (converter_ == no_converter()) {
      converter_ = ::iconv_open(charset_.c_str(), "UTF-8");
      if (converter_ == no_converter()) return std::nullopt;
    }
    std::string in(utf8);
    std::string out(16 + 4 * utf8.size(), '\0');
    char* from = in.data();
    std::size_t from_left = in.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    // A character the set lacks fails the conversion (no //TRANSLIT, which may give several
    // characters): the caller's stand-in keeps one character per cell.
    if (::iconv(converter_, &from, &from_left, &to, &to_left) == kFailed ||
        ::iconv(converter_, nullptr, nullptr, &to, &to_left) == kFailed) {
      return std::nullopt;
    }
    out.resize(out.size() - to_left);
    return out;
  }

 private:
  static constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
  // iconv's own "no converter" value, (iconv_t)-1.
  static iconv_t no_converter() { return reinterpret_cast<iconv_t>(kFailed); }

  std::string charset_;
  TerminalTraits traits_;
  iconv_t converter_ = no_converter();
};

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal() {
    // A terminal or a pipe can make a write wait for its reader for ever (Ctrl-S, a stuck ssh,
    // a reader that stopped reading). Our writes go through a description of our own with
    // O_NONBLOCK, so that a wait is a poll that can give way to a stop request. O_NONBLOCK on
    // descriptor 1 itself would be seen by every program that shares it, the shell included.
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || ::isatty(STDOUT_FILENO))) {
      own_ = UniqueFd(::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
  }
  ~PosixTerminal() override = default;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool is_terminal() const override { return ::isatty(STDOUT_FILENO) == 1; }

  // Standard error may be non-blocking too (shared with such a terminal or pipe): a full one
  // is waited for as standard output is, and only as long once a stop is requested.
  void write_error(std::string_view line) override {
    int stop_waited_ms = 0;
    while (!line.empty()) {
      const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
      if (written > 0) {
        line.remove_prefix(static_cast<std::size_t>(written));
        continue;
      }
      const bool interrupted = written < 0 && errno == EINTR;
      const bool not_ready = written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      if (!interrupted && !not_ready) {
        return;  // Nowhere to say it: the exit status still tells.
      }
      if (g_stop_signal != 0) {
        if (stop_waited_ms >= kStopBudgetMs) {
          return;
        }
        stop_waited_ms += kWaitSliceMs;
      }
      if (not_ready) {
        pollfd err{STDERR_FILENO, POLLOUT, 0};
        ::poll(&err, 1, kWaitSliceMs);
      }
    }
  }

  int write_answer(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        ::poll(&out, 1, -1);
      } else if (written == 0 || errno != EINTR) {
        return written < 0 ? errno : EIO;
      }
    }
    return 0;
  }

  TerminalTraits traits() const override { return environment_.traits(); }
  std::optional<std::string> encode(std::string_view utf8) const override {
    return environment_.encode(utf8);
  }

  TerminalSize size() const override {
    winsize window{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 ||
        window.ws_row == 0) {
      return TerminalSize{};
    }
    return TerminalSize{window.ws_col, window.ws_row};
  }

  // Every byte goes out, however the terminal takes them: a partial write is continued, and a
  // terminal that is not ready (EAGAIN, also when another program left O_NONBLOCK on it) is
  // waited for. Only a write refused for good (EPIPE, EBADF, a full device) is dropped. Once a
  // stop is requested the wait is bounded, so a terminal nobody reads cannot hold the run.
  void write(std::string_view bytes) override {
    const int fd = own_.valid() ? own_.get() : STDOUT_FILENO;
    // Without a description of our own (a socket, say) a write may block for as long as
    // nobody reads: once a stop is requested only what the descriptor takes at once goes.
    const bool may_block = !own_.valid() && (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
    int stop_waited_ms = 0;
    while (!bytes.empty()) {
      if (may_block && g_stop_signal != 0) {
        pollfd out{fd, POLLOUT, 0};
        if (::poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) {
          return;
        }
      }
      const ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        continue;
      }
      const bool interrupted = written < 0 && errno == EINTR;
      const bool not_ready = written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      if (!interrupted && !not_ready) {
        return;  // refused for good: dropped, the run goes on
      }
      if (g_stop_signal != 0) {
        if (stop_waited_ms >= kStopBudgetMs) {
          return;  // the run is ending by a signal and nobody takes the bytes
        }
        stop_waited_ms += kWaitSliceMs;
      }
      if (not_ready || g_stop_signal != 0) {
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, kWaitSliceMs);
      }
    }
  }

 private:
  UniqueFd own_;
  mutable TerminalEnvironment environment_;  // its converter's state changes as it converts
};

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

extern "C" void record_stop_request(int signal_number) { g_stop_signal = signal_number; }

// Continued after a suspension: the run's own terminal settings again, and a full redraw.
extern "C" void resume_run(int) {
  const int saved_errno = errno;
  g_resumed = 1;
  if (g_run_settings_set != 0 && in_foreground()) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_run_settings);
  }
  errno = saved_errno;
}

// While the display owes the terminal a frame, Ctrl-Z is only recorded here and carried out once
// that frame is drawn (FrameClock). Set and read by the handler and the display's threads.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): read by a signal handler.
std::atomic<int> g_suspend_held = 0;
std::atomic<int> g_suspend_requested = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Ctrl-Z: the terminal as the shell expects to find it (cursor shown, its colours, its settings),
// then the stop itself. The system drops the stop for a process nobody could continue (an
// orphaned process group); the run then simply goes on. Safe in a signal handler, and callable
// from any thread outside one.
void suspend_process() {
  const int saved_errno = errno;
  if (g_picture_on_terminal != 0) {
    static constexpr char kGiveBack[] = "\x1b[?25h\x1b[0m";
    [[maybe_unused]] const ssize_t written =
        ::write(STDOUT_FILENO, kGiveBack, sizeof kGiveBack - 1);
  }
  if (g_shell_settings_set != 0 && in_foreground()) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_settings);
  }
  const struct sigaction stop = action_of(SIG_DFL);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &stop, &ours);
  const sigset_t tstp = signal_set({SIGTSTP});
  sigset_t before;
  ::raise(SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &tstp, &before);    // the stop happens here, until SIGCONT
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);  // in a handler: blocked until it returns
  ::sigaction(SIGTSTP, &ours, nullptr);
  // Going on. After a stop the SIGCONT handler has put the run's settings back already; when
  // the stop was dropped no SIGCONT comes, and without this the rest of the run would echo
  // every key typed onto the picture.
  if (g_run_settings_set != 0 && in_foreground()) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_run_settings);
  }
  g_resumed = 1;  // also when the stop was dropped: the picture was given up all the same
  errno = saved_errno;
}

extern "C" void suspend_run(int) {
  if (g_suspend_held != 0) {
    g_suspend_requested = 1;
    return;
  }
  suspend_process();
}

class PosixFrameClock final : public FrameClock {
 public:
  std::int64_t now_ns() const override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  }
  void hold_suspend() override { g_suspend_held = 1; }
  void release_suspend() override { g_suspend_held = 0; }
  bool suspend_requested() const override { return g_suspend_requested != 0; }
  void suspend_if_requested() override {
    if (g_suspend_requested != 0) {
      g_suspend_requested = 0;
      suspend_process();
    }
  }
};

class PosixSignals final : public Signals {
 public:
  void hold() override {
    if (held_) {
      return;
    }
    held_ = true;
    ignore(SIGINT, saved_int_);
    ignore(SIGQUIT, saved_quit_);
    // A pipe reader that goes away must not end the run: every area file is still written.
    ignore(SIGPIPE, saved_pipe_);
    // A file size limit (ulimit -f) must not kill the run either: the write that meets it
    // fails with EFBIG instead, and the run ends with "Disk full" like on a full disk.
    ignore(SIGXFSZ, saved_xfsz_);
    catch_stop(SIGTERM, saved_term_);
    catch_stop(SIGHUP, saved_hup_);
    g_picture_on_terminal = ::isatty(STDOUT_FILENO) == 1 ? 1 : 0;
    const struct sigaction resume = action_of(resume_run, SA_RESTART);
    ::sigaction(SIGCONT, &resume, &saved_cont_);
    ::sigaction(SIGTSTP, nullptr, &saved_tstp_);
    if (saved_tstp_.sa_handler == SIG_DFL) {
      const struct sigaction suspend = action_of(suspend_run, SA_RESTART);
      ::sigaction(SIGTSTP, &suspend, nullptr);
    }
  }

  void release() override {
    if (!held_) {
      return;
    }
    held_ = false;
    // The run is over: a break key pressed from here to the exit must not end the process
    // with its own status, so the break signals stay blocked (and pending ones are dropped
    // with the process).
    const sigset_t breaks = signal_set({SIGINT, SIGQUIT});
    ::sigprocmask(SIG_BLOCK, &breaks, nullptr);
    ::sigaction(SIGINT, &saved_int_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
    ::sigaction(SIGPIPE, &saved_pipe_, nullptr);
    ::sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
    ::sigaction(SIGCONT, &saved_cont_, nullptr);
    ::sigaction(SIGTSTP, &saved_tstp_, nullptr);
    ::sigaction(SIGTERM, &saved_term_, nullptr);
    ::sigaction(SIGHUP, &saved_hup_, nullptr);
  }

  void end_by(int signal_number) override {
    const struct sigaction default_action = action_of(SIG_DFL);
    ::sigaction(signal_number, &default_action, nullptr);
    const sigset_t only = signal_set({signal_number});
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
  }

 private:
  static void ignore(int signal_number, struct sigaction& saved) {
    const struct sigaction action = action_of(SIG_IGN);
    ::sigaction(signal_number, &action, &saved);
  }

  static void catch_stop(int signal_number, struct sigaction& saved) {
    ::sigaction(signal_number, nullptr, &saved);
    if (saved.sa_handler == SIG_IGN) {
      return;  // Started under nohup or the like: keep ignoring, as the caller asked.
    }
    // No SA_RESTART: a blocking read returns so the stop is seen.
    const struct sigaction action = action_of(record_stop_request);
    ::sigaction(signal_number, &action, nullptr);
  }

  bool held_ = false;
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
  struct sigaction saved_pipe_ {};
  struct sigaction saved_xfsz_ {};
  struct sigaction saved_cont_ {};
  struct sigaction saved_tstp_ {};
  struct sigaction saved_term_ {};
  struct sigaction saved_hup_ {};
};

}  // namespace

std::unique_ptr<Terminal> make_posix_terminal() { return std::make_unique<PosixTerminal>(); }
std::unique_ptr<Keyboard> make_posix_keyboard() { return std::make_unique<PosixKeyboard>(); }
std::unique_ptr<Signals> make_posix_signals() { return std::make_unique<PosixSignals>(); }
std::unique_ptr<FrameClock> make_posix_frame_clock() { return std::make_unique<PosixFrameClock>(); }

PosixHost::PosixHost()
    : terminal_(make_posix_terminal()),
      keyboard_(make_posix_keyboard()),
      signals_(make_posix_signals()),
      files_(make_posix_file_system()),
      frame_clock_(make_posix_frame_clock()) {}

PosixHost::~PosixHost() = default;

Host PosixHost::host() {
  return Host{*terminal_, *keyboard_, *signals_, *files_, frame_clock_.get()};
}

}  // namespace sniplist
