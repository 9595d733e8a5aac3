#pragma once
// Writes a text in a fixed letter case in the text's language while the
// app's own bracketed placeholders ("[%1$s:name]") keep their letters.
// Stateless; safe for concurrent use.

#include <string>
#include <string_view>

#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/shared/coded/CapitalizationOption.h"

namespace tavrine {

class TextCapitalizer {
 public:
  virtual ~TextCapitalizer() = default;
  // `locale` is an ICU locale name ("" = root).
  virtual std::string capitalize(std::string_view text, std::string_view locale, CapitalizationOption option) const = 0;
  // A copy whose phrase is the capitalised plain text of the old one (attributes dropped).
  virtual TranslationValueViewModel capitalizeValue(const TranslationValueViewModel& value,
                                                    CapitalizationOption option) const = 0;
  virtual bool containsTavrineStylePlaceholder(std::string_view text) const = 0;
};

class TextCapitalizerImpl : public TextCapitalizer {
 public:
  const std::string testSentence =
      "The QUICK brown fox JuMpS oveR the Lazy dOg. HoW veXiNGly Quick daft zEbrAs jUMp!";

  std::string capitalize(std::string_view text, std::string_view locale, CapitalizationOption option) const override;
  TranslationValueViewModel capitalizeValue(const TranslationValueViewModel& value,
                                            CapitalizationOption option) const override;
  bool containsTavrineStylePlaceholder(std::string_view text) const override;
};

}  // namespace tavrine
