#pragma once
// Coding keys of the e-mail service's mail-send request. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SendGridEmailPayloadCodingKeys {
  personalizations,
  from,
  replyTo,
  subject,
  templateId,
};

template <>
struct CodedEnumTable<SendGridEmailPayloadCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<SendGridEmailPayloadCodingKeys, std::string_view>, 5> cases{{
      {SendGridEmailPayloadCodingKeys::personalizations, "personalizations"},
      {SendGridEmailPayloadCodingKeys::from, "from"},
      {SendGridEmailPayloadCodingKeys::replyTo, "reply_to"},
      {SendGridEmailPayloadCodingKeys::subject, "subject"},
      {SendGridEmailPayloadCodingKeys::templateId, "template_id"},
  }};
};

}  // namespace tavrine
