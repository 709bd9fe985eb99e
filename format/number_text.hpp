// The characters with which a single-precision number is printed and written into files:
// sign (blank or "-"), up to seven significant digits in fixed or exponent form, one blank.
#pragma once

#include <string>

namespace sniplist {

std::string number_text(float value);

}  // namespace sniplist
