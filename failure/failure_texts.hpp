// Failure number to the text the report shows; "Unprintable error" for a number without one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "failure/failure.hpp"

namespace sniplist {

struct FailureText {
  std::uint8_t number;
  std::string_view text;
};

std::string_view failure_text(std::uint8_t number);
inline std::string_view failure_text(FailureNumber number) {
  return failure_text(static_cast<std::uint8_t>(number));
}
// Every number that has a text of its own, in ascending order.
std::span<const FailureText> failure_text_table();

}  // namespace sniplist
