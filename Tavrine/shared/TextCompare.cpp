/*
 * Compares two UTF-8 texts through ICU strings with their case folded, so "Abc" equals "aBC".
 */
#include "Tavrine/shared/TextCompare.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "Tavrine/shared/IcuUtf8.h"

namespace tavrine {

int compareCaseInsensitive(std::string_view a, std::string_view b) {
  auto x = fromUtf8(a);
  auto y = fromUtf8(b);
  // Code point order puts U+FF61 before U+1F600; plain UTF-16 unit order would put the surrogate
  // pair first.
  int c = x.caseCompare(y, U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace tavrine
