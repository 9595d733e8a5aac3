/*
 * Converts between Value trees and property-list bytes, binary or XML. Writing builds a libplist
 * tree with toNode and lets libplist serialise it. Reading chooses by the leading bytes: a binary
 * list is first measured by BinaryShape, then parsed by libplist and copied out by fromNode, while
 * anything else goes to XmlReader, which builds the Value straight from a pugixml document. Both
 * readers share the limits on depth and number of values. Values that cannot be written raise
 * EncodingError, and refused input raises DecodingError of kind dataCorrupted.
 */
#include "platform/plist/PropertyList.h"

#include <plist/plist.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>

namespace platform::plist {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t kEpochOffset = 978307200;

// Freeing a libplist node frees everything below it, so only the root of a tree is held in a Node.
struct NodeDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

void checkText(const std::string& s, const char* what) {
  // libplist takes C strings: a NUL would silently cut the text.
  if (s.find('\0') != std::string::npos) throw EncodingError(std::string(what) + " contains a NUL character");
  if (!isValidUtf8(s)) throw EncodingError(std::string(what) + " is not valid UTF-8");
}

// Builds the libplist tree for a value, recursing into containers. The caller owns the returned
// node, and appending or setting a child hands that child to its parent.
plist_t toNode(const Value& value) {
  switch (value.type()) {
    case Value::Type::boolean: return plist_new_bool(*value.asBool() ? 1 : 0);
    // libplist keeps integers as 64-bit patterns; negative numbers round-trip.
    case Value::Type::integer: return plist_new_uint(static_cast<std::uint64_t>(*value.asInteger()));
    case Value::Type::real: return plist_new_real(*value.asReal());
    case Value::Type::string:
      checkText(*value.asString(), "text");
      return plist_new_string(value.asString()->c_str());
    case Value::Type::data: {
      const auto& d = *value.asData();
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    // Splits the time since 2001 into whole seconds and a fraction that is not negative. Division
    // truncates toward zero, so -1.5 s first gives -1 and -500000, and the correction makes it -2
    // and 500000, which add up to the same time.
    case Value::Type::date: {
      auto us = value.asDate()->time_since_epoch().count() - kEpochOffset * 1'000'000;
      auto sec = us / 1'000'000;
      auto usec = us % 1'000'000;
      if (usec < 0) {
        usec += 1'000'000;
        sec -= 1;
      }
      // libplist takes the seconds as 32 bits. The test follows the correction above because that
      // can lower sec by one.
      if (sec < std::numeric_limits<std::int32_t>::min() || sec > std::numeric_limits<std::int32_t>::max()) {
        throw EncodingError("date outside the property-list range");
      }
      return plist_new_date(static_cast<std::int32_t>(sec), static_cast<std::int32_t>(usec));
    }
    case Value::Type::array: {
      // Held in a Node while it is filled, so a child that throws does not leak the part already
      // built; release() then passes ownership to the caller.
      Node node(plist_new_array());
      for (const auto& item : *value.asArray()) plist_array_append_item(node.get(), toNode(item));
      return node.release();
    }
    case Value::Type::dictionary: {
      Node node(plist_new_dict());
      for (const auto& [key, item] : *value.asDictionary()) {
        checkText(key, "dictionary key");
        plist_dict_set_item(node.get(), key.c_str(), toNode(item));
      }
      return node.release();
    }
  }
  throw EncodingError("unknown value type");
}

// Takes over a C string that libplist allocated: copies it, frees it and gives an empty text for
// null.
std::string takeString(char* s) {
  std::string out = s ? s : "";
  std::free(s);
  return out;
}

DecodingError corrupted(const std::string& why) { return DecodingError(DecodingError::Kind::dataCorrupted, why); }

// A list read from a file becomes a tree of at most this many values, this
// deep, with this much text and data in all; beyond is no list a user wrote.
constexpr int kMaxDepth = 512;
constexpr std::uint64_t kMaxNodes = 1'000'000;
// Counted by BinaryShape over the expanded tree, so a text that two containers refer to counts
// twice.
constexpr std::uint64_t kMaxPayload = 100'000'000;

// One counter for a whole read, passed by reference or kept as a member, so that siblings and
// nested values draw on the same allowance. The millionth value still passes and the next one
// throws.
struct Budget {
  std::uint64_t nodes = 0;
  void take() {
    if (++nodes > kMaxNodes) throw corrupted("property list has too many values");
  }
};

// Copies a libplist tree into a Value and leaves the node with its owner. The root has depth 0, so
// a value at depth 512 is still accepted.
Value fromNode(plist_t node, int depth, Budget& budget) {
  if (depth > kMaxDepth) throw corrupted("property list nested too deeply");
  budget.take();
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      std::uint64_t v = 0;
      plist_get_uint_val(node, &v);
      // Undoes the cast in toNode: the pattern with all 64 bits set comes back as -1.
      return Value(static_cast<std::int64_t>(v));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      return Value(takeString(s));
    }
    case PLIST_DATA: {
      char* d = nullptr;
      std::uint64_t len = 0;
      plist_get_data_val(node, &d, &len);
      // When there is no buffer the length is taken as 0, so the range is empty instead of
      // starting from null.
      Bytes bytes(reinterpret_cast<std::uint8_t*>(d), reinterpret_cast<std::uint8_t*>(d) + (d ? len : 0));
      std::free(d);
      return Value(std::move(bytes));
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // libplist splits a negative time toward zero and keeps the fraction positive.
      std::int64_t us = std::int64_t{sec} * 1'000'000 + (sec < 0 ? -std::int64_t{usec} : std::int64_t{usec});
      return Value(Date(std::chrono::microseconds(us + kEpochOffset * 1'000'000)));
    }
    case PLIST_ARRAY: {
      Array out;
      auto n = plist_array_get_size(node);
      out.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) out.push_back(fromNode(plist_array_get_item(node, i), depth + 1, budget));
      return Value(std::move(out));
    }
    case PLIST_DICT: {
      Dictionary out;
      // Looking each key up in the dictionary would make large ones quadratic.
      std::unordered_set<std::string> seen;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      // Freed on every way out, a value below refused included.
      const std::unique_ptr<void, void (*)(void*)> iterator(it, std::free);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        // A null item marks the end of the iteration, so this is the loop's only normal way out.
        if (!item) {
          std::free(key);
          break;
        }
        // The key moves into a std::string before the recursion, so it is freed even if the value
        // below is refused.
        std::string k = takeString(key);
        // A first sighting is appended without a search; only a repeated key goes through set.
        if (seen.insert(k).second) {
          out.append(std::move(k), fromNode(item, depth + 1, budget));
        } else {
          out.set(std::move(k), fromNode(item, depth + 1, budget));
        }
      }
      return Value(std::move(out));
    }
    // Kinds that Value has no type for, such as UIDs, are refused rather than dropped.
    default:
      throw corrupted("unsupported property-list node");
  }
}

