#include "Tavrine/shared/FormRules.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "Tavrine/shared/BlankText.h"

namespace tavrine {

// In one pass: the library's regex matcher recurses once a character, so a
// long pasted text overflowed the stack.
bool containsEmailAddress(std::string_view text) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto domain = [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; };
  const auto local = [&](char c) { return domain(c) || c == '_' || c == '%' || c == '+'; };
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    if (at == 0 || !local(text[at - 1])) continue;
    // A dot after at least one domain character, two letters after it, all in one domain run.
    // Runs after two "@" never overlap, so the search stays linear.
    std::size_t end = at + 1;
    while (end < text.size() && domain(text[end])) ++end;
    for (std::size_t dot = at + 2; dot + 2 < end; ++dot) {
      if (text[dot] == '.' && letter(text[dot + 1]) && letter(text[dot + 2])) return true;
    }
  }
  return false;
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
