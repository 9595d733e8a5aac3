#pragma once
// Plural entries of localisation files as the key converter reads them: a
// JSON object of plural texts, and ICU MessageFormat plural blocks expanded
// per plural form ("#" becomes "[%d:" + argument + "]"). Stateless.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/translations/keys/PluralTranslationValue.h"
#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

// Byte offsets [start, end) of a plural block in a UTF-8 text.
struct PluralBlockRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const PluralBlockRange&, const PluralBlockRange&) = default;
};

class JsonPluralHandler {
 public:
  virtual ~JsonPluralHandler() = default;
  // The plural texts, when the text is such an object and one of the
  // language's plural forms has a text; else none.
  virtual std::optional<PluralTranslationValue> decodePluralValue(std::string_view text,
                                                                  const KnownLanguage& language) const;
};

class IcuPluralHandler {
 public:
  virtual ~IcuPluralHandler() = default;
  // The plural and selectordinal blocks, in text order.
  virtual std::vector<PluralBlockRange> pluralBlockRanges(std::string_view text) const;
  // One text per plural form of the language: every block replaced by that form's branch.
  virtual std::map<PluralForm, std::string> pluralTexts(std::string_view text, const KnownLanguage& language,
                                                        const std::vector<PluralBlockRange>& ranges) const;
};

}  // namespace tavrine
