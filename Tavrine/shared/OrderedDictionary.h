#pragma once
// A hash map whose entries keep an order: keys added by key go to the end,
// a new value for a present key keeps its position, removal closes the gap;
// only insert, replaceAt, moveKey and sort place keys elsewhere. Positions
// are found by a linear scan of the ordered keys (no index is kept).
// A value type; not safe for concurrent change. Broken preconditions are
// programming errors and stop the program.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrine {

namespace detail {

inline void writeQuoted(std::ostream& out, std::string_view text) {
  out << '"';
  for (char c : text) {
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      case '\t': out << "\\t"; break;
      case '\0': out << "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out << "\\u{" << std::hex << static_cast<int>(c) << std::dec << "}";
        } else {
          out << c;
        }
    }
  }
  out << '"';
}

// The debug form of one value: texts quoted and escaped, everything else as printed.
template <class T>
void writeDebugText(std::ostream& out, const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    writeQuoted(out, std::string_view(value));
  } else {
    out << value;
  }
}

}  // namespace detail

namespace detail {
[[noreturn]] inline void orderedDictionaryPrecondition() { std::abort(); }
}  // namespace detail

template <class Key, class Value, class Hash = std::hash<Key>>
class OrderedDictionary {
 public:
  struct Element {
    Key key;
    Value value;
    friend bool operator==(const Element&, const Element&) = default;
  };
  using size_type = std::ptrdiff_t;

  OrderedDictionary() = default;

  // Precondition: no key occurs twice.
  OrderedDictionary(std::initializer_list<Element> elements) { buildFrom(elements); }
  template <class Range>
  static OrderedDictionary fromElements(const Range& elements) {
    OrderedDictionary d;
    d.buildFrom(elements);
    return d;
  }
  // Keys derived from the values; the key function may throw.
  template <class Range, class KeyOf>
  static OrderedDictionary fromValues(const Range& values, KeyOf keyOf) {
    std::vector<Element> elements;
    for (const auto& v : values) elements.push_back(Element{std::invoke(keyOf, v), v});
    return fromElements(elements);
  }
  // The map's entries sorted by `before` (stable); the predicate may throw.
  template <class Map, class Before>
  static OrderedDictionary fromUnsorted(const Map& map, Before before) {
    std::vector<Element> elements;
    for (const auto& [k, v] : map) elements.push_back(Element{k, v});
    std::stable_sort(elements.begin(), elements.end(), [&](const Element& a, const Element& b) { return before(a, b); });
    return fromElements(elements);
  }

  // Reading
  size_type count() const { return static_cast<size_type>(orderedKeys_.size()); }
  bool isEmpty() const { return orderedKeys_.empty(); }
  std::optional<Value> valueForKey(const Key& key) const {
    auto it = keysToValues_.find(key);
    if (it == keysToValues_.end()) return std::nullopt;
    return it->second;
  }
  std::optional<Value> operator[](const Key& key) const { return valueForKey(key); }
  const Value* find(const Key& key) const {
    auto it = keysToValues_.find(key);
    return it == keysToValues_.end() ? nullptr : &it->second;
  }
  bool hasKey(const Key& key) const { return keysToValues_.count(key) != 0; }
  std::optional<size_type> indexOfKey(const Key& key) const {
    for (std::size_t i = 0; i < orderedKeys_.size(); ++i) {
      if (orderedKeys_[i] == key) return static_cast<size_type>(i);
    }
    return std::nullopt;
  }
  // Precondition: 0 <= position < count().
  Element at(size_type position) const {
    require(position >= 0 && position < count());
    const Key& key = orderedKeys_[static_cast<std::size_t>(position)];
    return Element{key, keysToValues_.at(key)};
  }
  std::optional<Element> elementOrNone(size_type position) const {
    if (position < 0 || position >= count()) return std::nullopt;
    return at(position);
  }
  const std::vector<Key>& keys() const { return orderedKeys_; }
  std::vector<Value> values() const {
    std::vector<Value> out;
    out.reserve(orderedKeys_.size());
    for (const auto& k : orderedKeys_) out.push_back(keysToValues_.at(k));
    return out;
  }
  bool canInsertKey(const Key& key) const { return !hasKey(key); }
  bool canInsertElement(const Element& element) const { return canInsertKey(element.key); }
  bool canInsertAt(size_type position) const { return position >= 0 && position <= count(); }
  // Precondition: 0 <= position < count().
  bool canReplaceAt(const Element& element, size_type position) const {
    require(position >= 0 && position < count());
    auto j = indexOfKey(element.key);
    return !j || *j == position;
  }

