#pragma once
// The format of the texts in a machine-translation request. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class MimeType {
  text,
  html,
};

template <>
struct CodedEnumTable<MimeType> {
  static constexpr unsigned traits = 0u;
  static constexpr std::array<CodedCase<MimeType, std::string_view>, 2> cases{{
      {MimeType::text, "text"},
      {MimeType::html, "html"},
  }};
};

}  // namespace tavrine
