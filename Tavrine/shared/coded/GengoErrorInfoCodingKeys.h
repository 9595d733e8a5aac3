#pragma once
// Coding keys of the error object of a response. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GengoErrorInfoCodingKeys {
  code,
  message,
};

template <>
struct CodedEnumTable<GengoErrorInfoCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<GengoErrorInfoCodingKeys, std::string_view>, 2> cases{{
      {GengoErrorInfoCodingKeys::code, "code"},
      {GengoErrorInfoCodingKeys::message, "msg"},
  }};
};

}  // namespace tavrine
