#pragma once
// The program's one description of a language: locale identifier and codes,
// the platform locale (by its ICU name), display names fixed when the value
// is built, and the base language. Two pseudo-languages: the unknown
// language and the all-languages entry. An immutable value; compares all
// twelve fields, orders by locale id.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

struct KnownLanguage {
  std::string id;
  std::string languageCode;
  std::optional<std::string> countryCode;
  std::optional<std::string> scriptCode;
  std::string localeId;
  // The platform locale, as its canonical ICU name ("" = the root locale).
  std::string locale;
  std::string localizedName;
  std::string localizedNameAndCountry;
  std::string localizedCountry;
  std::string localizedNameAndIdentifier;
  SupportedBaseLanguage baseLanguage = SupportedBaseLanguage::Unsupported;
  std::string localizedNameCountryAndIdentifier;

  static constexpr std::string_view unknownLocaleId = "!@#$%^&*()";
  static constexpr std::string_view allLanguagesLocaleId = "_all_";

  // New values each call, with the localized texts read again.
  static KnownLanguage makeUnknown();
  static KnownLanguage makeAllLanguages();

  bool isUnknown() const { return *this == makeUnknown(); }
  bool isAllLanguages() const { return *this == makeAllLanguages(); }

  // HasName / HasDescription for option lists.
  const std::string& name() const { return localizedNameAndIdentifier; }
  std::string description() const { return {}; }
  std::string debugDescription() const;

  KnownLanguage() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  KnownLanguage(const KnownLanguage&);
  KnownLanguage(KnownLanguage&&) noexcept;
  KnownLanguage& operator=(const KnownLanguage&);
  KnownLanguage& operator=(KnownLanguage&&) noexcept;
  ~KnownLanguage();

  friend bool operator==(const KnownLanguage&, const KnownLanguage&);
  friend bool operator<(const KnownLanguage& a, const KnownLanguage& b) { return a.localeId < b.localeId; }
  friend bool operator>(const KnownLanguage& a, const KnownLanguage& b) { return b < a; }
  friend bool operator<=(const KnownLanguage& a, const KnownLanguage& b) { return !(b < a); }
  friend bool operator>=(const KnownLanguage& a, const KnownLanguage& b) { return !(a < b); }
};

// A language held by reference to one shared, immutable entry of a
// process-wide pool: values that carry a language (hundreds of thousands in a
// project) carry a pointer instead of a copy. Equal languages share one
// entry, so two references are equal exactly when they point to the same one.
// Entries are never freed; there are as many as distinct languages.
class LanguageRef {
 public:
  // The unknown language, built once.
  LanguageRef();
  // The pool's entry equal to `language`, added when there is none yet.
  LanguageRef(const KnownLanguage& language);  // NOLINT: stands in for a KnownLanguage

  const KnownLanguage& get() const { return *language_; }
  const KnownLanguage& operator*() const { return *language_; }
  const KnownLanguage* operator->() const { return language_; }
  operator const KnownLanguage&() const { return *language_; }  // NOLINT

  friend bool operator==(const LanguageRef& a, const LanguageRef& b) { return a.language_ == b.language_; }
  friend bool operator==(const LanguageRef& a, const KnownLanguage& b) { return *a.language_ == b; }
  friend bool operator<(const LanguageRef& a, const LanguageRef& b) { return *a.language_ < *b.language_; }

 private:
  const KnownLanguage* language_;
};

// Keyed coding as JSON text: optional codes only when present, the base
// language by raw value. Decoding throws DecodingError for a missing or
// mistyped required key or an unknown base language.
std::string encodeKnownLanguage(const KnownLanguage& language);
KnownLanguage decodeKnownLanguage(const std::string& json);

}  // namespace tavrine

// Compiled once, in KnownLanguage.cpp.
extern template class std::vector<tavrine::KnownLanguage>;

template <>
struct std::hash<tavrine::KnownLanguage> {
  std::size_t operator()(const tavrine::KnownLanguage& language) const;
};

template <>
struct std::hash<tavrine::LanguageRef> {
  std::size_t operator()(const tavrine::LanguageRef& language) const {
    return std::hash<tavrine::KnownLanguage>()(*language);
  }
};
