// The Signals and FrameClock seams on POSIX calls: the run's signal dispositions, the stop
// request, Ctrl-Z carried out at once or held back while a frame is owed, and the continue that
// follows. Every global a handler touches lives here.
#include "host/posix_job_control.hpp"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <memory>

#include "host/frame_clock.hpp"
#include "host/posix_host.hpp"
#include "host/resume_request.hpp"
#include "host/signals.hpp"
#include "host/stop_request.hpp"

namespace sniplist {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by a signal handler.
std::atomic<int> g_stop_signal = 0;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by a signal handler.
std::atomic<int> g_resumed = 0;

namespace {

// What the job-control handlers need: the settings the run wants on standard input's terminal
// (put back when it continues: the shell that suspended it put its own back and does not restore
// ours) and the ones it found there (given back while it is suspended). Written by
// set_job_settings alone, on the run's thread; read by the handlers, which run on that thread
// too (the helper threads block these signals), and by a suspension the pacer carries out.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): read by signal handlers.
termios g_run_settings{};
termios g_shell_settings{};
// Atomic, not volatile: a suspension carried out on the display's pacer thread reads them too.
std::atomic<int> g_run_settings_set = 0;
std::atomic<int> g_shell_settings_set = 0;
// Standard output is the terminal the picture is on: the cursor is shown while suspended.
std::atomic<int> g_picture_on_terminal = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Safe to call from a signal handler.
struct sigaction action_of(void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return action;
}

}  // namespace

bool in_foreground() {
  return ::isatty(STDIN_FILENO) == 1 && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

bool picture_in_foreground() {
  const pid_t foreground = ::tcgetpgrp(STDOUT_FILENO);
  return foreground == -1 || foreground == ::getpgrp();
}

sigset_t signal_set(std::initializer_list<int> signal_numbers) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : signal_numbers) {
    sigaddset(&set, signal_number);
  }
  return set;
}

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

namespace {

extern "C" void record_stop_request(int signal_number) { g_stop_signal = signal_number; }

// How many times the process has been continued: a stop that the system dropped is followed
// by none.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by a signal handler.
std::atomic<unsigned> g_continues = 0;

// Continued after a suspension: the run's own terminal settings again, and a full redraw.
extern "C" void resume_run(int) {
  const int saved_errno = errno;
  g_resumed = 1;
  g_continues.fetch_add(1);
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
  // In the background the shell has the terminal (a stop sent there, not typed), and the
  // picture was given up already: nothing to give back.
  if (g_picture_on_terminal != 0 && picture_in_foreground()) {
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

}  // namespace

void stop_until_foreground() {
  // Only a stop the job-control shell sees as this job's is of use: one that is ignored or
  // blocked would never come, and the run goes on in the background rather than hang.
  struct sigaction ttou {};
  sigset_t blocked;
  if (::sigaction(SIGTTOU, nullptr, &ttou) != 0 || ttou.sa_handler != SIG_DFL ||
      ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGTTOU) == 1) {
    return;
  }
  while (!picture_in_foreground() && g_stop_signal == 0) {
    const unsigned continues = g_continues.load();
    // The whole job stops, as it would at the terminal's own SIGTTOU.
    ::kill(0, SIGTTOU);
    if (g_continues.load() == continues) {
      return;  // dropped: an orphaned process group, which nobody can bring to the foreground
    }
  }
}

namespace {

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

std::unique_ptr<Signals> make_posix_signals() { return std::make_unique<PosixSignals>(); }
std::unique_ptr<FrameClock> make_posix_frame_clock() { return std::make_unique<PosixFrameClock>(); }

}  // namespace sniplist
