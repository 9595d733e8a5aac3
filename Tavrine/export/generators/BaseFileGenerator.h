#pragma once
// What every format generator shares: rewriting the application's bracketed
// placeholders ('[%1$s:name]') into the style the export options ask for,
// and applying a key's capitalization. Stateless.

#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/translations/detection/PlaceholderComponents.h"

#include "Tavrine/export/model/ExportFileOptions.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/coded/CapitalizationOption.h"

namespace tavrine {

// The key's value in the language and form; without a form, the first of
// the language in id order. Looked up by value id, so exports of many
// languages do not scan every value of every key.
const TranslationValueViewModel* findValue(const TranslationKeyViewModel& key, const std::string& localeId,
                                           std::optional<PluralForm> form = std::nullopt);

// The text of findValue's value; empty when the key has none there.
std::string valueText(const TranslationKeyViewModel& key, const std::string& localeId,
                      std::optional<PluralForm> form = std::nullopt);

// The key's custom attribute `name`; empty when it has none.
std::string customAttribute(const TranslationKeyViewModel& key, const std::string& name);

// A locale id as a language tag: "pt_BR" becomes "pt-BR".
std::string languageTag(std::string localeId);

// Bracketed placeholders all start with "[%": text without it holds none.
inline bool mayHoldPlaceholders(std::string_view text) { return text.find("[%") != std::string_view::npos; }

// The bracketed placeholders of a text, as the detector finds them. The
// common text and integer forms ("[%1$@]", "[%lld:count]") are read
// directly; a text with any other form goes to the detector.
std::vector<PlaceholderComponents> placeholdersOf(std::string_view text);

// ICU arguments as an ICU-style file has them: '[{0}]' becomes '{0}'.
std::string unbracketedIcuArguments(std::string text);

class BaseFileGeneratorImpl {
 public:
  virtual ~BaseFileGeneratorImpl() = default;
  // Placeholders are rewritten in one pass, keeping their length and letters;
  // tavrineStyle and noPattern leave the text as it is.
  std::string convertPlaceholders(std::string text, const ExportFileSpecsViewModel& options) const;
  // Applies the capitalization option outside placeholders, in `locale`.
  std::string capitalize(std::string_view text, CapitalizationOption option, std::string_view locale) const;
};

}  // namespace tavrine
