#include "format/number_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace sniplist {
namespace {

struct NumberCase {
  const char* name;
  float value;
  const char* text;
};
// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, Text) {
  EXPECT_EQ(number_text(GetParam().value), GetParam().text) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    NumberText, NumberTextTest,
    ::testing::Values(
        // Whole numbers: blank, digits, blank.
        NumberCase{"Zero", 0.0f, " 0 "}, NumberCase{"NegativeZero", -0.0f, " 0 "},
        NumberCase{"One", 1.0f, " 1 "}, NumberCase{"Ten", 10.0f, " 10 "},
        NumberCase{"Hundred", 100.0f, " 100 "}, NumberCase{"Million", 1000000.0f, " 1000000 "},
        NumberCase{"SevenNines", 9999999.0f, " 9999999 "}, NumberCase{"Negative", -5.0f, "-5 "},
        // Eight digits no longer fit the fixed form.
        NumberCase{"TenMillion", 10000000.0f, " 1E+07 "},
        NumberCase{"EightDigitsRounded", 12345678.0f, " 1.234568E+07 "},
        NumberCase{"TwoToTheTwentyFour", 16777216.0f, " 1.677722E+07 "},
        NumberCase{"Largest", std::numeric_limits<float>::max(), " 3.402823E+38 "},
        // The float nearest 1e38 lies just below it: the rounding carries through all nines.
        NumberCase{"CarryRaisesPower", 1e38f, " 1E+38 "},
        NumberCase{"CarryInWholeNumber", 99999997952.0f, " 1E+11 "},
        // Halves go up, not to even (1234568.5 is exact in a float).
        NumberCase{"HalfUp", 1234568.5f, " 1234569 "},
        NumberCase{"BelowHalfDown", 1234568.25f, " 1234568 "},
        // Fractions: no 0 before the point.
        NumberCase{"Half", 0.5f, " .5 "}, NumberCase{"NegativeFraction", -0.25f, "-.25 "},
        NumberCase{"MixedFraction", 12.5f, " 12.5 "},
        NumberCase{"FloatNoiseRoundedAway", 123.456f, " 123.456 "},
        NumberCase{"SevenDigitFraction", 0.1234567f, " .1234567 "},
        // 0.01 as a float is 0.00999999977...; seven digits round it back up.
        NumberCase{"CarryInFraction", 0.01f, " .01 "},
        NumberCase{"TenToMinusSeven", 0.0000001f, " .0000001 "},
        NumberCase{"PowerBelowMinusSeven", 0.00000015f, " 1.5E-07 "},
        NumberCase{"TooManyLeadingZeros", 0.01234567f, " 1.234567E-02 "},
        NumberCase{"TenToMinusEight", 1e-8f, " 1E-08 "},
        NumberCase{"SmallestSubnormal", std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
        NumberCase{"NegativeExponentForm", -1.5e-9f, "-1.5E-09 "}),
    [](const ::testing::TestParamInfo<NumberCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace sniplist
