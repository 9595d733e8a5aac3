#pragma once
// Property-list coding of an organisation and its address, as the user
// settings store them. Keys are the field names ("autoAddCountry" for
// automaticallyAddCountries); decoding throws platform::plist::DecodingError.

#include "Tavrine/organizations/OrganizationViewModel.h"
#include "platform/plist/Coding.h"

template <>
struct platform::plist::Coding<tavrine::AddressViewModel> {
  static Value encode(const tavrine::AddressViewModel& address);
  static tavrine::AddressViewModel decode(const Value& value);
};

template <>
struct platform::plist::Coding<tavrine::OrganizationViewModel> {
  static Value encode(const tavrine::OrganizationViewModel& organization);
  static tavrine::OrganizationViewModel decode(const Value& value);
};
