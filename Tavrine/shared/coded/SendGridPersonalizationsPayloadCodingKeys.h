#pragma once
// Coding keys of one element of `personalizations`. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SendGridPersonalizationsPayloadCodingKeys {
  to,
  cc,
  bcc,
  dynamicTemplateData,
};

template <>
struct CodedEnumTable<SendGridPersonalizationsPayloadCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<SendGridPersonalizationsPayloadCodingKeys, std::string_view>, 4> cases{{
      {SendGridPersonalizationsPayloadCodingKeys::to, "to"},
      {SendGridPersonalizationsPayloadCodingKeys::cc, "cc"},
      {SendGridPersonalizationsPayloadCodingKeys::bcc, "bcc"},
      {SendGridPersonalizationsPayloadCodingKeys::dynamicTemplateData, "dynamic_template_data"},
  }};
};

}  // namespace tavrine
