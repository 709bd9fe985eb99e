// sniplist: splits a file listing into AREA1.TXT, AREA2.TXT ... in the current directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/command_line.hpp"
#include "app/input_name.hpp"
#include "app/run_sequence.hpp"
#include "failure/failure_texts.hpp"
#include "host/posix_host.hpp"
#include "host/stream_write.hpp"

namespace {

// Standard input, output and error found closed are opened on /dev/null, before anything else
// opens a file: otherwise the listing or an area file would get one of their numbers, and the
// screen text or a failure report would be written into it.
bool open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lowest free number is this one: the lower ones are open by now.
    if (::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) {
      return false;
    }
  }
  return true;
}

// Memory to start with. The C++ runtime sets its reserve for raising exceptions aside before
// main; where even that could not be had, the first exception (the std::bad_alloc that would
// end in "Out of memory") ends the process with SIGABRT instead. A run needs far more than this.
bool memory_to_start() {
  constexpr std::size_t kStartMemory = 256 * 1024;
  // Not new (std::nothrow): it may raise and catch an exception inside, the very thing that
  // cannot be done here.
  // NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  void* probe = std::malloc(kStartMemory);
  const bool had = probe != nullptr;
  std::free(probe);
  // NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  return had;
}

}  // namespace

int main(int argc, char** argv) {
  if (!open_closed_standard_streams()) {
    return 1;  // no file of the run could be kept apart from them: touch nothing
  }
  if (!memory_to_start()) {
    // Said without taking any memory.
    sniplist::write_stream(STDOUT_FILENO, "\r\nOut of memory\r\n", sniplist::StreamWait::Never);
    sniplist::write_stream(STDERR_FILENO, sniplist::no_memory_line(), sniplist::StreamWait::Never);
    return sniplist::kExitNotSplit;
  }
  try {
    sniplist::PosixHost posix;
    sniplist::Host host = posix.host();
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    const sniplist::CommandWords words = sniplist::command_words(arguments);
    const std::string text = sniplist::argument_text(words.words);
    if (!words.options_ended) {
      if (const std::optional<int> answered = sniplist::answer_request(text, host.terminal)) {
        return *answered;  // --help or --version: no screen, no file
      }
    }
    return sniplist::run_program(host, sniplist::input_name(text), sniplist::typed_name(text),
                                 words.words.size());
  } catch (const std::bad_alloc&) {
    // No room even to set the run up.
    std::fputs("\r\nOut of memory\r\n", stdout);
    try {
      const sniplist::Failure failure(sniplist::FailureNumber::OutOfMemory);
      sniplist::DiagnosticFacts facts;
      facts.failure = &failure;
      std::fputs(sniplist::diagnostic_line(facts).c_str(), stderr);
    } catch (const std::bad_alloc&) {
      // Not even room for the line: the exit status still tells.
    }
    return sniplist::kExitNotSplit;
  }
}
