/*
 * Orders two UTF-8 names as the user's language sorts them, using a collator made once per thread;
 * later changes of the default locale don't reach a thread that already has its own.
 */
#include "Tavrine/app/OrganizationElection.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <memory>

namespace tavrine {

bool localizedCaseInsensitiveLess(std::string_view a, std::string_view b) {
  // The user's locale; secondary strength ignores case but not accents.
  thread_local std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) c.reset();
    if (c) c->setStrength(icu::Collator::SECONDARY);
    return c;
  }();
  auto ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), int32_t(a.size())));
  auto ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), int32_t(b.size())));
  // Without a collator the case-folded code units decide, so "é" comes after "z".
  if (!collator) return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) < 0;
  UErrorCode status = U_ZERO_ERROR;
  return collator->compare(ua, ub, status) == UCOL_LESS;
}

}  // namespace tavrine
