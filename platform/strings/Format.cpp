#include "platform/strings/Format.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace platform::strings {

namespace {

struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  char conversion = 0;
};

std::string pad(std::string text, const Spec& spec) {
  if (spec.width < 0 || static_cast<int>(text.size()) >= spec.width) return text;
  std::string fill(static_cast<std::size_t>(spec.width) - text.size(), ' ');
  return spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
}

std::string printfOne(const std::string& conv, const Spec& spec, auto value) {
  std::string f = "%" + spec.flags;
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  f += conv;
  int n = std::snprintf(nullptr, 0, f.c_str(), value);
  if (n < 0) return {};
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::snprintf(buf.data(), buf.size(), f.c_str(), value);
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string asText(const FormatArg& arg, const Spec& spec) {
  const auto& v = arg.value();
  std::string text;
  if (auto* s = std::get_if<std::string>(&v)) {
    text = *s;
    if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < text.size()) {
      text.resize(static_cast<std::size_t>(spec.precision));
    }
  } else if (auto* i = std::get_if<std::int64_t>(&v)) {
    text = std::to_string(*i);
  } else {
    text = printfOne("g", Spec{}, std::get<double>(v));
  }
  return pad(std::move(text), spec);
}

std::string render(const FormatArg& arg, const Spec& spec) {
  const auto& v = arg.value();
  const char c = spec.conversion;
  if (c == '@' || c == 's') return asText(arg, spec);
  if (auto* s = std::get_if<std::string>(&v)) return pad(*s, spec);
  if (c == 'c') {
    auto code = std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : 0;
    return pad(std::string(1, static_cast<char>(code)), spec);
  }
  if (c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' || c == 'A') {
    double d = std::holds_alternative<double>(v) ? std::get<double>(v) : static_cast<double>(std::get<std::int64_t>(v));
    return printfOne(std::string(1, c), spec, d);
  }
  long long n = std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v)
                                                         : static_cast<long long>(std::get<double>(v));
  if (c == 'u' || c == 'x' || c == 'X' || c == 'o') {
    return printfOne(std::string("ll") + c, spec, static_cast<unsigned long long>(n));
  }
  return printfOne("lld", spec, n);
}

bool isConversion(char c) { return std::string_view("@sdiuxXofFeEgGaAc").find(c) != std::string_view::npos; }

}  // namespace

std::string format(std::string_view t, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(t.size() + 16 * args.size());
  std::size_t next = 0;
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
    Spec spec;
    while (j < t.size() && std::string_view("-+ #0'").find(t[j]) != std::string_view::npos) {
      if (t[j] != '\'') spec.flags.push_back(t[j]);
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
    readNumber(spec.width);
    if (j < t.size() && t[j] == '.') {
      ++j;
      spec.precision = 0;
      readNumber(spec.precision);
    }
    while (j < t.size() && std::string_view("hlqLzjt").find(t[j]) != std::string_view::npos) ++j;
    if (j >= t.size() || !isConversion(t[j])) {
      // Not a conversion we know: keep the text as written.
      out.append(t.substr(start, j - start));
      i = j;
      continue;
    }
    spec.conversion = t[j];
    ++j;
    std::size_t index = position > 0 ? position - 1 : next++;
    if (index < args.size()) {
      out += render(args[index], spec);
    } else {
      out.append(t.substr(start, j - start));
    }
    i = j;
  }
  return out;
}

}  // namespace platform::strings
