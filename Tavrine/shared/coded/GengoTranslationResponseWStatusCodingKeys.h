#pragma once
// Coding keys of a job-submission response. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GengoTranslationResponseWStatusCodingKeys {
  status,
  response,
  errorInfo,
};

template <>
struct CodedEnumTable<GengoTranslationResponseWStatusCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<GengoTranslationResponseWStatusCodingKeys, std::string_view>, 3> cases{{
      {GengoTranslationResponseWStatusCodingKeys::status, "opstat"},
      {GengoTranslationResponseWStatusCodingKeys::response, "response"},
      {GengoTranslationResponseWStatusCodingKeys::errorInfo, "err"},
  }};
};

}  // namespace tavrine
