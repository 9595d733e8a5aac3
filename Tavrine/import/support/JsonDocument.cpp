#include "Tavrine/import/support/JsonDocument.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Tavrine/import/support/TextDecoding.h"

namespace tavrine {
namespace {

// What a byte inside a string literal is: plain ASCII that is kept as it is,
// the closing quote, an escape, a byte no string may hold raw, or the lead
// byte of a UTF-8 sequence of 2, 3 or 4 bytes.
enum ByteClass : std::uint8_t { plain, quote, backslash, refused, lead2, lead3, lead4 };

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

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// A number that is no integer of 64 bits, as strtod reads it in the current
// locale (its decimal point in place of '.'), as the library reads it.
double floatingOf(std::string_view written) {
  std::string token(written);
  if (const char* point = std::localeconv()->decimal_point; point && *point && *point != '.') {
    for (auto& c : token) {
      if (c == '.') c = *point;
    }
  }
  return std::strtod(token.c_str(), nullptr);
}

}  // namespace

class JsonDocumentReader {
 public:
  JsonDocumentReader(JsonDocument& doc, std::string_view bytes, std::size_t maxDepth)
      : doc_(doc),
        p_(reinterpret_cast<const unsigned char*>(bytes.data())),
        end_(p_ + bytes.size()),
        maxDepth_(maxDepth) {}

  bool document() {
    if (end_ - p_ >= 1 && *p_ == 0xEF) {
      if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return false;
      p_ += 3;
    }
    if (!value({})) return false;
    skipSpace();
    doc_.end_ = reinterpret_cast<const char*>(p_);
    // A NUL byte ends the input as its end does.
    return peek() == 0;
  }

 private:
  using Kind = JsonDocument::Kind;

  unsigned char peek() const { return p_ < end_ ? *p_ : 0; }

  // An indented file's runs of spaces are stepped over eight at a time.
  void skipSpace() {
    while (p_ < end_) {
      const unsigned char c = *p_;
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++p_;
      if (end_ - p_ < 8) continue;
      std::uint64_t w = word(p_);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      // The spaces before the first other byte of the word.
      const std::uint64_t others = w ^ kSpaces;
      p_ += others ? std::countr_zero(others) / 8 : 8;
    }
  }

  // A new node at the end; its `end` is set once its descendants are read.
  std::uint32_t add(Kind kind, std::string_view name) {
    const auto index = static_cast<std::uint32_t>(doc_.nodes_.size());
    auto& node = doc_.nodes_.emplace_back();
    node.kind = kind;
    node.name = name;
    return index;
  }

  bool value(std::string_view name) {
    if (doc_.nodes_.size() >= JsonDocument::kFileOrder - 1) return false;
    skipSpace();
    switch (peek()) {
      case '{': return object(name);
      case '[': return array(name);
      case '"': {
        std::string_view text;
        if (!string(text)) return false;
        const auto index = add(Kind::string, name);
        doc_.nodes_[index].text = text;
        doc_.nodes_[index].end = index + 1;
        return true;
      }
      case 't': return literal("true", Kind::boolean, true, name);
      case 'f': return literal("false", Kind::boolean, false, name);
      case 'n': return literal("null", Kind::null, false, name);
      case '-':
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return number(name);
      default: return false;
    }
  }

