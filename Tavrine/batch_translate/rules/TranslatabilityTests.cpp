/*
 * Checks which project languages a key needs, and the footer text that explains the choice,
 * against the shared country and language tables. Cases written as country codes and locale ids
 * pass through small builders into the fixture, which fills a project, runs the real
 * implementation and returns sorted ids. Sorting lets a case list the languages it expects without
 * relying on the order of the answer. The last test skips that helper, because the footer needs
 * the language values themselves.
 */
#include <gtest/gtest.h>

#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace translatability_tests {

const LegacyCountryProviderImpl& countries() { return LegacyCountryProviderImpl::shared(); }

KnownLanguage language(const std::string& localeId) {
  return LanguageProviderImpl::shared().languageForStoredLocaleId(localeId);
}

// The code "_W" is handled apart, since Worldwide comes from its own factory and not from the
// alpha-2 lookup.
FeatureViewModel feature(FeatureAvailability availability, std::vector<std::string> alpha2Codes) {
  FeatureViewModel f;
  f.availability = availability;
  for (const auto& code : alpha2Codes) {
    f.availableIn.push_back(code == "_W" ? TavrineCountry::worldwide() : countries().countryByAlpha2(code));
  }
  return f;
}

class TranslatabilityTest : public ::testing::Test {
 protected:
  // Both project lists are cleared first, so one test can call this several times without
  // languages or countries carrying over. Regionless languages are resolved in each call.
  std::vector<std::string> answer(const std::vector<FeatureViewModel>& features, std::vector<std::string> locales,
                                  std::vector<std::string> software = {}) {
    project.additionalLanguages.clear();
    for (const auto& id : locales) project.additionalLanguages.push_back(language(id));
    project.softwareAvailability.clear();
    for (const auto& code : software) project.softwareAvailability.push_back(countries().countryByAlpha2(code));
    std::vector<std::string> ids;
    for (const auto& l : impl.translatableLanguages(features, project, true)) ids.push_back(l.localeId);
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  ProjectViewModel project;
  // Holds the two shared tables by reference, so they have to outlive the fixture.
  TranslatabilityImpl impl{countries(), LanguageProviderImpl::shared(), std::make_shared<CountryAssociationImpl>()};
};

using Ids = std::vector<std::string>;
constexpr auto available = FeatureAvailability::available;
constexpr auto notAvailable = FeatureAvailability::notAvailable;

TEST_F(TranslatabilityTest, AllLanguagesWhenNothingRestricts) {
  EXPECT_EQ(answer({}, {"fr", "de"}), Ids{"_all_"});
  EXPECT_EQ(answer({feature(available, {"_W"})}, {"fr"}), Ids{"_all_"});
  // A not-available feature listing Worldwide restricts nothing.
  EXPECT_EQ(answer({feature(notAvailable, {"_W"})}, {"fr"}), Ids{"_all_"});
}

TEST_F(TranslatabilityTest, RegionalAndRegionlessLanguages) {
  EXPECT_EQ(answer({feature(available, {"CA"})}, {"fr_CA", "fr_FR", "de"}), Ids{"fr_CA"});
  // The regional fr_CA covers Canada, so plain fr is not needed for it.
  EXPECT_EQ(answer({feature(available, {"CA"})}, {"fr", "fr_CA"}), Ids{"fr_CA"});
  // Here fr_CA speaks for Canada and not for France, so plain fr is the one that remains.
  EXPECT_EQ(answer({feature(available, {"FR"})}, {"fr", "fr_CA"}), Ids{"fr"});
  // Software sold only in France: Belgium drops out of the countries of fr.
  EXPECT_EQ(answer({feature(available, {"BE"})}, {"fr"}, {"FR"}), Ids{});
  // Excluding Germany removes only de_DE. Plain de stays in the answer, although Germany is the
  // country left out.
  EXPECT_EQ(answer({feature(notAvailable, {"DE"})}, {"de_DE", "de_AT", "fr_FR", "de"}),
            (Ids{"de", "de_AT", "fr_FR"}));
}

TEST_F(TranslatabilityTest, FooterAndMembership) {
  using platform::strings::localized;
  FeatureViewModel inCanada = feature(available, {"CA"});
  project.additionalLanguages = {language("fr_CA")};
  auto one = impl.translatableLanguages({inCanada}, project, true);
  EXPECT_EQ(impl.explanationFooter({}, {KnownLanguage::makeAllLanguages()}, project),
            localized("no_selected_feature_explanation"));
  EXPECT_EQ(impl.explanationFooter({inCanada}, {}, project),
            localized("selected_features_no_translatable_language_explanation"));
  // The answer is passed in by hand: with the same Canadian feature, the all-languages answer
  // alone switches the footer to the worldwide text.
  EXPECT_EQ(impl.explanationFooter({inCanada}, {KnownLanguage::makeAllLanguages()}, project),
            localized("worldwide_feature_explanation"));
  // fr_CA is the project's single additional language and is also the whole answer, so the
  // selection leaves nothing out.
  EXPECT_EQ(impl.explanationFooter({inCanada}, one, project),
            localized("selected_features_do_not_change_translatable_languages_explanation"));
  EXPECT_TRUE(isTranslatable({KnownLanguage::makeAllLanguages()}, language("de")));
  EXPECT_FALSE(isTranslatable(one, language("de")));
  EXPECT_TRUE(isTranslatable(one, language("fr_CA")));
}

}  // namespace translatability_tests
}  // namespace tavrine