  // Changing by key
  // A value updates (or appends); nothing removes.
  void set(const Key& key, std::optional<Value> value) {
    if (value) {
      updateValue(std::move(*value), key);
    } else {
      removeValue(key);
    }
  }
  // Reads, changes and writes back through set().
  template <class Change>
  void modify(const Key& key, Change change) {
    std::optional<Value> value = valueForKey(key);
    change(value);
    set(key, std::move(value));
  }
  std::optional<Value> updateValue(Value value, const Key& key) {
    auto it = keysToValues_.find(key);
    if (it != keysToValues_.end()) {
      std::optional<Value> previous = std::move(it->second);
      it->second = std::move(value);
      return previous;
    }
    orderedKeys_.push_back(key);
    keysToValues_.emplace(key, std::move(value));
    return std::nullopt;
  }
  std::optional<Value> removeValue(const Key& key) {
    auto i = indexOfKey(key);
    if (!i) return std::nullopt;
    auto it = keysToValues_.find(key);
    std::optional<Value> value = std::move(it->second);
    orderedKeys_.erase(orderedKeys_.begin() + *i);
    keysToValues_.erase(it);
    return value;
  }
  // The previous position, or nothing when the key is absent.
  // Precondition for a present key: 0 <= newPosition <= count() - 1.
  std::optional<size_type> moveKey(const Key& key, size_type newPosition) {
    auto j = indexOfKey(key);
    if (!j) return std::nullopt;
    if (*j == newPosition) return j;
    Value value = std::move(*removeValue(key));
    require(newPosition >= 0 && newPosition <= count());
    insert(Element{key, std::move(value)}, newPosition);
    return j;
  }

  // Changing by position
  // Preconditions: the key is absent; 0 <= position <= count().
  void insert(Element element, size_type position) {
    require(!hasKey(element.key));
    require(position >= 0);
    require(position <= count());
    orderedKeys_.insert(orderedKeys_.begin() + position, element.key);
    keysToValues_.emplace(std::move(element.key), std::move(element.value));
  }
  // Precondition: canReplaceAt(element, position).
  Element replaceAt(Element element, size_type position) {
    require(canReplaceAt(element, position));
    Element old = at(position);
    if (!(old.key == element.key)) keysToValues_.erase(old.key);
    orderedKeys_[static_cast<std::size_t>(position)] = element.key;
    keysToValues_.insert_or_assign(std::move(element.key), std::move(element.value));
    return old;
  }
  std::optional<Element> removeAt(size_type position) {
    if (position < 0 || position >= count()) return std::nullopt;
    Element element = at(position);
    orderedKeys_.erase(orderedKeys_.begin() + position);
    keysToValues_.erase(element.key);
    return element;
  }
  std::optional<Element> popFirst() { return isEmpty() ? std::nullopt : removeAt(0); }
  std::optional<Element> popLast() { return isEmpty() ? std::nullopt : removeAt(count() - 1); }
  Element removeFirst() {
    require(!isEmpty());
    return *removeAt(0);
  }
  Element removeLast() {
    require(!isEmpty());
    return *removeAt(count() - 1);
  }
  void removeAll(bool keepingCapacity = false) {
    orderedKeys_.clear();
    keysToValues_.clear();
    if (!keepingCapacity) {
      orderedKeys_.shrink_to_fit();
      keysToValues_ = {};
    }
  }