// Walks the object table of a binary list before libplist reads it: libplist
// copies every shared reference into its tree, so a few hundred bytes whose
// objects refer to each other over and over would expand without bound.
class BinaryShape {
 public:
  // Only views the bytes, which must stay alive until check() is done.
  explicit BinaryShape(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  void check() {
    // Room for the 8-byte signature and the 32-byte trailer; the pointer arithmetic below depends
    // on it.
    if (bytes_.size() < 8 + 32) throw corrupted("binary property list too short");
    const auto* trailer = bytes_.data() + bytes_.size() - 32;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    count_ = be(trailer + 8, 8);
    const auto top = be(trailer + 16, 8);
    const auto table = be(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) throw corrupted("bad binary trailer");
    // The order matters. The sizes were checked above, so the division cannot be by zero, and the
    // test on table comes before the subtraction that would wrap. Dividing avoids an overflowing
    // product: with 100 bytes and a table at 60, 8 bytes remain, enough for 4 offsets of 2 bytes.
    // It also bounds the arrays allocated next by the size of the file.
    if (count_ == 0 || top >= count_ || table < 8 || table >= bytes_.size() - 32 ||
        count_ > (bytes_.size() - 32 - table) / offsetSize_) {
      throw corrupted("bad binary trailer");
    }
    table_ = table;
    expanded_.assign(count_, kUnseen);
    payload_.assign(count_, 0);
    depth_.assign(count_, 0);
    // Starts at the top object, so objects that nothing reachable refers to are not looked at.
    visit(top, 0);
  }

 private:
  // Both marks lie outside the real results: a measured object counts at least itself, and the
  // node limit keeps totals far below the largest number.
  static constexpr std::uint64_t kUnseen = 0, kVisiting = ~std::uint64_t{0};

  // Reads n bytes with the most significant first, so 01 02 gives 258. It does no bounds check
  // itself.
  std::uint64_t be(const std::uint8_t* p, std::size_t n) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
  }
  // Compares n with the bytes left instead of adding it to offset, as that sum could wrap for a
  // huge offset taken from the file.
  std::uint64_t at(std::uint64_t offset, std::size_t n) const {
    if (offset > bytes_.size() || n > bytes_.size() - offset) throw corrupted("binary object out of range");
    return be(bytes_.data() + offset, n);
  }

