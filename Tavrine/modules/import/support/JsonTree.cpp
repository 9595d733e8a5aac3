/*
 * Parses JSON text by recursive descent in one forward pass over the caller's bytes. A reader
 * holds a cursor that moves through them: the document step skips a byte-order mark, parses one
 * value and then accepts only white space up to the end. Values dispatch on their first byte, and
 * arrays and objects call back into the value step for their contents, sharing one depth counter.
 * Each step reports failure as false, which is passed straight up and turns the whole result into
 * a discarded value, so a half-built tree is never returned.
 */
#include "Tavrine/modules/import/support/JsonTree.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace tavrine {
namespace {

using Json = nlohmann::json;

// What a byte inside a string literal is: plain ASCII that is copied as it is,
// the closing quote, an escape, a byte no string may hold raw, or the lead
// byte of a UTF-8 sequence of 2, 3 or 4 bytes.
enum ByteClass : std::uint8_t { plain, quote, backslash, refused, lead2, lead3, lead4 };

// Built at compile time so that the string loop needs one lookup per byte. 0x80 to 0xBF are
// refused as lead bytes because they only continue a sequence, 0xC0 and 0xC1 could only start
// overlong forms, and 0xF5 upwards would lie past U+10FFFF.
constexpr std::array<std::uint8_t, 256> byteClasses() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20) t[c] = refused;
    else if (c == '"') t[c] = quote;
    else if (c == '\\') t[c] = backslash;
    else if (c < 0x80) t[c] = plain;
    else if (c >= 0xC2 && c <= 0xDF) t[c] = lead2;
    else if (c >= 0xE0 && c <= 0xEF) t[c] = lead3;
    else if (c >= 0xF0 && c <= 0xF4) t[c] = lead4;
    else t[c] = refused;
  }
  return t;
}

constexpr auto kClasses = byteClasses();

// Continuation bytes have the form 10xxxxxx, so only the top two bits are tested.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Serves one document: neither the cursor nor the depth is ever reset. It points into the caller's
// bytes without copying them, so they must outlive it.
class Reader {
 public:
  Reader(std::string_view bytes, std::size_t maxDepth)
      : p_(reinterpret_cast<const unsigned char*>(bytes.data())), end_(p_ + bytes.size()), maxDepth_(maxDepth) {}

  Json document() {
    // 0xEF can't begin a JSON value, so a first byte of 0xEF without the rest of the mark is
    // refused here.
    if (end_ - p_ >= 1 && *p_ == 0xEF) {
      if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return Json(Json::value_t::discarded);
      p_ += 3;
    }
    Json out;
    if (!value(out)) return Json(Json::value_t::discarded);
    skipSpace();
    // A NUL byte ends the input as its end does.
    if (peek() != 0) return Json(Json::value_t::discarded);
    return out;
  }

 private:
  // The next byte, NUL at the end.
  unsigned char peek() const { return p_ < end_ ? *p_ : 0; }

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // Skips leading white space itself, so callers needn't. The cursor is left on the first byte of
  // the value for the step chosen; empty input peeks as NUL and fails in the default case.
  bool value(Json& out) {
    skipSpace();
    switch (peek()) {
      case '{': return object(out);
      case '[': return array(out);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return literal("true", 4, out, Json(true));
      case 'f': return literal("false", 5, out, Json(false));
      case 'n': return literal("null", 4, out, Json(nullptr));
      case '-':
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return number(out);
      default: return false;
    }
  }

  // Doesn't look at what follows the word: for "truex" it succeeds, and the caller then fails on
  // the "x".
  bool literal(const char* word, std::size_t length, Json& out, Json value) {
    if (static_cast<std::size_t>(end_ - p_) < length || std::string_view(reinterpret_cast<const char*>(p_), length) != word)
      return false;
    p_ += length;
    out = std::move(value);
    return true;
  }

  bool object(Json& out) {
    // With a limit of 1, [1] is read and [[1]] is refused. The limit also bounds the recursion,
    // and so the stack used by nested input. Failing paths leave the counter raised, which is
    // harmless as the whole parse ends there.
    if (++depth_ > maxDepth_) return false;
    ++p_;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    skipSpace();
    if (peek() == '}') {
      ++p_;
      --depth_;
      return true;
    }
    std::string name;
    while (true) {
      skipSpace();
      if (peek() != '"') return false;
      // The string step appends, and the name may have been moved from in the previous round, so
      // it has to be emptied first.
      name.clear();
      if (!string(name)) return false;
      skipSpace();
      if (peek() != ':') return false;
      ++p_;
      // Catalogs are written in name order: the end is the usual place. A
      // name given again keeps its place and takes the later value.
      const auto it = members.try_emplace(members.end(), std::move(name));
      // Parses straight into the map's slot, which saves a move. For {"a":1,"a":2} the second
      // round finds the slot of the first and overwrites 1 with 2.
      if (!value(it->second)) return false;
      skipSpace();
      const unsigned char c = peek();
      ++p_;
      if (c == '}') break;
      // After a comma the loop demands another quoted name, which is how a trailing comma such as
      // {"a":1,} is refused.
      if (c != ',') return false;
    }
    --depth_;
    return true;
  }