  bool literal(std::string_view word, Kind kind, bool flag, std::string_view name) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(reinterpret_cast<const char*>(p_), word.size()) != word)
      return false;
    p_ += word.size();
    const auto index = add(kind, name);
    doc_.nodes_[index].flag = flag;
    doc_.nodes_[index].end = index + 1;
    return true;
  }

  bool object(std::string_view name) {
    if (++depth_ > maxDepth_) return false;
    ++p_;
    const auto index = add(Kind::object, name);
    std::uint32_t members = 0;
    skipSpace();
    if (peek() == '}') {
      ++p_;
    } else {
      while (true) {
        skipSpace();
        if (peek() != '"') return false;
        std::string_view memberName;
        if (!string(memberName)) return false;
        skipSpace();
        if (peek() != ':') return false;
        ++p_;
        if (!value(memberName)) return false;
        ++members;
        skipSpace();
        const unsigned char c = peek();
        ++p_;
        if (c == '}') break;
        if (c != ',') return false;
      }
    }
    doc_.nodes_[index].end = static_cast<std::uint32_t>(doc_.nodes_.size());
    order(index, members);
    --depth_;
    return true;
  }

  // Members written in name order, each name once, are read in place; any
  // other object gets its members' nodes in name order, a repeated name's last.
  void order(std::uint32_t index, std::uint32_t members) {
    auto& nodes = doc_.nodes_;
    if (members < 2) {
      nodes[index].count = members;
      return;
    }
    bool sorted = true;
    for (std::uint32_t k = 1, previous = index + 1, child = nodes[previous].end; k < members;
         ++k, previous = child, child = nodes[child].end) {
      if (!nameBefore(nodes[previous].name, nodes[child].name)) {
        sorted = false;
        break;
      }
    }
    if (sorted) {
      nodes[index].count = members;
      return;
    }
    // Kept between objects: a catalog has one unsorted object per entry.
    auto& children = children_;
    children.clear();
    for (std::uint32_t k = 0, child = index + 1; k < members; ++k, child = nodes[child].end) children.push_back(child);
    const auto byName = [&](std::uint32_t a, std::uint32_t b) { return nameBefore(nodes[a].name, nodes[b].name); };
    if (members <= kInsertionSortMembers) {
      // Stable, and without the buffer stable_sort asks the heap for.
      for (std::size_t k = 1; k < children.size(); ++k) {
        const auto moving = children[k];
        std::size_t at = k;
        for (; at > 0 && byName(moving, children[at - 1]); --at) children[at] = children[at - 1];
        children[at] = moving;
      }
    } else {
      std::stable_sort(children.begin(), children.end(), byName);
    }
    nodes[index].order = static_cast<std::uint32_t>(doc_.orders_.size());
    std::uint32_t count = 0;
    for (std::size_t k = 0; k < children.size(); ++k) {
      if (k + 1 < children.size() && nodes[children[k]].name == nodes[children[k + 1]].name) continue;
      doc_.orders_.push_back(children[k]);
      ++count;
    }
    nodes[index].count = count;
  }

  bool array(std::string_view name) {
    if (++depth_ > maxDepth_) return false;
    ++p_;
    const auto index = add(Kind::array, name);
    std::uint32_t elements = 0;
    skipSpace();
    if (peek() == ']') {
      ++p_;
    } else {
      while (true) {
        if (!value({})) return false;
        ++elements;
        skipSpace();
        const unsigned char c = peek();
        ++p_;
        if (c == ']') break;
        if (c != ',') return false;
      }
    }
    doc_.nodes_[index].end = static_cast<std::uint32_t>(doc_.nodes_.size());
    doc_.nodes_[index].count = elements;
    --depth_;
    return true;
  }

  // At the opening quote. A text without escapes stays in the bytes; one
  // with escapes is decoded into the document.
  bool string(std::string_view& out) {
    ++p_;
    const unsigned char* const start = p_;
    std::string* decoded = nullptr;
    const unsigned char* run = p_;
    while (true) {
      skipPlain();
      if (p_ >= end_) return false;
      switch (kClasses[*p_]) {
        case plain:
          ++p_;
          skipPlain();
          continue;
        case quote:
          if (decoded) {
            decoded->append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
            out = *decoded;
          } else {
            out = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
          }
          ++p_;
          return true;
        case backslash:
          if (!decoded) decoded = &doc_.decoded_.emplace_back();
          decoded->append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
          if (!escape(*decoded)) return false;
          run = p_;
          continue;
        case lead2:
          if (end_ - p_ < 2 || !continuation(p_[1])) return false;
          p_ += 2;
          continue;
        case lead3:
          if (end_ - p_ < 3 || !continuation(p_[1]) || !continuation(p_[2])) return false;
          // No overlong forms and no surrogates.
          if ((*p_ == 0xE0 && p_[1] < 0xA0) || (*p_ == 0xED && p_[1] > 0x9F)) return false;
          p_ += 3;
          continue;
        case lead4:
          if (end_ - p_ < 4 || !continuation(p_[1]) || !continuation(p_[2]) || !continuation(p_[3])) return false;
          // Nothing overlong and nothing past U+10FFFF.
          if ((*p_ == 0xF0 && p_[1] < 0x90) || (*p_ == 0xF4 && p_[1] > 0x8F)) return false;
          p_ += 4;
          continue;
        default: return false;
      }
    }
  }

  // Four hex digits after "\u", or -1.
  long codeUnit() {
    if (end_ - p_ < 4) return -1;
    long unit = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hexDigit(static_cast<char>(p_[k]));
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
    if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A high surrogate only as the first of a pair.
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      const long low = codeUnit();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, static_cast<char32_t>(code));
    return true;
  }

  bool digits() {
    const auto* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ > start;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? ; integers that fit stay
  // integers (unsigned unless negative), the rest are doubles, which must be finite.
  bool number(std::string_view name) {
    const auto* start = p_;
    const bool negative = peek() == '-';
    if (negative) ++p_;
    if (peek() == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool integral = true;
    if (peek() == '.') {
      ++p_;
      integral = false;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++p_;
      integral = false;
      if (peek() == '+' || peek() == '-') ++p_;
      if (!digits()) return false;
    }
    const std::string_view written(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
    Kind kind = Kind::floating;
    if (integral) {
      const auto* last = written.data() + written.size();
      if (negative) {
        std::int64_t v = 0;
        if (const auto r = std::from_chars(written.data(), last, v); r.ec == std::errc() && r.ptr == last) kind = Kind::integer;
      } else {
        std::uint64_t v = 0;
        if (const auto r = std::from_chars(written.data(), last, v); r.ec == std::errc() && r.ptr == last)
          kind = Kind::unsignedInteger;
      }
    }
    if (kind == Kind::floating && !std::isfinite(floatingOf(written))) return false;
    const auto index = add(kind, name);
    doc_.nodes_[index].text = written;
    doc_.nodes_[index].end = index + 1;
    return true;
  }

  static constexpr std::uint32_t kInsertionSortMembers = 16;

  // Byte order, as std::string_view's; names mostly differ in their first byte.
  static bool nameBefore(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0])
      return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
  }
  static constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;

  static std::uint64_t word(const unsigned char* at) {
    std::uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
  }
  // Steps to the first byte of a text that is not plain ASCII (a quote, a
  // backslash, a control byte, a byte of a multi-byte character), many bytes
  // at a time; the last few are left to the byte-wise loop.
  void skipPlain() {
#if defined(__SSE2__)
    // Sixteen at a time: a signed compare takes the bytes from 0x80 up as below 0x20.
    const __m128i below = _mm_set1_epi8(0x20), quotes = _mm_set1_epi8('"'), backslashes = _mm_set1_epi8('\\');
    while (end_ - p_ >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      const __m128i marked = _mm_or_si128(_mm_cmplt_epi8(v, below),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, quotes), _mm_cmpeq_epi8(v, backslashes)));
      if (const int mask = _mm_movemask_epi8(marked)) {
        p_ += std::countr_zero(static_cast<unsigned>(mask));
        return;
      }
      p_ += 16;
    }
