// The Terminal seam on POSIX calls: standard output and error, written so that a reader that
// stops reading cannot hold the run, and what the environment says of the terminal behind them.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/posix_host.hpp"
#include "host/posix_job_control.hpp"
#include "host/stream_write.hpp"
#include "host/terminal.hpp"
#include "host/unique_fd.hpp"

namespace sniplist {
namespace {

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
  // is waited for as standard output is, and only as long once a stop is requested. Nowhere to
  // say it: the exit status still tells.
  void write_error(std::string_view line) override {
    write_stream(STDERR_FILENO, line, StreamWait::UntilStop);
  }

  int write_answer(std::string_view bytes) override {
    return write_stream(STDOUT_FILENO, bytes, StreamWait::AsLongAsItTakes);
  }

  bool in_foreground() const override { return picture_in_foreground(); }
  void wait_for_foreground() override { stop_until_foreground(); }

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

  // Every byte goes out, however the terminal takes them; only a write refused for good is
  // dropped, and the run goes on.
  void write(std::string_view bytes) override {
    const int fd = own_.valid() ? own_.get() : STDOUT_FILENO;
    // Without a description of our own (a socket, say) a write may block for as long as
    // nobody reads: once a stop is requested only what the descriptor takes at once goes.
    const bool may_block = !own_.valid() && (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
    write_stream(fd, bytes, may_block ? StreamWait::UntilStopMayBlock : StreamWait::UntilStop);
  }

 private:
  UniqueFd own_;
  mutable TerminalEnvironment environment_;  // its converter's state changes as it converts
};

}  // namespace

std::unique_ptr<Terminal> make_posix_terminal() { return std::make_unique<PosixTerminal>(); }

}  // namespace sniplist
