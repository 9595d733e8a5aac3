#pragma once
// File options that either carry a text or are `notApplicable` (the empty
// text). The raw value is the carried text; a carrying option whose text is
// empty is `notApplicable`, so they compare and hash alike. Import and export
// options share these types.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavrine {

template <class Tag>
class TextOption {
 public:
  TextOption() = default;
  // The empty text gives notApplicable, anything else the carrying case.
  explicit TextOption(std::string raw) : text_(std::move(raw)) {}

  static TextOption notApplicable() { return TextOption(); }
  static TextOption carrying(std::string text) {
    TextOption option;
    option.text_ = std::move(text);
    return option;
  }
  // Construction from a raw value never fails: "" is notApplicable.
  static TextOption fromRaw(std::string_view raw) { return carrying(std::string(raw)); }

  bool isNotApplicable() const { return text_.empty(); }
  const std::string& rawValue() const { return text_; }
  // The carried text; empty for notApplicable.
  const std::string& text() const { return text_; }

  std::string id() const {
    if (isNotApplicable()) return std::string(Tag::notApplicableId);
    return std::string(Tag::carryingIdPrefix) + " - " + text_;
  }

  friend bool operator==(const TextOption&, const TextOption&) = default;

 private:
  std::string text_;
};

struct DelimiterOptionTag {
  static constexpr std::string_view notApplicableId = "OTyqwyz97Nu1aj54P5Oc";
  static constexpr std::string_view carryingIdPrefix = "8fOTu6ZmERh7RfeeAqeQ";
};
struct TableNameOptionTag {
  static constexpr std::string_view notApplicableId = "w331SWEjKP12H5sOtk56";
  static constexpr std::string_view carryingIdPrefix = "xfXop3XbkS2g6Tv7J7Pa";
};
struct OptionalEscapeCharacterTag {
  static constexpr std::string_view notApplicableId = "xN5OHKGdOJkAX3s6fXhq";
  static constexpr std::string_view carryingIdPrefix = "H2YH0JfiQWsxx7Kj2fCl";
};

// `hasDelimiter(text)` / `notApplicable`
struct DelimiterOption : TextOption<DelimiterOptionTag> {
  using TextOption::TextOption;
  DelimiterOption(TextOption base) : TextOption(std::move(base)) {}
  static DelimiterOption hasDelimiter(std::string text) { return carrying(std::move(text)); }
};
// `hasTableName(text)` / `notApplicable`
struct TableNameOption : TextOption<TableNameOptionTag> {
  using TextOption::TextOption;
  TableNameOption(TextOption base) : TextOption(std::move(base)) {}
  static TableNameOption hasTableName(std::string text) { return carrying(std::move(text)); }
};
// `character(text)` / `notApplicable`
struct OptionalEscapeCharacter : TextOption<OptionalEscapeCharacterTag> {
  using TextOption::TextOption;
  OptionalEscapeCharacter(TextOption base) : TextOption(std::move(base)) {}
  static OptionalEscapeCharacter character(std::string text) { return carrying(std::move(text)); }
  // The enclosing character when the raw value is exactly one Unicode scalar.
  std::optional<char32_t> scalar() const;
};

}  // namespace tavrine

template <class Tag>
struct std::hash<tavrine::TextOption<Tag>> {
  std::size_t operator()(const tavrine::TextOption<Tag>& o) const { return std::hash<std::string>()(o.rawValue()); }
};
template <>
struct std::hash<tavrine::DelimiterOption> : std::hash<tavrine::TextOption<tavrine::DelimiterOptionTag>> {};
template <>
struct std::hash<tavrine::TableNameOption> : std::hash<tavrine::TextOption<tavrine::TableNameOptionTag>> {};
template <>
struct std::hash<tavrine::OptionalEscapeCharacter>
    : std::hash<tavrine::TextOption<tavrine::OptionalEscapeCharacterTag>> {};