  // Nodes, payload bytes and depth of one object once expanded; each object is
  // measured once, so the walk is linear in the file.
  void visit(std::uint64_t index, int depth) {
    if (depth > kMaxDepth) throw corrupted("property list nested too deeply");
    // An object still marked as being visited is an ancestor on the current path, so meeting it
    // again means a cycle.
    if (expanded_[index] == kVisiting) throw corrupted("property list refers to itself");
    // A shared object keeps its first measurement. Its parent adds the stored totals again for
    // each reference, which is what the expanded tree will hold.
    if (expanded_[index] != kUnseen) return;
    expanded_[index] = kVisiting;
    const auto offset = at(table_ + index * offsetSize_, offsetSize_);
    // The high four bits give the type and the low four a short length, so 0x5A is type 5 with
    // length 10.
    const auto marker = at(offset, 1);
    const auto type = marker >> 4;
    std::uint64_t length = marker & 0x0F;
    std::uint64_t start = offset + 1;
    // A low half of 15 means the real length follows as an integer object. For 0x5F 0x10 0x14, n
    // is 1, the length is 20 and the contents start three bytes after the marker.
    if (length == 0x0F && type >= 0x4 && type != 0x8) {
      const auto size = at(start, 1);
      if ((size >> 4) != 0x1 || (size & 0x0F) > 3) throw corrupted("bad binary length");
      const std::size_t n = std::size_t{1} << (size & 0x0F);
      length = at(start + 1, n);
      start += 1 + n;
    }
    std::uint64_t nodes = 1, payload = 0, deepest = 0;
    // Adds up the objects referred to from start on. The count is first held against the bytes
    // left, by division and with start clamped to the file's end, so a huge count fails before the
    // loop begins.
    const auto children = [&](std::uint64_t refs) {
      if (refs > (bytes_.size() - std::min<std::uint64_t>(start, bytes_.size())) / refSize_) {
        throw corrupted("binary object out of range");
      }
      for (std::uint64_t i = 0; i < refs; ++i) {
        const auto child = at(start + i * refSize_, refSize_);
        if (child >= count_) throw corrupted("binary reference out of range");
        visit(child, depth + 1);
        nodes += expanded_[child];
        payload += payload_[child];
        deepest = std::max<std::uint64_t>(deepest, depth_[child] + 1);
        // Tested after every child, so growth by sharing stops early. If each array holds two
        // references to the next, the totals run 1, 3, 7, 15 and so on, and pass a million at the
        // 19th array above the leaf.
        if (nodes > kMaxNodes) throw corrupted("property list has too many values");
        if (payload > kMaxPayload) throw corrupted("property list holds too much text");
      }
    };
    switch (type) {
      case 0x4: payload = length; break;
      case 0x5: payload = length; text(start, length, 1); break;
      // Length counts 16-bit units here, hence two bytes for each.
      case 0x6: payload = 2 * length; text(start, length, 2); break;
      case 0xA: case 0xC: children(length); break;
      case 0xD:
        // A dictionary stores its key references followed by as many value references, so the
        // length is doubled; this keeps the doubling from wrapping.
        if (length > std::numeric_limits<std::uint64_t>::max() / 2) throw corrupted("binary object out of range");
        children(2 * length);
        break;
      default: break;
    }
    // Needed besides the check on entry because a shared object is not walked again. One measured
    // with depth 500 near the top and then referred to from depth 20 gives 20 + 501 = 521, which
    // is refused.
    if (depth + deepest > static_cast<std::uint64_t>(kMaxDepth)) throw corrupted("property list nested too deeply");
    expanded_[index] = nodes;
    payload_[index] = payload;
    depth_[index] = deepest;
  }

