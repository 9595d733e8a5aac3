/*
 * Does decimal arithmetic on a value held as coefficient / 10^scale, so 12.5 is 125 at scale 1.
 * The operators work on the raw integers and pass the result to the private constructor, which
 * calls normalize. Sums, differences and comparisons first bring both sides to one scale, products
 * add the scales, and quotients are worked out at kMaxScale.
 */
#include "Tavrine/orders/Decimal.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tavrine {

namespace {
constexpr int kMaxScale = 20;
constexpr int kMaxDigits = 36;  // what the coefficient holds with room to spare

// A count of 0 gives 1; 10^38 is the largest power an __int128 holds.
__int128 pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}
}  // namespace

Decimal::Decimal(std::int64_t whole) : coefficient_(whole), scale_(0) {}

Decimal::Decimal(__int128 coefficient, int scale) : coefficient_(coefficient), scale_(scale) { normalize(); }

void Decimal::normalize() {
  // Without this, zero at scale 2 would differ from plain zero, as operator== compares both
  // members.
  if (coefficient_ == 0) {
    scale_ = 0;
    return;
  }
  // 12.50 arrives as 1250 at scale 2 and becomes 125 at scale 1.
  while (scale_ > 0 && coefficient_ % 10 == 0) {
    coefficient_ /= 10;
    --scale_;
  }
  while (scale_ > kMaxScale) {
    coefficient_ /= 10;
    --scale_;
  }
}

std::optional<Decimal> Decimal::parsePrefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  __int128 coefficient = 0;
  int scale = 0;
  int digits = 0;
  bool any = false;
  auto take = [&](char c) {
    any = true;
    if (digits == 0 && c == '0') return true;  // leading zeros cost nothing
    if (digits >= kMaxDigits) return false;
    coefficient = coefficient * 10 + (c - '0');
    ++digits;
    return true;
  };
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    if (!take(text[i])) return std::nullopt;  // too large for money
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      // Surplus fraction digits are skipped, while surplus whole digits fail the parse: losing
      // these costs precision, not magnitude. Zeros still raise the scale, so "0.05" gives 5 at
      // scale 2.
      if (scale < kMaxScale && digits < kMaxDigits) {
        take(text[j]);
        ++scale;
      }
      any = true;
      ++j;
    }
  }
  // No digit was seen, as in "-" or "."; "5." and ".5" both pass.
  if (!any) return std::nullopt;
  return Decimal(negative ? -coefficient : coefficient, scale);
}

// Digits come out lowest first and are padded until one stands before the point: 5 at scale 2
// gives "5", "500", reversed "005", then "0.05".
std::string Decimal::toString() const {
  __int128 magnitude = coefficient_ < 0 ? -coefficient_ : coefficient_;
  std::string digits;
  do {
    digits.push_back(char('0' + int(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude > 0);
  while (int(digits.size()) <= scale_) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  if (scale_ > 0) digits.insert(digits.end() - scale_, '.');
  return coefficient_ < 0 ? "-" + digits : digits;
}

double Decimal::toDouble() const { return double(coefficient_) / std::pow(10.0, scale_); }

std::int64_t Decimal::truncated() const { return std::int64_t(coefficient_ / pow10(scale_)); }

namespace {
// Both coefficients at the larger scale.
std::pair<__int128, __int128> aligned(__int128 a, int as, __int128 b, int bs, int& scale) {
  // For 1.5 and 0.25 the scale is 2 and the pair is 150 and 25.
  scale = std::max(as, bs);
  return {a * pow10(scale - as), b * pow10(scale - bs)};
}
}  // namespace

Decimal operator+(const Decimal& a, const Decimal& b) {
  int scale = 0;
  auto [x, y] = aligned(a.coefficient_, a.scale_, b.coefficient_, b.scale_, scale);
  return Decimal(x + y, scale);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  int scale = 0;
  auto [x, y] = aligned(a.coefficient_, a.scale_, b.coefficient_, b.scale_, scale);
  return Decimal(x - y, scale);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  return Decimal(a.coefficient_ * b.coefficient_, a.scale_ + b.scale_);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.coefficient_ == 0) return Decimal();
  // a / b = (ca / cb) * 10^(sb - sa); keep kMaxScale fraction digits.
  const int shift = kMaxScale - a.scale_ + b.scale_;
  __int128 numerator = a.coefficient_;
  if (shift >= 0) {
    numerator *= pow10(shift);
  } else {
    numerator /= pow10(-shift);
  }
  // 1 / 8 is 10^20 / 8 at scale 20, which normalize strips to 125 at scale 3. Further digits are
  // cut, not rounded.
  return Decimal(numerator / b.coefficient_, kMaxScale);
}

bool operator<(const Decimal& a, const Decimal& b) {
  int scale = 0;
  auto [x, y] = aligned(a.coefficient_, a.scale_, b.coefficient_, b.scale_, scale);
  return x < y;
}

std::size_t Decimal::hash() const {
  const auto low = static_cast<std::uint64_t>(coefficient_);
  const auto high = static_cast<std::uint64_t>(static_cast<unsigned __int128>(coefficient_) >> 64);
  // The shift keeps equal halves from cancelling: for -1 both are all ones, and a plain xor would
  // give the same hash as 0.
  return std::hash<std::uint64_t>()(low) ^ (std::hash<std::uint64_t>()(high) << 1) ^ std::size_t(scale_);
}

}  // namespace tavrine