  // Whole container
  // Stable; when the predicate throws, the order is unchanged.
  template <class Before>
  void sort(Before before) {
    std::vector<Element> elements = this->elements();
    std::stable_sort(elements.begin(), elements.end(), [&](const Element& a, const Element& b) { return before(a, b); });
    std::vector<Key> keys;
    keys.reserve(elements.size());
    for (auto& e : elements) keys.push_back(std::move(e.key));
    orderedKeys_ = std::move(keys);
  }
  template <class Before>
  OrderedDictionary sorted(Before before) const {
    OrderedDictionary copy = *this;
    copy.sort(before);
    return copy;
  }
  template <class Transform>
  auto mapValues(Transform transform) const {
    using NewValue = std::decay_t<std::invoke_result_t<Transform, const Value&>>;
    OrderedDictionary<Key, NewValue, Hash> out;
    for (const auto& k : orderedKeys_) out.updateValue(transform(keysToValues_.at(k)), k);
    return out;
  }
  template <class Transform>
  auto compactMapValues(Transform transform) const {
    using NewValue = typename std::decay_t<std::invoke_result_t<Transform, const Value&>>::value_type;
    OrderedDictionary<Key, NewValue, Hash> out;
    for (const auto& k : orderedKeys_) {
      auto v = transform(keysToValues_.at(k));
      if (v) out.updateValue(std::move(*v), k);
    }
    return out;
  }
  std::vector<Element> elements() const {
    std::vector<Element> out;
    out.reserve(orderedKeys_.size());
    for (const auto& k : orderedKeys_) out.push_back(Element{k, keysToValues_.at(k)});
    return out;
  }

  friend bool operator==(const OrderedDictionary& a, const OrderedDictionary& b) {
    return a.orderedKeys_ == b.orderedKeys_ && a.keysToValues_ == b.keysToValues_;
  }

  // Iteration in order, as elements.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Element;
    const_iterator() = default;
    const_iterator(const OrderedDictionary* d, size_type p) : d_(d), p_(p) {}
    Element operator*() const { return d_->at(p_); }
    const_iterator& operator++() { ++p_; return *this; }
    const_iterator operator++(int) { auto t = *this; ++p_; return t; }
    const_iterator& operator--() { --p_; return *this; }
    const_iterator operator--(int) { auto t = *this; --p_; return t; }
    bool operator==(const const_iterator& o) const { return p_ == o.p_; }
    size_type position() const { return p_; }

   private:
    const OrderedDictionary* d_ = nullptr;
    size_type p_ = 0;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, count()); }

  // One element as "key: value", each written by `write` into a fresh buffer.
  template <class Writer>
  static std::string describeElement(const Key& key, const Value& value, Writer write) {
    std::ostringstream keyText;
    write(keyText, key);
    std::ostringstream valueText;
    write(valueText, value);
    return keyText.str() + ": " + valueText.str();
  }

  // "[:]" when empty, else "[k: v, ...]" in key order, each element by describeElement.
  template <class Writer>
  std::string describeWith(Writer write) const {
    if (isEmpty()) return "[:]";
    std::string out = "[";
    for (std::size_t i = 0; i < orderedKeys_.size(); ++i) {
      if (i) out += ", ";
      out += describeElement(orderedKeys_[i], keysToValues_.at(orderedKeys_[i]), write);
    }
    return out + "]";
  }
  // With a describe function of one value to its text.
  template <class Describe>
  std::string description(Describe describe) const {
    return describeWith([&](std::ostream& out, const auto& x) { out << describe(x); });
  }
  // Values as streaming prints them, unescaped.
  std::string description() const {
    return describeWith([](std::ostream& out, const auto& x) { out << x; });
  }
  // Texts in double quotes with their special characters escaped; other values as printed.
  std::string debugDescription() const {
    return describeWith([](std::ostream& out, const auto& x) { detail::writeDebugText(out, x); });
  }

 private:
  static void require(bool ok) {
    if (!ok) detail::orderedDictionaryPrecondition();
  }
  template <class Range>
  void buildFrom(const Range& elements) {
    for (const auto& e : elements) {
      require(!hasKey(e.key));
      updateValue(e.value, e.key);
    }
  }

  std::vector<Key> orderedKeys_;
  std::unordered_map<Key, Value, Hash> keysToValues_;
};

}  // namespace tavrine
