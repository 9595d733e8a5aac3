#pragma once
// Sub-collections below an organisation document. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class OrgSubCollection {
  terms,
  creditCards,
  billingAddresses,
  gitIntegrations,
};

template <>
struct CodedEnumTable<OrgSubCollection> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<OrgSubCollection, std::string_view>, 4> cases{{
      {OrgSubCollection::terms, "terms"},
      {OrgSubCollection::creditCards, "creditCards"},
      {OrgSubCollection::billingAddresses, "billingAddresses"},
      {OrgSubCollection::gitIntegrations, "gitIntegrations"},
  }};
};

}  // namespace tavrine
