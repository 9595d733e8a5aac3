#pragma once
// A read-only JSON document over the file's bytes: one array of nodes in
// document order, texts without escapes left where they lie. Reading it
// costs no allocation per value, as a tree of maps and strings does. What
// it accepts, and how it sees repeated names (the last value, at the name's
// place in name order), are nlohmann's `parse(bytes, nullptr, false)`;
// `toJson` gives that library's value of any part.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

class JsonDocument;

// One value of a document, or none (a member that is not there). Valid as
// long as its document.
class JsonNode {
 public:
  JsonNode() = default;
  explicit operator bool() const { return doc_ != nullptr; }
  bool isObject() const;
  bool isString() const;
  // A string's text; empty for any other value.
  std::string_view text() const;
  // Members of an object (each name once), elements of an array; 0 for the rest.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The member of an object by name; none for a missing name or a value that is no object.
  JsonNode member(std::string_view name) const;
  // Its name when it is a member of an object.
  std::string_view name() const;
  // An object's members in name order, each name once, with its last value.
  template <class F>
  void forEachMember(F&& f) const;
  // The first member in name order; none for an empty object or a value that is no object.
  JsonNode firstMember() const;
  nlohmann::json toJson() const;
  // Appends the value as `toJson().dump()` writes it, without building the tree.
  void dump(std::string& out) const;
  // Appends a member of an object as its object's dump writes it: name, colon, value.
  void dumpMember(std::string& out) const;
  friend bool operator==(const JsonNode& a, const JsonNode& b) { return a.doc_ == b.doc_ && a.index_ == b.index_; }

 private:
  friend class JsonDocument;
  JsonNode(const JsonDocument* doc, std::uint32_t index) : doc_(doc), index_(index) {}
  const JsonDocument* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

// Appends `text` (UTF-8) quoted and escaped as the library's `dump()` writes a string.
void appendJsonString(std::string& out, std::string_view text);

class JsonDocument {
 public:
  // None when the bytes are no JSON or nest deeper than `maxDepth` arrays and objects.
  static std::optional<JsonDocument> read(std::string_view bytes, std::size_t maxDepth = 512);
  JsonNode root() const { return JsonNode(this, 0); }
  // How many of the bytes the document takes: all of them, or those before a NUL byte that ends it.
  std::size_t length() const { return static_cast<std::size_t>(end_ - begin_); }

  JsonDocument(JsonDocument&&) = default;
  JsonDocument& operator=(JsonDocument&&) = default;

 private:
  friend class JsonNode;
  friend class JsonDocumentReader;
  JsonDocument() = default;
  enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, floating, string, array, object };
  static constexpr std::uint32_t kFileOrder = UINT32_MAX;
  struct Node {
    Kind kind = Kind::null;
    bool flag = false;     // a boolean's value
    std::uint32_t count = 0;  // members (each name once) or elements
    std::uint32_t end = 0;    // the node after this one's last descendant
    std::uint32_t order = kFileOrder;  // where the object's members in name order start in `orders_`
    std::string_view name;  // as a member of an object
    std::string_view text;  // a string's text, a number as written
  };
  std::vector<Node> nodes_;
  // Objects whose members are not in name order, or repeat a name: their members' nodes in name order.
  std::vector<std::uint32_t> orders_;
  std::deque<std::string> decoded_;  // texts with escapes, decoded
  // The bytes read: a text among them had no escapes, so it is written back as it is.
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  void appendString(std::string& out, std::string_view text) const;
};

inline bool JsonNode::isObject() const { return doc_ && doc_->nodes_[index_].kind == JsonDocument::Kind::object; }

inline bool JsonNode::isString() const { return doc_ && doc_->nodes_[index_].kind == JsonDocument::Kind::string; }

inline std::string_view JsonNode::text() const { return isString() ? doc_->nodes_[index_].text : std::string_view(); }

inline std::size_t JsonNode::size() const {
  if (!doc_) return 0;
  const auto& node = doc_->nodes_[index_];
  return node.kind == JsonDocument::Kind::object || node.kind == JsonDocument::Kind::array ? node.count : 0;
}

template <class F>
void JsonNode::forEachMember(F&& f) const {
  if (!isObject()) return;
  const auto& node = doc_->nodes_[index_];
  if (node.order == JsonDocument::kFileOrder) {
    for (std::uint32_t k = 0, child = index_ + 1; k < node.count; ++k, child = doc_->nodes_[child].end)
      f(doc_->nodes_[child].name, JsonNode(doc_, child));
  } else {
    for (std::uint32_t k = 0; k < node.count; ++k) {
      const auto child = doc_->orders_[node.order + k];
      f(doc_->nodes_[child].name, JsonNode(doc_, child));
    }
  }
}

}  // namespace tavrine
