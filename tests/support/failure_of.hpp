// For tests: the text of the failure an action raises, or "" when it raises none.
#pragma once

#include <string>

#include "failure/failure.hpp"
#include "failure/failure_texts.hpp"

namespace sniplist {

template <typename Action>
std::string failure_of(Action&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return std::string(failure_text(failure.number()));
  }
  return "";
}

}  // namespace sniplist