#endif
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    while (end_ - p_ >= 8) {
      std::uint64_t w = word(p_);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      // Each test is exact for the lowest byte it marks: a borrow only runs upwards from a marked one.
      const std::uint64_t marks =
          ((w - 0x20 * ones) & ~w & highs) | hasZero(w ^ ('"' * ones)) | hasZero(w ^ ('\\' * ones)) | (w & highs);
      if (marks) {
        p_ += std::countr_zero(marks) / 8;
        return;
      }
      p_ += 8;
    }
  }

  JsonDocument& doc_;
  std::vector<std::uint32_t> children_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
};

std::optional<JsonDocument> JsonDocument::read(std::string_view bytes, std::size_t maxDepth) {
  JsonDocument doc;
  doc.begin_ = bytes.data();
  // A catalog takes about a node for every 16 bytes.
  doc.nodes_.reserve(bytes.size() / 16 + 1);
  if (!JsonDocumentReader(doc, bytes, maxDepth).document()) return std::nullopt;
  return doc;
}

std::string_view JsonNode::name() const { return doc_ ? doc_->nodes_[index_].name : std::string_view(); }

JsonNode JsonNode::member(std::string_view wanted) const {
  if (!isObject()) return {};
  // Each name is there once: the first that matches is the member. A catalog's
  // names mostly differ in their first byte ("state", "value"), and often not in size.
  const auto& nodes = doc_->nodes_;
  const auto& node = nodes[index_];
  const auto matches = [&](std::uint32_t child) {
    const auto name = nodes[child].name;
    return name.size() == wanted.size() && (wanted.empty() || (name[0] == wanted[0] && name == wanted));
  };
  if (node.order == JsonDocument::kFileOrder) {
    for (std::uint32_t k = 0, child = index_ + 1; k < node.count; ++k, child = nodes[child].end)
      if (matches(child)) return JsonNode(doc_, child);
  } else {
    for (std::uint32_t k = 0; k < node.count; ++k) {
      const auto child = doc_->orders_[node.order + k];
      if (matches(child)) return JsonNode(doc_, child);
    }
  }
  return {};
}