  // libplist asserts on a text with a NUL character in it (and would cut it).
  void text(std::uint64_t start, std::uint64_t length, std::size_t unit) const {
    // Division first, so that the product in the second test is at most the file size and cannot
    // wrap.
    if (length > bytes_.size() / unit || start > bytes_.size() - length * unit) throw corrupted("binary text out of range");
    for (std::uint64_t i = 0; i < length; ++i) {
      bool zero = true;
      // All bytes of a unit have to be zero. In UTF-16 a single zero byte is ordinary, as in 00 41
      // for the letter A.
      for (std::size_t k = 0; k < unit; ++k) zero = zero && bytes_[start + i * unit + k] == 0;
      if (zero) throw corrupted("property list holds a NUL character");
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t offsetSize_ = 0, refSize_ = 0;
  std::uint64_t count_ = 0, table_ = 0;
  // Results of visit, indexed by object number: values, payload bytes and levels below.
  std::vector<std::uint64_t> expanded_, payload_, depth_;
};

// XML lists are read here rather than by libplist, whose reader asserts on
// some malformed input (a NUL inside a text) and recurses without a limit.
class XmlReader {
 public:
  Value read(std::string_view text) {
    // A UTF-8 file holds no NUL; pugixml would take one for the end.
    const bool utf16 = text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                            (text[0] == '\xFE' && text[1] == '\xFF'));
    // UTF-16 text, known by its byte order mark, is full of zero bytes and so is exempt from this
    // test.
    if (!utf16 && text.find('\0') != std::string_view::npos) throw corrupted("property list holds a NUL character");
    pugi::xml_document document;
    // Whitespace-only text is kept so that a string of blanks survives, and the doctype is kept so
    // that the loop below can inspect it.
    const auto parsed = document.load_buffer(text.data(), text.size(),
                                             pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype);
    if (!parsed) throw corrupted(std::string("not a property list: ") + parsed.description());
    pugi::xml_node root;
    for (auto node : document.children()) {
      // Entities declared in the document are not expanded: no file reads, no entity bombs.
      if (node.type() == pugi::node_doctype && std::string_view(node.value()).find('[') != std::string_view::npos) {
        throw corrupted("property list declares entities");
      }
      if (node.type() == pugi::node_element) root = node;
    }
    if (!root || std::string_view(root.name()) != "plist") throw corrupted("no plist element");
    const auto top = firstElement(root);
    if (!top) throw corrupted("empty plist element");
    return value(top, 0);
  }

 private:
  // Skips the whitespace nodes that the parse options keep; with no element the result is a null
  // node, which tests false.
  static pugi::xml_node firstElement(pugi::xml_node parent) {
    for (auto child : parent.children()) {
      if (child.type() == pugi::node_element) return child;
    }
    return {};
  }

  // Joins all pieces, since a CDATA section splits a text into several nodes. Strings use this
  // directly and so keep their blanks.
  static std::string text(pugi::xml_node node) {
    std::string out;
    for (auto child : node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
      if (child.type() == pugi::node_element) throw corrupted("element inside a text");
    }
    if (!isValidUtf8(out)) throw corrupted("text is not valid UTF-8");
    return out;
  }

  // For numbers and dates, where surrounding blanks and line breaks carry no meaning.
  static std::string trimmed(pugi::xml_node node) {
    auto s = text(node);
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
  }

  // Handles the sign and the 0x prefix itself, so "-5" parses 5 and then negates its bit pattern,
  // and "0x1F" gives 31. A bare "0x" is too short to count as hex and fails at the x.
  static std::int64_t integer(const std::string& s) {
    if (s.empty()) throw corrupted("empty integer");
    const bool negative = s[0] == '-';
    const std::size_t digits = (negative || s[0] == '+') ? 1 : 0;
    const bool hex = s.size() > digits + 2 && s[digits] == '0' && (s[digits + 1] == 'x' || s[digits + 1] == 'X');
    errno = 0;
    char* end = nullptr;
    const char* begin = s.c_str() + digits;
    const auto magnitude = std::strtoull(begin, &end, hex ? 16 : 10);
    // strtoull would accept a sign of its own, so a second one, as in "--5", is refused here.
    if (end == begin || *end != '\0' || errno == ERANGE || *begin == '-' || *begin == '+') throw corrupted("bad integer");
    // Kept as a 64-bit pattern, as the binary format does.
    return static_cast<std::int64_t>(negative ? ~magnitude + 1 : magnitude);
  }

  static double real(const std::string& s) {
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // An empty text needs its own test: strtod then stops at the terminator, just as it does after
    // a complete number.
    if (s.empty() || *end != '\0') throw corrupted("bad real");
    return d;
  }

  static Date date(const std::string& s) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    // The %n stores how many characters were consumed and is not counted in the result, so six
    // means that all the numbers were read.
    if (std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d%n", &y, &mo, &d, &h, &mi, &sec, &used) != 6) {
      throw corrupted("bad date");
    }
    std::int64_t us = 0;
    std::size_t i = static_cast<std::size_t>(used);
    if (i < s.size() && s[i] == '.') {
      std::int64_t scale = 100'000;
      // The first digit is worth 100000 microseconds, so ".25" adds 200000 and 50000. After six
      // digits scale is 0 and further ones add nothing.
      for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) us += (s[i] - '0') * scale;
    }
    // Exactly one character may remain, and it must be the Z.
    if (i + 1 != s.size() || s[i] != 'Z') throw corrupted("bad date");
    const std::chrono::year_month_day day{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    // ok() refuses days such as 30 February. Second 60 is let through for leap seconds and runs
    // over into the next minute.
    if (!day.ok() || h > 23 || mi > 59 || sec > 60 || h < 0 || mi < 0 || sec < 0) throw corrupted("bad date");
    return Date(std::chrono::sys_days(day)) + std::chrono::hours(h) + std::chrono::minutes(mi) +
           std::chrono::seconds(sec) + std::chrono::microseconds(us);
  }

