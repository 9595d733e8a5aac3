#pragma once
// One occurrence of a glossary term found in a text.

#include "Tavrine/modules/translations/detection/IntRange.h"
#include "Tavrine/modules/translations/detection/TermViewModel.h"
#include "Tavrine/modules/translations/detection/TextRange.h"
#include "Tavrine/modules/translations/detection/Utf16Range.h"

namespace tavrine {

struct TermComponents {
  TermViewModel term;
  TextRange range;     // UTF-8 byte offsets in the searched text
  IntRange intRange;   // character offsets
  Utf16Range nsRange;  // UTF-16 location and length

  bool operator==(const TermComponents&) const = default;
};

}  // namespace tavrine
