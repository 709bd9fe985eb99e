#include "failure/failure_report.hpp"

#include <string_view>

#include "failure/failure_texts.hpp"
#include "host/path_text.hpp"

namespace sniplist {
namespace {

// Any fixed value will do for the segment half; the offset half carries the information.
constexpr std::uint16_t kSegment = 0x1F3A;

void append_hex4(std::string& out, std::uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xF]);
  }
}

}  // namespace

std::uint16_t failure_offset(const char* file, int line) {
  // FNV-1a over "name.cpp:line", folded to 16 bits. The base name alone keeps the value
  // independent of where the tree was built.
  std::uint32_t hash = 2166136261U;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619U;
  };
  for (const char c : base_name(file == nullptr ? "" : file)) {
    mix(static_cast<unsigned char>(c));
  }
  mix(':');
  for (unsigned value = static_cast<unsigned>(line);; value /= 10) {
    mix(static_cast<unsigned char>('0' + value % 10));
    if (value < 10) {
      break;
    }
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFU));
}

std::string failure_location(const Failure& failure) {
  std::string out;
  append_hex4(out, kSegment);
  out.push_back(':');
  append_hex4(out, failure_offset(failure.file(), failure.line()));
  return out;
}

std::string failure_report_text(const Failure& failure) {
  std::string out = "\r\n";
  out += failure_text(failure.number());
  out += " in ";
  out += "module ";
  out += "SNIPLIST";
  out += " at address ";
  out += failure_location(failure);
  out += "\r\n";
  return out;
}

}  // namespace sniplist
