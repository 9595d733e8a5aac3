#pragma once
// Sub-collections below a translation-key document. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class KeySubCollection {
  screenshots,
  messages,
};

template <>
struct CodedEnumTable<KeySubCollection> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<KeySubCollection, std::string_view>, 2> cases{{
      {KeySubCollection::screenshots, "screenshots"},
      {KeySubCollection::messages, "messages"},
  }};
};

}  // namespace tavrine
