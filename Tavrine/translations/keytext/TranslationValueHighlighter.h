#pragma once
// The styled text of one translation value in the key editors: placeholders
// of the app's bracket style on a cycle of light colours, glossary terms as
// links to the terms page (base value) or on the term colour (other
// languages), right-aligned for right-to-left languages. Stateless after
// construction; safe for concurrent use.
//
// Runs carry named colours as "name" or "name@alpha" (e.g. "color_accent@0.4");
// the screen resolves the name and falls back as the attribute's fallback says.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/key/metadata/TermViewModel.h"
#include "Tavrine/translations/detection/TermDetector.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/AttributedText.h"

namespace tavrine {

class TranslationValueHighlighter {
 public:
  virtual ~TranslationValueHighlighter() = default;
  virtual AttributedText highlightTerms(std::string_view text, bool isBaseValue, const KnownLanguage& language,
                                        const std::vector<TermViewModel>& terms) const = 0;
  virtual AttributedText highlightPlaceholders(std::string_view text) const = 0;
};

// A placeholder colour: the named colour, its system fallback, at 40 % opacity.
struct HighlightColor {
  std::string name;
  std::string fallback;
};

class TranslationValueHighlighterImpl : public TranslationValueHighlighter {
 public:
  // The page a glossary term links to; the term's id follows unescaped.
  static constexpr std::string_view termsPageAddress = "https://www.tavrine.io/in-app-functionality/terms?value=";

  explicit TranslationValueHighlighterImpl(std::shared_ptr<const TermDetector> termDetector);

  AttributedText highlightTerms(std::string_view text, bool isBaseValue, const KnownLanguage& language,
                                const std::vector<TermViewModel>& terms) const override;
  AttributedText highlightPlaceholders(std::string_view text) const override;

  const std::vector<HighlightColor> highlightColors{
      {"color_secondary_blue", "systemBlue"}, {"color_placeholder_purple", "systemPurple"}, {"color_accent", "systemGreen"}};

 private:
  std::shared_ptr<const TermDetector> termDetector_;
};

}  // namespace tavrine
