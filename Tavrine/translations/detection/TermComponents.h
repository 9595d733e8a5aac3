#pragma once
// One occurrence of a glossary term found in a text.

#include <cstddef>
#include <functional>

#include "Tavrine/key/metadata/TermViewModel.h"
#include "Tavrine/translations/detection/IntRange.h"
#include "Tavrine/translations/detection/TextRange.h"
#include "Tavrine/translations/detection/Utf16Range.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct TermComponents {
  TermViewModel term;
  TextRange range;     // UTF-8 byte offsets in the searched text
  IntRange intRange;   // character offsets
  Utf16Range nsRange;  // UTF-16 location and length

  bool operator==(const TermComponents&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TermComponents> {
  std::size_t operator()(const tavrine::TermComponents& c) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, c.term);
    tavrine::hashCombine(h, c.range);
    tavrine::hashCombine(h, c.intRange);
    tavrine::hashCombine(h, c.nsRange);
    return h;
  }
};
