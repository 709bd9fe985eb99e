// Fuzzes the line read and the end-of-file test over arbitrary bytes, against the rules held
// byte by byte: no line holds 0x00; nothing at or after the first 0x1A is returned; the lines
// keep every other byte of the data in order; the end-of-file test never moves the position.
//
// Input: byte 0 picks how many bytes each host read hands over (so lines and CR LF pairs fall
// across buffer refills), byte 1 seeds where extra end-of-file tests are made, the rest is the
// file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"
#include "files/read_channel.hpp"
#include "files/unique_handle.hpp"
#include "host/file_system.hpp"
#include "splitter/listing_reader.hpp"
#include "tests/support/chunked_file.hpp"
#include "tests/support/reference_reader.hpp"

namespace {

// The data with NUL, CR and LF taken out: what the lines must hold in order, apart from the
// CR and LF bytes a line keeps.
std::string plain_bytes(std::string_view data) {
  std::string out;
  for (char c : data) {
    if (c != '\0' && c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

[[noreturn]] void violated(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = raw[0] == 0 ? sniplist::ReadChannel::kBlockSize : raw[0];
  unsigned schedule = raw[1];
  const std::string_view data(reinterpret_cast<const char*>(raw + 2), size - 2);
  const std::string_view before_end = data.substr(0, std::min(data.find('\x1A'), data.size()));

  sniplist::ChunkedFile file(data, chunk);
  sniplist::ReadChannel channel(file, sniplist::UniqueHandle(file, 3));
  sniplist::ListingReader reader(channel);
  const sniplist::ReferenceLines expected = sniplist::reference_lines(data);

  std::vector<std::string> got;
  bool too_long = false;
  try {
    for (;;) {
      // Extra end-of-file tests at places the schedule picks: none may change what follows.
      const int extra = static_cast<int>(schedule & 3U);
      schedule = schedule * 1103515245U + 12345U;
      bool end = reader.at_end();
      for (int i = 0; i < extra; ++i) {
        if (reader.at_end() != end) violated("a repeated end-of-file test changed its answer");
      }
      if (end != (got.size() == expected.lines.size() && !expected.too_long)) {
        violated("the end-of-file test disagrees with the data");
      }
      if (end) break;
      got.emplace_back(reader.read_line());
    }
  } catch (const sniplist::Failure& failure) {
    if (failure.number() != sniplist::FailureNumber::IllegalFunctionCall) {
      violated("a line read failed although the end-of-file test said a byte was left");
    }
    too_long = true;
  }

  if (too_long != expected.too_long) violated("the line length limit misapplied");
  if (got != expected.lines) violated("the lines differ from the byte-by-byte rules");

  std::string joined;
  for (const std::string& line : got) {
    if (line.find('\0') != std::string::npos) violated("a line holds 0x00");
    if (line.find('\x1A') != std::string::npos) violated("a line holds the end mark");
    joined += line;
  }
  if (!too_long) {
    if (plain_bytes(joined) != plain_bytes(before_end)) {
      violated("the lines do not account for every byte before the end of data");
    }
    // At the end, a line read fails and the test stays true.
    try {
      reader.read_line();
      violated("a line read past the end of data returned a line");
    } catch (const sniplist::Failure& failure) {
      if (failure.number() != sniplist::FailureNumber::InputPastEndOfFile) {
        violated("a read past the end failed with the wrong failure");
      }
    }
    if (!reader.at_end()) violated("the end-of-file test went back to false");
  }
  return 0;
}
