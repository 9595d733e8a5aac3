/*
 * Finds where search terms occur in a name and rates how bright a colour looks. highlight turns
 * the text and each term into UTF-16, lets firstMatch search with ICU collation, and records each
 * hit as a run in one shared colour. Run positions are therefore UTF-16 offsets, not byte offsets
 * into the UTF-8 text.
 */
#include "CountryDatabase/TextHighlighter.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace tavrine::countries {

namespace {

icu::UnicodeString fromUtf8(const std::string& text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The first range of `term` in `text`, case and diacritics ignored.
std::optional<std::pair<int32_t, int32_t>> firstMatch(const icu::UnicodeString& text, const icu::UnicodeString& term) {
  if (term.isEmpty() || text.isEmpty()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The user's language and region; a variant such as POSIX (the C locale's)
  // would order capitals apart from small letters.
  const icu::Locale& user = icu::Locale::getDefault();
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(icu::Locale(user.getLanguage(), user.getCountry()), status));
  if (U_FAILURE(status)) return std::nullopt;
  // Primary strength compares base letters alone, so where the locale sorts Ö with O, "ost"
  // matches the start of "Österreich".
  collator->setStrength(icu::Collator::PRIMARY);
  auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
  if (!rules) return std::nullopt;
  icu::StringSearch search(term, text, rules, nullptr, status);
  if (U_FAILURE(status)) return std::nullopt;
  const int32_t at = search.first(status);
  if (U_FAILURE(status) || at == USEARCH_DONE) return std::nullopt;
  return std::pair{at, search.getMatchedLength()};
}

}  // namespace

HighlightedText TextHighlighterImpl::highlight(const std::string& text, const std::vector<std::string>& terms) const {
  HighlightedText out{text, {}};
  if (terms.empty()) return out;
  const Rgba color = highlightColor_ ? *highlightColor_
                                     : moduleBundle().namedColor("color_search_text_background").value_or(systemYellow);
  const auto utf16 = fromUtf8(text);
  for (const auto& term : terms) {
    const auto match = firstMatch(utf16, fromUtf8(term));
    if (!match) continue;
    HighlightRun run{static_cast<size_t>(match->first), static_cast<size_t>(match->second), color, -3.0};
    // Terms that hit the same range, such as "ost" given twice, leave one run; ranges that differ
    // but overlap are all kept.
    if (std::find(out.runs.begin(), out.runs.end(), run) == out.runs.end()) out.runs.push_back(run);
  }
  return out;
}

bool isPerceivedBright(const std::optional<Rgba>& color) {
  if (!color) return false;
  // Components above 1 count as 1: a blue of 4 adds 255 * 114 / 1000, about 29, and stays dark.
  const auto channel = [](double v) { return std::min(v, 1.0) * 255.0; };
  const double brightness =
      (channel(color->red) * 299 + channel(color->green) * 587 + channel(color->blue) * 114) / 1000.0;
  // A grey of 0.5 comes to 127.5 and just misses the limit.
  return brightness >= 128;
}

}  // namespace tavrine::countries
