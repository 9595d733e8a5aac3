/*
 * Reads a strings file by recursive descent over one view of the text, with a single offset that
 * each step moves past what it has taken. The top loop reads key, optional value and semicolon,
 * skipping white space and comments between them; nested arrays and dictionaries call back into
 * the value reader. The first syntax error ends the whole parse with no result. Once the text is
 * used up, repeated keys are folded together.
 */
#include "Tavrine/import/formats/StringsFileParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "Tavrine/import/support/TextDecoding.h"

namespace tavrine {
namespace {


// Slashes count, so the unquoted token a//b is read whole: comments are looked for only between
// tokens. Bytes from 0x80 up let UTF-8 letters through.
bool isUnquotedChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '+' || c == '/' || c == ':' || c == '.' || c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

// A name given twice keeps its first place and takes its last value: one
// open-addressed table of entry numbers, hashed over the names where they
// lie, instead of a map holding a copy of every name.
void keepFirstPlaces(std::vector<StringsFileEntry>& entries) {
  if (entries.size() < 2) return;
  // A power of two lets a mask stand in for the modulo, and a table at most half full always has
  // an empty slot to end the probing. Three entries give 8 slots.
  std::size_t capacity = 1;
  while (capacity < entries.size() * 2) capacity <<= 1;
  constexpr auto kEmpty = SIZE_MAX;
  std::vector<std::size_t> slots(capacity, kEmpty);
  std::vector<bool> repeated;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto slot = std::hash<std::string_view>{}(entries[i].key) & (capacity - 1);
    while (slots[slot] != kEmpty && entries[slots[slot]].key != entries[i].key) slot = (slot + 1) & (capacity - 1);
    if (slots[slot] == kEmpty) {
      slots[slot] = i;
      continue;
    }
    // For the keys a, b, a the third entry hands its value and kind to the first and is marked.
    // Keys stay where they are until the loop ends, because the table compares them in place.
    entries[slots[slot]].value = std::move(entries[i].value);
    entries[slots[slot]].kind = entries[i].kind;
    if (repeated.empty()) repeated.resize(entries.size());
    repeated[i] = true;
  }
  if (repeated.empty()) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!repeated[i]) {
      if (kept != i) entries[kept] = std::move(entries[i]);
      ++kept;
    }
  }
  entries.resize(kept);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : t_(text) {}

  std::optional<std::vector<StringsFileEntry>> entries() {
    std::vector<StringsFileEntry> out;
    // Each entry ends with a semicolon: room for them at once instead of by
    // doubling, within a bound a file of bare semicolons cannot blow up.
    out.reserve(std::min(static_cast<std::size_t>(std::count(t_.begin(), t_.end(), ';')), t_.size() / 16 + 1));
    while (true) {
      if (!skipSpace()) return std::nullopt;
      if (atEnd()) break;
      StringsFileEntry& entry = out.emplace_back();
      if (!string(entry.key)) return std::nullopt;
      if (!skipSpace()) return std::nullopt;
      if (peek() == '=') {
        ++i_;
        if (!skipSpace()) return std::nullopt;
        if (!value(entry.value, &entry.kind)) return std::nullopt;
        if (!skipSpace()) return std::nullopt;
      } else {
        // A key alone stands for its own text.
        entry.value = entry.key;
      }
      // The last entry needs its semicolon too: at the end of the text peek() gives a zero
      // character, which fails here.
      if (peek() != ';') return std::nullopt;
      ++i_;
    }
    keepFirstPlaces(out);
    return out;
  }

 private:
  bool atEnd() const { return i_ >= t_.size(); }
  char peek() const { return atEnd() ? '\0' : t_[i_]; }

  // False on an unterminated block comment.
  bool skipSpace() {
    while (!atEnd()) {
      const char c = t_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '*') {
        const auto close = t_.find("*/", i_ + 2);
        if (close == std::string_view::npos) return false;
        i_ = close + 2;
      } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '/') {
        const auto nl = t_.find('\n', i_);
        // A line comment may end with the text, unlike a block comment.
        i_ = nl == std::string_view::npos ? t_.size() : nl + 1;
      } else {
        break;
      }
    }
    return true;
  }

  // A quoted or unquoted string into `out`.
  bool string(std::string& out) {
    if (peek() == '"' || peek() == '\'') return quoted(t_[i_++], out);
    const auto start = i_;
    while (!atEnd() && isUnquotedChar(t_[i_])) ++i_;
    // An unquoted token needs at least one character; the empty string has to be quoted.
    if (i_ == start) return false;
    out.assign(t_.data() + start, i_ - start);
    return true;
  }

  // Appends to `out` without clearing it, so callers hand over an empty string. `i_` stands just
  // past the opening quote and ends just past the closing one.
  bool quoted(char quote, std::string& out) {
    const char* const data = t_.data();
    const char* close = nullptr;
    while (true) {
      // The text up to the next quote or escape goes in at once. The quote is
      // looked for again only once an escape has taken it.
      if (!close || close < data + i_) close = static_cast<const char*>(std::memchr(data + i_, quote, t_.size() - i_));
      if (!close) return false;
      // Searched only up to the quote. In a\"b" the escape comes first and takes the quote behind
      // it, so `i_` passes `close` and the next round looks for a new one.
      const auto* escape = static_cast<const char*>(std::memchr(data + i_, '\\', static_cast<std::size_t>(close - (data + i_))));
      const char* stop = escape ? escape : close;
      out.append(data + i_, static_cast<std::size_t>(stop - (data + i_)));
      i_ = static_cast<std::size_t>(stop - data) + 1;
      if (!escape) return true;
      if (atEnd()) return false;
      const char e = t_[i_++];
      switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'U':
        case 'u': {
          char32_t code = 0;
          int digits = 0;
          while (digits < 4 && !atEnd() && hexDigit(t_[i_]) >= 0) {
            code = code * 16 + static_cast<char32_t>(hexDigit(t_[i_++]));
            ++digits;
          }
          // Fewer than four digits are enough, but with none the letter stands for itself.
          if (digits == 0) {
            out += e;
            break;
          }
          // A surrogate pair written as two escapes.
          if (code >= 0xD800 && code < 0xDC00 && i_ + 5 < t_.size() + 0 && t_[i_] == '\\' &&
              (t_[i_ + 1] == 'U' || t_[i_ + 1] == 'u')) {
            char32_t low = 0;
            bool ok = true;
            for (int k = 0; k < 4; ++k) {
              const int h = i_ + 2 + k < t_.size() ? hexDigit(t_[i_ + 2 + k]) : -1;
              if (h < 0) ok = false;
              low = low * 16 + static_cast<char32_t>(h < 0 ? 0 : h);
            }
            if (ok && low >= 0xDC00 && low < 0xE000) {
              i_ += 6;
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
          }
          // A half without its partner is no character and becomes the replacement character.
          if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
          appendUtf8(out, code);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            unsigned code = static_cast<unsigned>(e - '0');
            // Up to three octal digits in all: \101 is 65, the letter A.
            for (int k = 0; k < 2 && !atEnd() && t_[i_] >= '0' && t_[i_] <= '7'; ++k) code = code * 8 + (t_[i_++] - '0');
            appendUtf8(out, code & 0xFF);
          } else {
            out += e;  // \" \\ \' and any other character stand for themselves
          }
      }
    }
  }

  // A string value sets the text; arrays, dictionaries and data leave none.
  bool value(std::optional<std::string>& out, StringsFileEntry::Kind* kind = nullptr) {
    using Kind = StringsFileEntry::Kind;
    const char c = peek();
    if (kind) *kind = c == '(' ? Kind::list : c == '{' ? Kind::dictionary : c == '<' ? Kind::data : Kind::text;
    if (c == '(') {
      ++i_;
      out.reset();
      return list(')', false);
    }
    if (c == '{') {
      ++i_;
      out.reset();
      return list('}', true);
    }
    if (c == '<') {
      const auto close = t_.find('>', i_);
      if (close == std::string_view::npos) return false;
      for (auto k = i_ + 1; k < close; ++k) {
        const char d = t_[k];
        if (hexDigit(d) < 0 && d != ' ' && d != '\t' && d != '\n' && d != '\r') return false;
      }
      i_ = close + 1;
      out.reset();
      return true;
    }
    // quoted() appends, so the string has to exist and be empty first.
    out.emplace();
    return string(*out);
  }

  bool list(char close, bool dictionary) {
    ++depth_;
    // Each level of nesting uses the call stack, so the depth is bounded. A failure need not lower
    // the count, since the whole parse ends with it.
    if (depth_ > 512) return false;
    while (true) {
      if (!skipSpace()) return false;
      if (peek() == close) {
        ++i_;
        --depth_;
        return true;
      }
      std::optional<std::string> ignored;
      if (dictionary) {
        scratch_.clear();
        if (!string(scratch_) || !skipSpace() || peek() != '=') return false;
        ++i_;
        if (!skipSpace() || !value(ignored) || !skipSpace() || peek() != ';') return false;
        ++i_;
      } else {
        if (!value(ignored) || !skipSpace()) return false;
        // A comma may also come right before the closing bracket, as the next round checks for
        // that first; (a b) without one is refused.
        if (peek() == ',') {
          ++i_;
        } else if (peek() != close) {
          return false;
        }
      }
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
  int depth_ = 0;
  std::string scratch_;  // the names inside dictionaries, which are skipped
};

}  // namespace

std::optional<std::vector<StringsFileEntry>> parseStringsFile(std::string_view text) { return Parser(text).entries(); }

}  // namespace tavrine
