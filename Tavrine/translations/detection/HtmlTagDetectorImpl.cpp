/*
 * Searches the text in its UTF-16 form and answers true at the first match whose two ends map back
 * to whole UTF-8 code points.
 */
#include "Tavrine/translations/detection/HtmlTagDetectorImpl.h"

#include "Tavrine/translations/detection/IcuText.h"
#include "Tavrine/translations/detection/RegexCache.h"

namespace tavrine {

HtmlTagDetectorImpl::HtmlTagDetectorImpl(std::string regex) : htmlTagRegex(std::move(regex)) {}

bool HtmlTagDetectorImpl::containsHtmlTag(std::string_view text) const {
  std::string error;
  const icu::RegexPattern* pattern = detail::compiledPattern(htmlTagRegex, UREGEX_CASE_INSENSITIVE, &error);
  if (!pattern) {
    detail::printConsoleLine("html tag cannot be detected: " + error);
    return false;
  }
  const detail::IcuText source(text);
  bool timedOut = false;
  for (auto [start, end] : detail::findAllMatches(*pattern, source.utf16(), &timedOut)) {
    if (source.textRange(start, end)) return true;
  }
  // Reached only when no returned match was usable, so a timed-out search that still yielded one
  // answers true without a console line.
  if (timedOut) detail::printConsoleLine("html tag search stopped, it took too long");
  return false;
}

}  // namespace tavrine
