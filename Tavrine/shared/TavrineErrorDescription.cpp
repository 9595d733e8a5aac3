// The messages of TavrineError, assembled from the main string table.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/RxError.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// Where the template's argument comes from. For PluralLower and Singular, argText is itself a
// string key; for Literal it is the finished text.
enum class Arg { None, First, Code, PluralLower, Singular, Literal };
enum class Info { None, Always, NotEmpty, NotBlank, Present, PresentNotBlank };

struct MessageRule {
  std::string_view key;
  Arg arg;
  std::string_view argText;
  Info info;
  // Any value other than 2 reads the first text.
  int infoField;  // 1: first payload text, 2: second
};

// Expanded from the same rows as TavrineError::Case, so the case's number picks its rule.
constexpr std::array kRules = {
#define X(name, shape, code, key, arg, argText, info, field) MessageRule{key, Arg::arg, argText, Info::info, field},
#include "Tavrine/shared/TavrineErrorCases.def"
#undef X
};

// Uses ICU and the process's default locale, so letters outside ASCII are lowered too.
std::string lowerCased(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toLower(icu::Locale::getDefault());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

// The rules differ on edge cases: " \n " passes NotEmpty but not NotBlank, "" passes Present, and
// Always accepts even an absent text.
bool wantsInfo(Info rule, const std::optional<std::string>& text) {
  switch (rule) {
    case Info::None: return false;
    case Info::Always: return true;
    case Info::NotEmpty: return text && !text->empty();
    case Info::NotBlank: return text && !isBlank(*text);
    case Info::Present: return text.has_value();
    case Info::PresentNotBlank: return text && !isBlank(*text);
  }
  return false;
}

}  // namespace

std::string TavrineError::errorDescription() const {
  const auto& strings = platform::strings::mainStrings();
  const MessageRule& rule = kRules[static_cast<std::size_t>(case_)];
  std::string message;
  switch (rule.arg) {
    case Arg::None: message = strings.localized(rule.key); break;
    case Arg::First: message = strings.localizedFormat(rule.key, {first_.value_or("")}); break;
    case Arg::Code: message = strings.localizedFormat(rule.key, {code()}); break;
    // The word is looked up first, then lowered to sit inside a sentence: "Tags" becomes "tags" in
    // "cannot download %@".
    case Arg::PluralLower: message = strings.localizedFormat(rule.key, {lowerCased(strings.localized(rule.argText))}); break;
    case Arg::Singular: message = strings.localizedFormat(rule.key, {strings.localized(rule.argText)}); break;
    case Arg::Literal: message = strings.localizedFormat(rule.key, {rule.argText}); break;
  }
  const std::optional<std::string>& info = rule.infoField == 2 ? second_ : first_;
  if (wantsInfo(rule.info, info)) {
    // Under Always the text may be absent; the line then appears with an empty argument.
    message += "\n" + strings.localizedFormat("additional_information_with_info", {info.value_or("")});
  }
  message += "\n" + strings.localizedFormat("error_code_with_number", {code()});
  return message;
}

// The cast also yields nothing for a null pointer, so null is caught next and gives "" before
// errorMessage is asked.
std::string localizedDescription(const std::exception_ptr& error) {
  if (auto e = castToTavrineError(error)) return e->errorDescription();
  if (!error) return {};
  return platform::rx::errorMessage(error);
}

}  // namespace tavrine
