#pragma once
// Coding keys of the payment-authorisation request. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class AuthorizePaymentRequestCodingKeys {
  amountInCents,
  currency,
  stripeCustomerId,
};

template <>
struct CodedEnumTable<AuthorizePaymentRequestCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<AuthorizePaymentRequestCodingKeys, std::string_view>, 3> cases{{
      {AuthorizePaymentRequestCodingKeys::amountInCents, "centAmount"},
      {AuthorizePaymentRequestCodingKeys::currency, "currencyCode"},
      {AuthorizePaymentRequestCodingKeys::stripeCustomerId, "stripeCustomerId"},
  }};
};

}  // namespace tavrine
