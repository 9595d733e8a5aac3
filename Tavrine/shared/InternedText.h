#pragma once
// A text kept once per process: equal texts share one immutable entry of a
// pool that is never freed, so a copy is a pointer and equality a pointer
// compare. For the few distinct texts repeated hundreds of thousands of times
// (the user ids of a project's values); not for texts that are mostly unique,
// which would only grow the pool. Reads as a const std::string&.

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tavrine {

class InternedText {
 public:
  // The empty text.
  InternedText();
  InternedText(std::string_view text);  // NOLINT: stands in for a text
  InternedText(const std::string& text) : InternedText(std::string_view(text)) {}  // NOLINT
  InternedText(const char* text) : InternedText(std::string_view(text)) {}  // NOLINT

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }  // NOLINT
  operator std::string_view() const { return *text_; }   // NOLINT
  bool empty() const { return text_->empty(); }
  std::size_t size() const { return text_->size(); }
  const char* c_str() const { return text_->c_str(); }
  const char* data() const { return text_->data(); }

  friend bool operator==(const InternedText& a, const InternedText& b) { return a.text_ == b.text_; }
  friend bool operator==(const InternedText& a, const std::string& b) { return *a.text_ == b; }
  friend bool operator==(const InternedText& a, std::string_view b) { return *a.text_ == b; }
  friend bool operator==(const InternedText& a, const char* b) { return *a.text_ == b; }
  // In the order of the texts, as strings sort.
  friend std::strong_ordering operator<=>(const InternedText& a, const InternedText& b) {
    return a.text_ == b.text_ ? std::strong_ordering::equal : std::string_view(*a.text_) <=> std::string_view(*b.text_);
  }
  friend std::strong_ordering operator<=>(const InternedText& a, std::string_view b) {
    return std::string_view(*a.text_) <=> b;
  }
  friend std::string operator+(const InternedText& a, std::string_view b) { return *a.text_ + std::string(b); }
  friend std::string operator+(std::string_view a, const InternedText& b) { return std::string(a) + *b.text_; }

 private:
  const std::string* text_;
};

std::ostream& operator<<(std::ostream& out, const InternedText& text);

}  // namespace tavrine

template <>
struct std::hash<tavrine::InternedText> {
  std::size_t operator()(const tavrine::InternedText& text) const { return std::hash<std::string>()(text.str()); }
};