  bool array(Json& out) {
    if (++depth_ > maxDepth_) return false;
    ++p_;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    skipSpace();
    if (peek() == ']') {
      ++p_;
      --depth_;
      return true;
    }
    while (true) {
      // The reference to the new element stays valid while it is filled, since nested values write
      // only inside that element and this list grows again only afterwards. A trailing comma fails
      // here, because "]" starts no value.
      if (!value(items.emplace_back())) return false;
      skipSpace();
      const unsigned char c = peek();
      ++p_;
      if (c == ']') break;
      if (c != ',') return false;
    }
    --depth_;
    return true;
  }

  // At the opening quote; appends the decoded text to `out`.
  bool string(std::string& out) {
    ++p_;
    // Start of the bytes not yet copied. Plain bytes and checked UTF-8 sequences only move the
    // cursor; the run is appended in one go at an escape or at the closing quote.
    const unsigned char* run = p_;
    while (true) {
      if (p_ >= end_) return false;
      switch (kClasses[*p_]) {
        case plain: ++p_; continue;
        case quote:
          out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
          ++p_;
          return true;
        case backslash:
          out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
          if (!escape(out)) return false;
          // The next run starts behind the escape, whose decoded form is already in the output.
          run = p_;
          continue;
        case lead2:
          if (end_ - p_ < 2 || !continuation(p_[1])) return false;
          p_ += 2;
          continue;
        case lead3: {
          if (end_ - p_ < 3 || !continuation(p_[1]) || !continuation(p_[2])) return false;
          // No overlong forms and no surrogates.
          if ((*p_ == 0xE0 && p_[1] < 0xA0) || (*p_ == 0xED && p_[1] > 0x9F)) return false;
          p_ += 3;
          continue;
        }
        case lead4: {
          if (end_ - p_ < 4 || !continuation(p_[1]) || !continuation(p_[2]) || !continuation(p_[3])) return false;
          // Nothing overlong and nothing past U+10FFFF.
          if ((*p_ == 0xF0 && p_[1] < 0x90) || (*p_ == 0xF4 && p_[1] > 0x8F)) return false;
          p_ += 4;
          continue;
        }
        default: return false;
      }
    }
  }

  // Four hex digits after "\u", or -1.
  long codeUnit() {
    // On failure the cursor stays where it was; -1 can't be mistaken for a unit, as those range
    // from 0 to 0xFFFF.
    if (end_ - p_ < 4) return -1;
    long unit = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hexValue(p_[k]);
      if (h < 0) return -1;
      unit = unit * 16 + h;
    }
    p_ += 4;
    return unit;
  }

  // At the backslash.
  bool escape(std::string& out) {
    ++p_;
    if (p_ >= end_) return false;
    const unsigned char e = *p_++;
    switch (e) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    long code = codeUnit();
    // A low surrogate may not come first; it is only valid behind a high one, which is read below.
    if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A high surrogate only as the first of a pair.
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      const long low = codeUnit();
      // Also catches the -1 of malformed hex digits.
      if (low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
  }

  bool digits() {
    const auto* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ > start;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? ; integers that fit stay
  // integers (unsigned unless negative), the rest are doubles.
  bool number(Json& out) {
    const auto* start = p_;
    const bool negative = peek() == '-';
    if (negative) ++p_;
    // Nothing more is consumed after a leading zero, so "01" reads as 0 and the caller then fails
    // on the "1".
    if (peek() == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool integral = true;
    if (peek() == '.') {
      ++p_;
      // The spelling decides the type, not the value: 1.0 and 1e2 become doubles although they are
      // whole.
      integral = false;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++p_;
      integral = false;
      if (peek() == '+' || peek() == '-') ++p_;
      if (!digits()) return false;
    }
    const auto* first = reinterpret_cast<const char*>(start);
    const auto* last = reinterpret_cast<const char*>(p_);
    if (integral) {
      if (negative) {
        std::int64_t v = 0;
        // A result out of range falls through to the double below. Unsigned 18446744073709551615
        // still fits, while 18446744073709551616 becomes a double.
        if (const auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
          out = v;
          return true;
        }
      } else {
        std::uint64_t v = 0;
        if (const auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
          out = v;
          return true;
        }
      }
    }
    // As strtod reads it in the current locale, its decimal point in place of '.'.
    std::string token(first, last);
    if (const char* point = std::localeconv()->decimal_point; point && *point && *point != '.') {
      for (auto& c : token) {
        if (c == '.') c = *point;
      }
    }
    const double v = std::strtod(token.c_str(), nullptr);
    // A number too large for a double, such as 1e400, comes back as infinity and fails the
    // document.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
};

}  // namespace

// The tree owns copies of its strings, so the bytes may be released once this returns.
nlohmann::json readJsonTree(std::string_view bytes, std::size_t maxDepth) { return Reader(bytes, maxDepth).document(); }

}  // namespace tavrine
