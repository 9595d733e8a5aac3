/*
 * Builds styled text by appending attribute runs to a plain string. Whole-text font and colour
 * runs come first, then placeholder backgrounds, then glossary terms, and the alignment last. The
 * order matters because a later run wins where two set the same attribute on the same characters.
 */
#include "Tavrine/translations/keytext/TranslationValueHighlighter.h"

#include <algorithm>

#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

namespace {

// Languages outside this list are laid out from the left.
bool isRightToLeft(SupportedBaseLanguage language) {
  using L = SupportedBaseLanguage;
  static constexpr L rtl[] = {L::Arabic, L::Urdu, L::Hebrew, L::Persian, L::Sindhi, L::Pashto, L::Kurdish_Sorani};
  return std::find(std::begin(rtl), std::end(rtl), language) != std::end(rtl);
}

}  // namespace

TranslationValueHighlighterImpl::TranslationValueHighlighterImpl(std::shared_ptr<const TermDetector> termDetector)
    : termDetector_(std::move(termDetector)) {}

AttributedText TranslationValueHighlighterImpl::highlightPlaceholders(std::string_view text) const {
  AttributedText out{std::string(text)};
  // Empty text gets no runs, so no zero-length run is produced.
  if (text.empty()) return out;
  out.runs.push_back({0, text.size(), "font", "body"});
  out.runs.push_back({0, text.size(), "foregroundColor", "label"});
  auto placeholders = detectTavrineStylePlaceholders(text);
  // The detector lists them last first; colours follow the text's order.
  std::reverse(placeholders.begin(), placeholders.end());
  for (std::size_t n = 0; n < placeholders.size(); ++n) {
    const auto& p = placeholders[n];
    // The index wraps around the colour list: with three colours, the fourth placeholder (n = 3)
    // takes the first colour again.
    const auto& color = highlightColors[n % highlightColors.size()];
    const std::size_t length = p.range.end - p.range.start;
    out.runs.push_back({p.range.start, length, "backgroundColor", color.name + "@0.4"});
    out.runs.push_back({p.range.start, length, "backgroundColorFallback", color.fallback + "@0.4"});
    out.runs.push_back({p.range.start, length, "strokeWidth", "-3"});
  }
  return out;
}

AttributedText TranslationValueHighlighterImpl::highlightTerms(std::string_view text, bool isBaseValue,
                                                               const KnownLanguage& language,
                                                               const std::vector<TermViewModel>& terms) const {
  // Placeholder runs go in before term runs, so in a translation a term's background covers a
  // placeholder's where they overlap.
  AttributedText out = highlightPlaceholders(text);
  // The detector may be null; the text then still gets its placeholder styling and alignment.
  if (termDetector_ && !terms.empty()) {
    // Applied last first, so on an overlap the earlier occurrence's run comes last and wins.
    for (const auto& found : termDetector_->detectTerms(text, isBaseValue, language, terms)) {
      const std::size_t length = found.range.end - found.range.start;
      // A base value gets a link and keeps any placeholder background; a translation gets new
      // backgrounds instead.
      if (isBaseValue) {
        out.runs.push_back({found.range.start, length, "link", std::string(termsPageAddress) + found.term.id});
      } else {
        out.runs.push_back({found.range.start, length, "backgroundColor", "color_term_highlight"});
        out.runs.push_back({found.range.start, length, "backgroundColorFallback", "color_primary_blue|systemBlue"});
      }
    }
  }
  if (!text.empty())
    out.runs.push_back({0, text.size(), "paragraphAlignment", isRightToLeft(language.baseLanguage) ? "right" : "left"});
  return out;
}

}  // namespace tavrine
