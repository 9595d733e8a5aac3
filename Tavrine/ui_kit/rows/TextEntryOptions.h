#pragma once
// Options of the forms' text-entry rows over the built-in country table. The
// forms that hold one call nothing of it, so it offers no operations yet; it
// keeps the table the billing-address form would find the user's country in.

namespace tavrine {

class LegacyCountryProvider;

class TextEntryOptionsProvider {
 public:
  virtual ~TextEntryOptionsProvider() = default;
};

class TextEntryOptionsProviderImpl : public TextEntryOptionsProvider {
 public:
  explicit TextEntryOptionsProviderImpl(const LegacyCountryProvider& countryProvider)
      : countryProvider(countryProvider) {}

  const LegacyCountryProvider& countryProvider;
};

}  // namespace tavrine
