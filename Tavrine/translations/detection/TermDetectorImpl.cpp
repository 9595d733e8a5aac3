/*
 * Finds glossary terms in a value by running one literal search per term over the UTF-16 form of
 * the text. Matches are collected in a map keyed by their byte range, which sorts them and leaves
 * one term per range. The map is then read backwards to build the result, with each place given in
 * bytes, characters and UTF-16 units.
 */
#include "Tavrine/translations/detection/TermDetectorImpl.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <unicode/regex.h>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/translations/detection/IcuText.h"

namespace tavrine {
namespace {

// The text to look for, or nothing when the term is not searched in this value.
const std::string* searchedText(const TermViewModel& term, bool isBaseValue, const KnownLanguage& language) {
  // A term marked as not translatable is looked up by its name in every language.
  if (isBaseValue || !term.translatable) return &term.name;
  for (const TermTranslationViewModel& translation : term.translations) {
    if (translation.language == language) return &translation.translation;
  }
  // A translatable term without an entry for this language is left out, even when its name stands
  // in the text.
  return nullptr;
}

}  // namespace

std::vector<TermComponents> TermDetectorImpl::detectTerms(std::string_view text, bool isBaseValue,
                                                          const KnownLanguage& language,
                                                          const std::vector<TermViewModel>& terms) const {
  if (text.empty() || terms.empty()) return {};
  const detail::IcuText source(text);
  const icu::UnicodeString& utf16 = source.utf16();

  // By range, so that a later term found at the same place replaces an earlier one.
  struct Occurrence {
    // Points into the caller's list, which outlives the map; the term is copied only into the
    // result.
    const TermViewModel* term;
    int32_t start;
    int32_t end;
  };
  std::map<TextRange, Occurrence> found;
  for (const TermViewModel& term : terms) {
    const std::string* wanted = searchedText(term, isBaseValue, language);
    // A blank search text would otherwise match ordinary spaces in the value.
    if (!wanted || isBlank(*wanted)) continue;
    const icu::UnicodeString literal =
        fromUtf8(*wanted);

    // Literal: a term is text, never an expression ("C++" must not match "CCC").
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(literal, UREGEX_LITERAL, parseError, status));
    if (U_FAILURE(status)) {
      detail::printConsoleLine("term cannot be detected: " + std::string(u_errorName(status)));
      continue;
    }
    // The matcher refers to the pattern and to utf16 instead of copying them, so both must outlive
    // it.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(utf16, status));
    if (U_FAILURE(status)) continue;
    matcher->setTimeLimit(matchTimeLimit_, status);
    while (matcher->find(status) && U_SUCCESS(status)) {
      const int32_t start = matcher->start(status);
      const int32_t end = matcher->end(status);
      if (U_FAILURE(status)) break;
      const std::optional<TextRange> range = source.textRange(start, end);
      if (!range) continue;
      found.insert_or_assign(*range, Occurrence{&term, start, end});
    }
    // Matches found before the limit stay in the map, and the loop goes on with the next term.
    if (status == U_REGEX_TIME_OUT) {
      detail::printConsoleLine("term search stopped, it took too long: " + toUtf8(literal));
    }
  }

  std::vector<TermComponents> result;
  result.reserve(found.size());
  // Walking backwards puts the last match first: "York" at 11 comes before "New York" at 7.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const Occurrence& o = it->second;
    // The engine reports an end but Utf16Range takes a length, so 11 to 13 becomes {11, 2}.
    result.push_back(TermComponents{*o.term, it->first, source.characterRange(o.start, o.end),
                                    Utf16Range{o.start, o.end - o.start}});
  }
  return result;
}

}  // namespace tavrine
