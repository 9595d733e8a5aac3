/*
 * Keeps dictionary entries in a flat vector, which preserves insertion order and makes each lookup
 * a linear scan. Both find overloads, set and equality share that scan, and it stops at the first
 * match. append skips it, so its caller must guarantee a new key. Separate helpers name the value
 * types and check UTF-8 byte sequences.
 */
#include "platform/plist/Value.h"

#include <algorithm>

namespace platform::plist {

// Going through set means a repeated key keeps its first position and takes the last value: a=1,
// b=2, a=3 becomes a=3, b=2.
Dictionary::Dictionary(std::initializer_list<Entry> entries) {
  for (const auto& e : entries) set(e.first, e.second);
}

const Value* Dictionary::find(std::string_view key) const {
  for (const auto& e : entries_) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

Value* Dictionary::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Dictionary*>(this)->find(key));
}

void Dictionary::set(std::string key, Value value) {
  if (auto* existing = find(key)) {
    *existing = std::move(value);
  } else {
    entries_.emplace_back(std::move(key), std::move(value));
  }
}

void Dictionary::append(std::string key, Value value) { entries_.emplace_back(std::move(key), std::move(value)); }

bool Dictionary::erase(std::string_view key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

std::vector<std::string> Dictionary::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

bool Dictionary::operator==(const Dictionary& other) const {
  // With unique keys, equal sizes and a match for each entry here rule out extra entries in the
  // other.
  if (size() != other.size()) return false;
  for (const auto& e : entries_) {
    const Value* v = other.find(e.first);
    if (!v || !(*v == e.second)) return false;
  }
  return true;
}

const char* typeName(Value::Type type) {
  switch (type) {
    case Value::Type::boolean: return "bool";
    case Value::Type::integer: return "integer";
    case Value::Type::real: return "real";
    case Value::Type::string: return "string";
    case Value::Type::data: return "data";
    case Value::Type::date: return "date";
    case Value::Type::array: return "array";
    case Value::Type::dictionary: return "dictionary";
  }
  return "unknown";
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Length 0 covers a stray continuation byte such as 0x80. The second test stops a sequence cut
    // short, such as a final 0xC3, before the loop reads past the end.
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace platform::plist