JsonNode JsonNode::firstMember() const {
  JsonNode first;
  if (!isObject() || empty()) return first;
  const auto& node = doc_->nodes_[index_];
  return JsonNode(doc_, node.order == JsonDocument::kFileOrder ? index_ + 1 : doc_->orders_[node.order]);
}

nlohmann::json JsonNode::toJson() const {
  using Json = nlohmann::json;
  using Kind = JsonDocument::Kind;
  if (!doc_) return Json(Json::value_t::discarded);
  const auto& node = doc_->nodes_[index_];
  switch (node.kind) {
    case Kind::null: return Json(nullptr);
    case Kind::boolean: return Json(node.flag);
    case Kind::integer: {
      std::int64_t v = 0;
      std::from_chars(node.text.data(), node.text.data() + node.text.size(), v);
      return Json(v);
    }
    case Kind::unsignedInteger: {
      std::uint64_t v = 0;
      std::from_chars(node.text.data(), node.text.data() + node.text.size(), v);
      return Json(v);
    }
    case Kind::floating: return Json(floatingOf(node.text));
    case Kind::string: return Json(std::string(node.text));
    case Kind::array: {
      Json out = Json::array();
      auto& items = out.get_ref<Json::array_t&>();
      items.reserve(node.count);
      for (std::uint32_t k = 0, child = index_ + 1; k < node.count; ++k, child = doc_->nodes_[child].end)
        items.push_back(JsonNode(doc_, child).toJson());
      return out;
    }
    case Kind::object: {
      Json out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      forEachMember([&](std::string_view name, const JsonNode& member) {
        members.emplace_hint(members.end(), std::string(name), member.toJson());
      });
      return out;
    }
  }
  return Json(Json::value_t::discarded);
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void JsonDocument::appendString(std::string& out, std::string_view text) const {
  // A text in the bytes had no escapes: no quote, backslash or control byte.
  const std::less<const char*> before;
  if (!text.empty() && !before(text.data(), begin_) && before(text.data(), end_)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  appendJsonString(out, text);
}

void JsonNode::dumpMember(std::string& out) const {
  if (!doc_) return;
  doc_->appendString(out, name());
  out += ':';
  dump(out);
}

void JsonNode::dump(std::string& out) const {
  using Kind = JsonDocument::Kind;
  if (!doc_) {
    out += toJson().dump();
    return;
  }
  const auto& node = doc_->nodes_[index_];
  char digits[24];
  switch (node.kind) {
    case Kind::null: out += "null"; return;
    case Kind::boolean: out += node.flag ? "true" : "false"; return;
    case Kind::integer: {
      // As the library keeps it: "-0" is 0.
      std::int64_t v = 0;
      std::from_chars(node.text.data(), node.text.data() + node.text.size(), v);
      out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
      return;
    }
    case Kind::unsignedInteger: {
      std::uint64_t v = 0;
      std::from_chars(node.text.data(), node.text.data() + node.text.size(), v);
      out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
      return;
    }
    // The library's own shortest form of a double.
    case Kind::floating: out += toJson().dump(); return;
    case Kind::string: doc_->appendString(out, node.text); return;
    case Kind::array: {
      out += '[';
      for (std::uint32_t k = 0, child = index_ + 1; k < node.count; ++k, child = doc_->nodes_[child].end) {
        if (k) out += ',';
        JsonNode(doc_, child).dump(out);
      }
      out += ']';
      return;
    }
    case Kind::object: {
      out += '{';
      bool first = true;
      forEachMember([&](std::string_view, const JsonNode& member) {
        if (!first) out += ',';
        first = false;
        member.dumpMember(out);
      });
      out += '}';
      return;
    }
  }
}

}  // namespace tavrine
