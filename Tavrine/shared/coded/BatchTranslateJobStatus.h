#pragma once
// How a batch machine-translation job ended. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class BatchTranslateJobStatus {
  successful,
  canceled,
};

template <>
struct CodedEnumTable<BatchTranslateJobStatus> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<BatchTranslateJobStatus, std::string_view>, 2> cases{{
      {BatchTranslateJobStatus::successful, "successful"},
      {BatchTranslateJobStatus::canceled, "canceled"},
  }};
};

}  // namespace tavrine
