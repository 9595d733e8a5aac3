#pragma once
// Sub-collections below a thread document. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class ThreadSubCollection {
  messages,
};

template <>
struct CodedEnumTable<ThreadSubCollection> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<ThreadSubCollection, std::string_view>, 1> cases{{
      {ThreadSubCollection::messages, "messages"},
  }};
};

}  // namespace tavrine
