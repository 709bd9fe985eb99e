// sniplist: splits a file listing into AREA1.TXT, AREA2.TXT ... in the current directory.
#include <cstdio>
#include <new>
#include <span>

#include "app/input_name.hpp"
#include "app/run_sequence.hpp"
#include "host/posix_host.hpp"

int main(int argc, char** argv) {
  try {
    sniplist::PosixHost posix;
    sniplist::Host host = posix.host();
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    return sniplist::run_program(host, sniplist::input_name(sniplist::argument_text(arguments)));
  } catch (const std::bad_alloc&) {
    // No room even to set the run up.
    std::fputs("\r\nOut of memory\r\n", stdout);
    return sniplist::kExitNotSplit;
  }
}