  // Decodes base64 by gathering 6 bits per character and writing 3 bytes for every 4 characters.
  // Blanks and padding are skipped, so the leftover count alone decides the ending: "TWE=" leaves
  // three characters, 18 bits, which give the two bytes 77 and 97.
  static Bytes data(const std::string& s) {
    Bytes out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : s) {
      int v;
      if (c >= 'A' && c <= 'Z') v = c - 'A';
      else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
      else if (c >= '0' && c <= '9') v = c - '0' + 52;
      else if (c == '+') v = 62;
      else if (c == '/') v = 63;
      else if (c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      else throw corrupted("bad data");
      bits = (bits << 6) | static_cast<std::uint32_t>(v);
      if (++count == 4) {
        out.push_back(static_cast<std::uint8_t>(bits >> 16));
        out.push_back(static_cast<std::uint8_t>(bits >> 8));
        out.push_back(static_cast<std::uint8_t>(bits));
        bits = 0;
        count = 0;
      }
    }
    // A single leftover character holds 6 bits, too few for a byte.
    if (count == 1) throw corrupted("bad data");
    if (count == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3) {
      out.push_back(static_cast<std::uint8_t>(bits >> 10));
      out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
  }

  // Turns one element into a Value. Depth and budget are checked on entry, before any child is
  // visited, which also bounds this function's own recursion.
  Value value(pugi::xml_node node, int depth) {
    if (depth > kMaxDepth) throw corrupted("property list nested too deeply");
    budget_.take();
    const std::string_view name = node.name();
    if (name == "string") return Value(text(node));
    if (name == "integer") return Value(integer(trimmed(node)));
    if (name == "real") return Value(real(trimmed(node)));
    if (name == "true" || name == "false") return Value(name == "true");
    if (name == "date") return Value(date(trimmed(node)));
    if (name == "data") return Value(data(text(node)));
    if (name == "array") {
      Array out;
      for (auto child : node.children()) {
        if (child.type() == pugi::node_element) out.push_back(value(child, depth + 1));
      }
      return Value(std::move(out));
    }
    if (name == "dict") {
      Dictionary out;
      std::unordered_set<std::string> seen;
      // Holds a key that is waiting for its value. Children must alternate between the two, and a
      // key still held after the loop is an error.
      std::optional<std::string> key;
      for (auto child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (!key) {
          if (std::string_view(child.name()) != "key") throw corrupted("dictionary value without a key");
          key = text(child);
          continue;
        }
        auto item = value(child, depth + 1);
        if (seen.insert(*key).second) {
          out.append(std::move(*key), std::move(item));
        } else {
          out.set(std::move(*key), std::move(item));
        }
        key.reset();
      }
      if (key) throw corrupted("dictionary key without a value");
      return Value(std::move(out));
    }
    throw corrupted("unsupported property-list element <" + std::string(name) + ">");
  }

  // Belongs to one reader, and each read() creates a new one, so the count starts at zero for
  // every document.
  Budget budget_;
};

}  // namespace

