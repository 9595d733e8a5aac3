#include "Tavrine/shared/TextCompare.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace tavrine {

int compareCaseInsensitive(std::string_view a, std::string_view b) {
  auto x = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
  auto y = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
  int c = x.caseCompare(y, U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace tavrine
