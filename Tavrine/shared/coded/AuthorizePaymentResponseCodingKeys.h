#pragma once
// Coding keys of the payment-authorisation response. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class AuthorizePaymentResponseCodingKeys {
  paymentId,
  secret,
};

template <>
struct CodedEnumTable<AuthorizePaymentResponseCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<AuthorizePaymentResponseCodingKeys, std::string_view>, 2> cases{{
      {AuthorizePaymentResponseCodingKeys::paymentId, "paymentId"},
      {AuthorizePaymentResponseCodingKeys::secret, "clientSecret"},
  }};
};

}  // namespace tavrine