Bytes write(const Value& value, Format format) {
  Node node(toNode(value));
  char* out = nullptr;
  std::uint32_t len = 0;
  if (format == Format::binary) {
    plist_to_bin(node.get(), &out, &len);
  } else {
    plist_to_xml(node.get(), &out, &len);
  }
  // The result is judged by the buffer: out starts as null and stays so when libplist wrote
  // nothing.
  if (!out) throw EncodingError("property list could not be written");
  Bytes bytes(reinterpret_cast<std::uint8_t*>(out), reinterpret_cast<std::uint8_t*>(out) + len);
  std::free(out);
  return bytes;
}

std::string writeXml(const Value& value) {
  auto bytes = write(value, Format::xml);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The length is tested first because memcmp would read 8 bytes regardless.
bool isBinary(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0;
}

Value read(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) throw corrupted("empty property list");
  // plist_from_bin takes a 32-bit length, so a larger size would be cut by the cast below.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw corrupted("property list too large");
  if (!isBinary(bytes)) return XmlReader().read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Has to run before plist_from_bin, which would already expand shared references while parsing.
  BinaryShape(bytes).check();
  plist_t raw = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &raw);
  if (!raw) throw corrupted("not a property list");
  Node node(raw);
  // The tree is counted again while it is copied, as fromNode applies the limits on its own.
  Budget budget;
  return fromNode(node.get(), 0, budget);
}

// Views the same bytes under another type, without copying them.
Value read(std::string_view bytes) {
  return read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace platform::plist
