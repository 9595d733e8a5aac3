#include "platform/strings/Format.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

// Besides printf's conversions, a plural choice %#{one|other} writes the form
// that agrees with a count: the argument of the conversion just before it, or
// the one its position names (%2$#{word|words}); "one" is taken for exactly 1.

namespace platform::strings {

namespace {

struct Directive {
  std::string flags;
  int width = -1;
  int precision = -1;
  char conversion = 0;
};

std::string pad(std::string text, const Directive& directive) {
  if (directive.width < 0 || static_cast<int>(text.size()) >= directive.width) return text;
  std::string fill(static_cast<std::size_t>(directive.width) - text.size(), ' ');
  return directive.flags.find('-') != std::string::npos ? text + fill : fill + text;
}

std::string printfOne(const std::string& conv, const Directive& directive, auto value) {
  std::string f = "%" + directive.flags;
  if (directive.width >= 0) f += std::to_string(directive.width);
  if (directive.precision >= 0) f += "." + std::to_string(directive.precision);
  f += conv;
  int n = std::snprintf(nullptr, 0, f.c_str(), value);
  if (n < 0) return {};
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::snprintf(buf.data(), buf.size(), f.c_str(), value);
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string asText(const FormatArg& arg, const Directive& directive) {
  const auto& v = arg.value();
  std::string text;
  if (auto* s = std::get_if<std::string>(&v)) {
    text = *s;
    if (directive.precision >= 0 && static_cast<std::size_t>(directive.precision) < text.size()) {
      text.resize(static_cast<std::size_t>(directive.precision));
    }
  } else if (auto* i = std::get_if<std::int64_t>(&v)) {
    text = std::to_string(*i);
  } else {
    text = printfOne("g", Directive{}, std::get<double>(v));
  }
  return pad(std::move(text), directive);
}

std::string render(const FormatArg& arg, const Directive& directive) {
  const auto& v = arg.value();
  const char c = directive.conversion;
  if (c == '@' || c == 's') return asText(arg, directive);
  if (auto* s = std::get_if<std::string>(&v)) return pad(*s, directive);
  if (c == 'c') {
    auto code = std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : 0;
    return pad(std::string(1, static_cast<char>(code)), directive);
  }
  if (c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' || c == 'A') {
    double d = std::holds_alternative<double>(v) ? std::get<double>(v) : static_cast<double>(std::get<std::int64_t>(v));
    return printfOne(std::string(1, c), directive, d);
  }
  long long n = std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v)
                                                         : static_cast<long long>(std::get<double>(v));
  if (c == 'u' || c == 'x' || c == 'X' || c == 'o') {
    return printfOne(std::string("ll") + c, directive, static_cast<unsigned long long>(n));
  }
  return printfOne("lld", directive, n);
}

bool isConversion(char c) { return std::string_view("@sdiuxXofFeEgGaAc").find(c) != std::string_view::npos; }

// The English table's plural categories: "one" for exactly 1, "other" for
// everything else. A text counts when it is a number written in digits.
bool isOne(const FormatArg& arg) {
  const auto& v = arg.value();
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i == 1;
  if (auto* d = std::get_if<double>(&v)) return *d == 1.0;
  const auto& s = std::get<std::string>(v);
  return s == "1";
}

// The form of a plural choice "one|other" (a choice without "|" has one form
// for every count).
std::string_view pluralForm(std::string_view forms, bool one) {
  const auto bar = forms.find('|');
  if (bar == std::string_view::npos) return forms;
  return one ? forms.substr(0, bar) : forms.substr(bar + 1);
}

}  // namespace

std::string format(std::string_view t, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(t.size() + 16 * args.size());
  std::size_t next = 0;
  // The argument the last conversion wrote: the count of a plural choice after it.
  std::optional<std::size_t> last;
  std::size_t i = 0;
  while (i < t.size()) {
    char ch = t[i];
    if (ch != '%') {
      out.push_back(ch);
      ++i;
      continue;
    }
    if (i + 1 < t.size() && t[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }
    const std::size_t start = i;
    std::size_t j = i + 1;
    // Optional position: digits followed by '$'.
    std::size_t position = 0;
    {
      std::size_t k = j;
      std::size_t n = 0;
      while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])) && k - j < 4) n = n * 10 + (t[k++] - '0');
      if (k > j && k < t.size() && t[k] == '$' && n > 0) {
        position = n;
        j = k + 1;
      }
    }
    // A plural choice, %#{key|keys}: the word that agrees with the count, which
    // is the argument of the conversion before it, or the one its position names.
    if (j + 1 < t.size() && t[j] == '#' && t[j + 1] == '{') {
      const std::size_t close = t.find('}', j + 2);
      const std::optional<std::size_t> count = position > 0 ? std::optional<std::size_t>(position - 1) : last;
      if (close != std::string_view::npos && count && *count < args.size()) {
        out.append(pluralForm(t.substr(j + 2, close - j - 2), isOne(args[*count])));
        i = close + 1;
        continue;
      }
    }
    Directive directive;
    while (j < t.size() && std::string_view("-+ #0'").find(t[j]) != std::string_view::npos) {
      if (t[j] != '\'') directive.flags.push_back(t[j]);
      ++j;
    }
    auto readNumber = [&](int& into) {
      std::size_t k = j;
      int n = 0;
      while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])) && k - j < 3) n = n * 10 + (t[k++] - '0');
      if (k > j) {
        into = n;
        j = k;
      }
    };
    readNumber(directive.width);
    if (j < t.size() && t[j] == '.') {
      ++j;
      directive.precision = 0;
      readNumber(directive.precision);
    }
    while (j < t.size() && std::string_view("hlqLzjt").find(t[j]) != std::string_view::npos) ++j;
    if (j >= t.size() || !isConversion(t[j])) {
      // Not a conversion we know: keep the text as written.
      out.append(t.substr(start, j - start));
      i = j;
      continue;
    }
    directive.conversion = t[j];
    ++j;
    std::size_t index = position > 0 ? position - 1 : next++;
    if (index < args.size()) {
      out += render(args[index], directive);
      last = index;
    } else {
      out.append(t.substr(start, j - start));
    }
    i = j;
  }
  return out;
}

}  // namespace platform::strings
