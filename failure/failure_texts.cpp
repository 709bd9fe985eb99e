#include "failure/failure_texts.hpp"

#include <array>

namespace sniplist {
namespace {

constexpr std::array<FailureText, 19> kTexts{{
    {5, "Illegal function call"},    {7, "Out of memory"},
    {14, "Out of string space"},     {25, "Device fault"},
    {52, "Bad file name or number"}, {53, "File not found"},
    {54, "Bad file mode"},           {55, "File already open"},
    {57, "Device I/O error"},        {61, "Disk full"},
    {62, "Input past end of file"},  {64, "Bad file name"},
    {67, "Too many files"},          {68, "Device unavailable"},
    {70, "Permission denied"},       {71, "Disk not ready"},
    {72, "Disk-media error"},        {75, "Path/File access error"},
    {76, "Path not found"},
}};

}  // namespace

std::string_view failure_text(std::uint8_t number) {
  for (const FailureText& entry : kTexts) {
    if (entry.number == number) {
      return entry.text;
    }
  }
  return "Unprintable error";
}

std::span<const FailureText> failure_text_table() { return kTexts; }

}  // namespace sniplist
