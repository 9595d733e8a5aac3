#include "Tavrine/shared/FormRules.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <regex>

#include "Tavrine/shared/BlankText.h"

namespace tavrine {

bool containsEmailAddress(std::string_view text) {
  static const std::regex pattern("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}");
  return std::regex_search(text.begin(), text.end(), pattern);
}

std::size_t characterCount(std::string_view text) {
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return static_cast<std::size_t>(unicode.countChar32());
  breaks->setText(unicode);
  std::size_t count = 0;
  for (auto b = breaks->next(); b != icu::BreakIterator::DONE; b = breaks->next()) ++count;
  return count;
}

std::string trimmed(std::string_view text) { return std::string(trimmingWhiteSpaceAndNewlines(text)); }

}  // namespace tavrine
