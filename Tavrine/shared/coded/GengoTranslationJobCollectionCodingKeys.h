#pragma once
// Coding keys of a job submission. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GengoTranslationJobCollectionCodingKeys {
  jobs,
  comment,
};

template <>
struct CodedEnumTable<GengoTranslationJobCollectionCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<GengoTranslationJobCollectionCodingKeys, std::string_view>, 2> cases{{
      {GengoTranslationJobCollectionCodingKeys::jobs, "jobs"},
      {GengoTranslationJobCollectionCodingKeys::comment, "comment"},
  }};
};

}  // namespace tavrine
