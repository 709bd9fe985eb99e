#include "splitter/area_naming.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace sniplist {
namespace {

TEST(FirstTextFieldTest, ReadsTheFieldAsTheNamingStepNeedsIt) {
  struct Case {
    std::string_view bytes;
    std::string_view field;
  };
  const std::array cases{
      Case{" 1 \r\n", "1"},   Case{" 99 \r\n", "99"},         Case{" 1234 \r\n", "1234"},
      Case{"  7,8\r\n", "7"}, Case{"\"a, b\" x", "a, b"},     Case{"  open", "open"},
      Case{"", ""},           Case{"\"unclosed", "unclosed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(first_text_field(c.bytes), c.field);
  }
}

}  // namespace
}  // namespace sniplist
