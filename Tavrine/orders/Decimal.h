#pragma once
// An exact base-10 number for money: a 128-bit coefficient and a count of
// fraction digits, always kept without trailing zeros, so equal values have
// one form. Text in and out uses a point and no grouping (the fixed POSIX
// form of stored records). Division keeps 20 fraction digits.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

class Decimal {
 public:
  constexpr Decimal() = default;
  Decimal(std::int64_t whole);  // NOLINT: an integer is a decimal

  // The number at the start of `text` ("12.50 USD" reads 12.5); none when the
  // text does not begin with one. A comma is no decimal separator.
  static std::optional<Decimal> parsePrefix(std::string_view text);
  // parsePrefix, 0 when there is no number.
  static Decimal parseOrZero(std::string_view text) { return parsePrefix(text).value_or(Decimal()); }

  // "-12.5", "0", "1234.0001".
  std::string toString() const;
  double toDouble() const;
  // The whole part, a fraction dropped (towards zero).
  std::int64_t truncated() const;
  bool isZero() const { return coefficient_ == 0; }

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // Division by zero gives 0.
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }

  friend bool operator==(const Decimal&, const Decimal&) = default;
  friend bool operator<(const Decimal& a, const Decimal& b);
  friend bool operator>(const Decimal& a, const Decimal& b) { return b < a; }

  std::size_t hash() const;

 private:
  Decimal(__int128 coefficient, int scale);
  void normalize();

  __int128 coefficient_ = 0;
  int scale_ = 0;  // fraction digits
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::Decimal> {
  std::size_t operator()(const tavrine::Decimal& d) const { return d.hash(); }
};
