/*
 * Checks the translation between a built-in country request and the module picker, in both
 * directions. A CountrySelectionConfig filled in by position goes through
 * modulePickerConfiguration, and the fields of the result are read back for each opener;
 * makeModuleCountryPicker must then give a picker that carries the expected button choice. The
 * second test sends module countries through builtInCountries. Nothing is presented, so results
 * are read as soon as a call returns.
 */
#include "Tavrine/pickers/CountryPickerRouting.h"

#include <gtest/gtest.h>

#include "platform/strings/Strings.h"

using namespace tavrine;
namespace c = tavrine::countries;

namespace {

std::vector<std::string> codes(const c::CountrySet& set) {
  std::vector<std::string> out;
  for (const auto& country : set) out.push_back(country->alpha2Code());
  return out;
}

TEST(CountryPickerRouting, EachOpenerGetsTheModulePickerItAskedFor) {
  auto provider = std::make_shared<c::CountryProviderImpl>();
  const auto& table = LegacyCountryProviderImpl::shared();
  // The fields run: several choices allowed, Worldwide shown, roster, roster note, close after one
  // choice, earlier choices. A lower-case "de" still finds DE, as the codes read back below show.
  CountrySelectionConfig project{true, false, {}, "", false, {table.countryByAlpha2("FR"), table.countryByAlpha2("de")}};
  auto forProject = modulePickerConfiguration(project, *provider, CountryPickerOpener::projectForm);
  // The project's countries are hidden instead of shown as chosen.
  EXPECT_EQ(codes(forProject.excludedCountries), (std::vector<std::string>{"FR", "DE"}));
  EXPECT_TRUE(forProject.preselectedCountries.empty());
  EXPECT_TRUE(forProject.canMultiSelect);
  EXPECT_EQ(forProject.macConfiguration.bottomToolbarHeight, 34);

  // Worldwide counts as a roster entry of its own, hence a size of 2 for Italy plus Worldwide. Its
  // localized name is filled in here, while the billing request, which does not show Worldwide,
  // leaves it empty.
  CountrySelectionConfig feature{true, true, {table.countryByAlpha2("IT"), TavrineCountry::worldwide()},
                                 "Only where the app is sold", false, {table.countryByAlpha2("IT")}};
  auto forFeature = modulePickerConfiguration(feature, *provider, CountryPickerOpener::featureForm);
  EXPECT_EQ(forFeature.countryRoster.size(), 2u);
  EXPECT_EQ(forFeature.rosterJustification, "Only where the app is sold");
  EXPECT_EQ(codes(forFeature.preselectedCountries), (std::vector<std::string>{"IT"}));
  EXPECT_EQ(forFeature.localizedWorldWide, platform::strings::localized("common_worldwide"));
  EXPECT_TRUE(forFeature.excludedCountries.empty());

  CountrySelectionConfig billing{false, false, {}, "", true, {}};
  auto forBilling = modulePickerConfiguration(billing, *provider, CountryPickerOpener::billingAddressForm);
  EXPECT_FALSE(forBilling.canMultiSelect);
  EXPECT_TRUE(forBilling.dismissAfterFirstSelection);
  EXPECT_EQ(forBilling.buttonDisplayOption, c::ToolbarButtonsDisplayOption::displayCancelButtonOnly);
  EXPECT_TRUE(forBilling.localizedWorldWide.empty());

  // The billing form hands over the whole configuration, so its bottom bar shows only Cancel.
  auto picker = makeModuleCountryPicker(billing, provider, CountryPickerOpener::billingAddressForm, nullptr);
  EXPECT_EQ(picker->countryPickerConfiguration().buttonDisplayOption,
            c::ToolbarButtonsDisplayOption::displayCancelButtonOnly);
  auto projectPicker = makeModuleCountryPicker(project, provider, CountryPickerOpener::projectForm, nullptr);
  EXPECT_EQ(projectPicker->countryPickerConfiguration().buttonDisplayOption,
            c::ToolbarButtonsDisplayOption::displayBothButtons);
}

TEST(CountryPickerRouting, AnswersMapBackByAlpha2Code) {
  auto provider = std::make_shared<c::CountryProviderImpl>();
  // The checks by index rely on one record for each country given, in the same order. The
  // lower-case "ch" comes back as CH.
  const auto answer = builtInCountries({provider->countryWithAlpha2Code("ch"), c::Country::worldwide(), c::Country::unknown()});
  ASSERT_EQ(answer.size(), 3u);
  EXPECT_EQ(answer[0].alpha2Code, "CH");
  EXPECT_EQ(answer[1], TavrineCountry::worldwide());
  EXPECT_EQ(answer[2], TavrineCountry::unknownCountry());
}

}  // namespace
