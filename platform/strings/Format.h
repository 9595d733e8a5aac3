#pragma once
// printf-style formatting of localized templates. Conversions: %@ and %s take
// any argument as text; %d %i %u %x %X %o (with h, l, ll, q, z, t, j) take
// integers; %f %e %g (and upper-case) take numbers; %c a character code; %%
// is a percent sign. Flags, width and precision work as in printf. Positional
// forms (%1$@, %2$d) pick an argument by number; plain forms take the next
// argument in order. An argument of another kind is converted (a number for
// %@ is written in decimal, a text for %d is inserted as it is); a conversion
// without an argument, or one that is not understood, stays in the output as
// written. Never reads beyond the arguments given.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace platform::strings {

class FormatArg {
 public:
  FormatArg(std::string_view text) : v_(std::string(text)) {}
  FormatArg(const std::string& text) : v_(text) {}
  FormatArg(const char* text) : v_(std::string(text ? text : "")) {}
  FormatArg(int n) : v_(std::int64_t{n}) {}
  FormatArg(long n) : v_(std::int64_t{n}) {}
  FormatArg(long long n) : v_(static_cast<std::int64_t>(n)) {}
  FormatArg(unsigned n) : v_(std::int64_t{n}) {}
  FormatArg(unsigned long n) : v_(static_cast<std::int64_t>(n)) {}
  FormatArg(unsigned long long n) : v_(static_cast<std::int64_t>(n)) {}
  FormatArg(double d) : v_(d) {}

  const std::variant<std::string, std::int64_t, double>& value() const { return v_; }

 private:
  std::variant<std::string, std::int64_t, double> v_;
};

std::string format(std::string_view tmpl, std::span<const FormatArg> args);
inline std::string format(std::string_view tmpl, std::initializer_list<FormatArg> args) {
  return format(tmpl, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace platform::strings
