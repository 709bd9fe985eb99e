#include "format/number_text.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace sniplist {
namespace {

// The exact decimal value of a float is an integer of at most 112 digits times a power of ten
// (2^-149 needs 5^149, about 10^104, times a 24-bit significand); 2^128 has 39 digits.
constexpr std::size_t kMaxDigits = 120;
constexpr int kSignificantDigits = 7;

// An unsigned integer as decimal digits, least significant first. Only the operations the
// exact expansion needs: start from a small value, multiply by a small factor.
class DecimalDigits {
 public:
  explicit DecimalDigits(std::uint32_t value) {
    do {
      digits_[size_++] = static_cast<std::uint8_t>(value % 10);
      value /= 10;
    } while (value != 0);
  }

  // factor < 2^31 keeps digit * factor + carry inside 64 bits.
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{digits_[i]} * factor + carry;
      digits_[i] = static_cast<std::uint8_t>(product % 10);
      carry = product / 10;
    }
    while (carry != 0) {
      digits_[size_++] = static_cast<std::uint8_t>(carry % 10);
      carry /= 10;
    }
  }

  std::size_t size() const { return size_; }
  // Digit `index` counted from the most significant one (0).
  std::uint8_t from_top(std::size_t index) const { return digits_[size_ - 1 - index]; }

 private:
  std::array<std::uint8_t, kMaxDigits> digits_{};
  std::size_t size_ = 0;
};

// Multiplies by factor^count in steps of at most factor^step_limit, which stays below 2^31.
struct PowerSteps {
  std::uint32_t factor;
  int step_limit;
};
constexpr PowerSteps kTwo{2, 30};
constexpr PowerSteps kFive{5, 13};

void multiply_by_power(DecimalDigits& digits, PowerSteps base, int count) {
  while (count > 0) {
    const int now = count < base.step_limit ? count : base.step_limit;
    std::uint32_t factor = 1;
    for (int i = 0; i < now; ++i) factor *= base.factor;
    digits.multiply(factor);
    count -= now;
  }
}

// |v| = D x 10^exponent with D the rounded digits, trailing zeros dropped.
struct Rounded {
  std::array<char, kSignificantDigits> digits{};
  int count = 0;
  int exponent = 0;
};

Rounded round_magnitude(float magnitude) {
  Rounded result;
  if (magnitude == 0.0f) {
    result.digits[0] = '0';
    result.count = 1;
    return result;
  }
  // The float is significand x 2^power exactly; expand that into decimal digits with no
  // rounding of its own, so halves are judged on the true value.
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const auto biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t significand = bits & 0x7FFFFF;
  int power = -149;
  if (biased != 0) {
    significand |= 0x800000;
    power = biased - 150;
  }
  while ((significand & 1) == 0) {
    significand >>= 1;
    ++power;
  }
  DecimalDigits exact(significand);
  int exponent = 0;
  if (power >= 0) {
    multiply_by_power(exact, kTwo, power);
  } else {
    // m x 2^-k = m x 5^k x 10^-k
    multiply_by_power(exact, kFive, -power);
    exponent = power;
  }

  const std::size_t total = exact.size();
  const std::size_t kept = total < kSignificantDigits ? total : kSignificantDigits;
  for (std::size_t i = 0; i < kept; ++i) {
    result.digits[i] = static_cast<char>('0' + exact.from_top(i));
  }
  result.count = static_cast<int>(kept);
  exponent += static_cast<int>(total - kept);
  // The dropped digits are worth half a unit of the last kept one or more exactly when the
  // first of them is 5 or more.
  if (total > kept && exact.from_top(kept) >= 5) {
    int i = result.count - 1;
    while (i >= 0 && result.digits[static_cast<std::size_t>(i)] == '9') {
      result.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++result.digits[static_cast<std::size_t>(i)];
    } else {
      // 9999999 rounded up: the single digit 1, one power of ten higher than the seven.
      result.digits[0] = '1';
      for (int j = 1; j < result.count; ++j) result.digits[static_cast<std::size_t>(j)] = '0';
      ++exponent;
    }
  }
  while (result.count > 1 && result.digits[static_cast<std::size_t>(result.count - 1)] == '0') {
    --result.count;
    ++exponent;
  }
  result.exponent = exponent;
  return result;
}

std::string_view digits_of(const Rounded& r) {
  return {r.digits.data(), static_cast<std::size_t>(r.count)};
}

}  // namespace

std::string number_text(float value) {
  // A count fits the string's own room; the longest forms below do not.
  std::string out;
  out += std::signbit(value) && value != 0.0f ? '-' : ' ';
  if (std::isnan(value) || std::isinf(value)) {
    // No count the program keeps can get here; show something readable rather than digits.
    out += std::isnan(value) ? "NaN" : "Inf";
    out += ' ';
    return out;
  }

  const float magnitude = std::fabs(value);
  if (magnitude < 1e7f && magnitude == std::floor(magnitude)) {
    // A whole number of up to seven digits, as every count is: its digits as they stand,
    // which is what the expansion below gives for it too.
    auto whole = static_cast<std::uint32_t>(magnitude);
    std::array<char, 8> digits{};
    std::size_t at = digits.size();
    do {
      digits[--at] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    out.append(digits.data() + at, digits.size() - at);
    out += ' ';
    return out;
  }

  out.reserve(16);
  const Rounded r = round_magnitude(magnitude);
  const std::string_view d = digits_of(r);
  const int n = r.count;
  const int e = r.exponent;
  if (std::abs(e) > 7 || e + n > 7) {
    out += d[0];
    if (n > 1) {
      out += '.';
      out += d.substr(1);
    }
    const int x = e + n - 1;
    out += 'E';
    out += x < 0 ? '-' : '+';
    const int power = std::abs(x);
    if (power >= 100) out += static_cast<char>('0' + power / 100);
    out += static_cast<char>('0' + power / 10 % 10);
    out += static_cast<char>('0' + power % 10);
  } else {
    const int p = e + n;  // digits before the point
    if (p <= 0) {
      out += '.';
      out.append(static_cast<std::size_t>(-p), '0');
      out += d;
    } else if (p < n) {
      out += d.substr(0, static_cast<std::size_t>(p));
      out += '.';
      out += d.substr(static_cast<std::size_t>(p));
    } else {
      out += d;
      out.append(static_cast<std::size_t>(p - n), '0');
    }
  }
  out += ' ';
  return out;
}

}  // namespace sniplist
