/*
 * Works out which additional languages of a project a key needs, given the countries its features
 * open or close, and words the result for the user. Languages are split by whether their country
 * is known, filtered against the available countries or, failing those, the unavailable ones, and
 * sorted by display name. A single all-languages entry means no restriction; isTranslatable and
 * explanationFooter both recognise it in the list.
 */
#include "Tavrine/batch_translate/rules/Translatability.h"

#include <algorithm>
#include <map>
#include <set>

#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/TextCompare.h"
#include "platform/strings/Strings.h"

namespace tavrine {

bool isTranslatable(const std::vector<KnownLanguage>& answer, const KnownLanguage& language) {
  return std::any_of(answer.begin(), answer.end(), [&](const KnownLanguage& l) {
    // The all-languages entry matches whatever language is asked for; an empty answer matches
    // none.
    return l.id == language.id || l.localeId == KnownLanguage::allLanguagesLocaleId;
  });
}

// The association must not be null, since translatableLanguages calls it without a check.
TranslatabilityImpl::TranslatabilityImpl(const LegacyCountryProvider& countries, const LanguageProvider& languages,
                                         std::shared_ptr<const CountryAssociation> association)
    : countries_(countries), languages_(languages), association_(std::move(association)) {}

std::vector<KnownLanguage> TranslatabilityImpl::translatableLanguages(const std::vector<FeatureViewModel>& features,
                                                                      const ProjectViewModel& project,
                                                                      bool resolveRegionlessLanguages) const {
  const std::string unknown = TavrineCountry::unknownCountry().alpha3Code;
  const std::string worldwide = TavrineCountry::worldwide().alpha3Code;
  const std::set<std::string> available = association_->availableCountries(features);
  const std::set<std::string> unavailable = association_->unavailableCountries(features);
  // Answers that need no language lookups.
  if (available.count(worldwide) || (available.empty() && unavailable.empty())) {
    // Both sets are empty, for example, when the only feature is notAvailable and lists Worldwide:
    // there is nothing to filter by.
    return {KnownLanguage::makeAllLanguages()};
  }
  // Languages carry alpha-2 codes while the country sets hold alpha-3 codes, so each code is
  // translated before it is compared.
  auto countryOf = [&](const std::string& alpha2) { return countries_.countryByAlpha2(alpha2).alpha3Code; };

  std::vector<std::pair<KnownLanguage, std::string>> regional;
  std::vector<KnownLanguage> regionless;
  for (const auto& language : project.additionalLanguages) {
    // A country code the provider resolves to the unknown country is treated like a missing one,
    // and the language counts as regionless.
    std::string country = language.countryCode ? countryOf(*language.countryCode) : unknown;
    if (country != unknown) {
      regional.emplace_back(language, country);
    } else {
      regionless.push_back(language);
    }
  }
  // An empty set means that the project sets no limit, not that its software is available nowhere.
  std::set<std::string> software;
  for (const auto& c : project.softwareAvailability) software.insert(c.alpha3Code);

  std::vector<KnownLanguage> answer;
  // Keeps the answer free of duplicates, even if the project lists a language twice.
  auto add = [&](const KnownLanguage& language) {
    if (std::none_of(answer.begin(), answer.end(), [&](const KnownLanguage& l) { return l == language; })) {
      answer.push_back(language);
    }
  };
  if (resolveRegionlessLanguages) {
    for (const auto& language : regionless) {
      // The countries that speak for a regionless language: those of the supported variants with
      // the same language code.
      std::set<std::string> spokenIn;
      for (const auto& [localeId, known] : languages_.supportedLanguages()) {
        if (known.languageCode != language.languageCode || !known.countryCode) continue;
        std::string country = countryOf(*known.countryCode);
        if (country == unknown) continue;
        // A country that a regional variant in the project already serves does not count for the
        // plain language. With en and en_US in the project and only the USA available, en_US is
        // added and en is not.
        bool covered = std::any_of(regional.begin(), regional.end(), [&](const auto& entry) {
          return entry.first.languageCode == language.languageCode && entry.second == country;
        });
        // Countries where the project's software is not offered are left out too, once the project
        // names any.
        if (covered || (!software.empty() && !software.count(country))) continue;
        spokenIn.insert(country);
      }
      if (!available.empty()) {
        // One shared country is enough. A language whose spokenIn stayed empty is dropped here,
        // and likewise in the branch below.
        if (std::any_of(spokenIn.begin(), spokenIn.end(), [&](const std::string& c) { return available.count(c); })) {
          add(language);
        }
      } else if (!unavailable.empty()) {
        // With only unavailable countries known, one country outside that set keeps the language;
        // it is dropped when all its countries are closed.
        if (std::any_of(spokenIn.begin(), spokenIn.end(), [&](const std::string& c) { return !unavailable.count(c); })) {
          add(language);
        }
      }
    }
  } else {
    // Without resolving, regionless languages are kept whatever the features say, since they have
    // no country to compare.
    for (const auto& language : regionless) add(language);
  }

  // Available countries take precedence: once there are any, the unavailable ones are not
  // consulted.
  if (!available.empty()) {
    if (available.count(worldwide)) return {KnownLanguage::makeAllLanguages()};
    for (const auto& [language, country] : regional) {
      if (available.count(country)) add(language);
    }
  } else if (!unavailable.empty()) {
    for (const auto& [language, country] : regional) {
      if (!unavailable.count(country)) add(language);
    }
  } else {
    return {KnownLanguage::makeAllLanguages()};
  }
  // The stable sort leaves names that compare equal in the order they were added, regionless
  // languages before regional ones.
  std::stable_sort(answer.begin(), answer.end(), [](const KnownLanguage& a, const KnownLanguage& b) {
    return compareCaseInsensitive(a.localizedNameAndCountry, b.localizedNameAndCountry) < 0;
  });
  return answer;
}

std::string TranslatabilityImpl::explanationFooter(const std::vector<FeatureViewModel>& features,
                                                   const std::vector<KnownLanguage>& translatable,
                                                   const ProjectViewModel& project) const {
  using platform::strings::localized;
  // Has to come first: without features the list holds the all-languages entry, which would
  // otherwise bring up the worldwide text.
  if (features.empty()) return localized("no_selected_feature_explanation");
  if (translatable.empty()) return localized("selected_features_no_translatable_language_explanation");
  // front() depends on the empty list having been dealt with above.
  if (translatable.size() == 1 && translatable.front().isAllLanguages()) {
    return localized("worldwide_feature_explanation");
  }
  if (translatable.size() == 1) {
    std::size_t covered = 0;
    for (const auto& language : project.additionalLanguages) {
      if (language == translatable.front()) ++covered;
    }
    // True when the project has no language besides the translatable one. With German alone it is
    // 1 of 1 and the features change nothing; with German and French it is 1 of 2, and the names
    // are listed below.
    if (covered == project.additionalLanguages.size()) {
      return localized("selected_features_do_not_change_translatable_languages_explanation");
    }
  }
  std::string names;
  for (const auto& language : translatable) {
    // The separator goes before every name but the first, so none trails at the end.
    if (!names.empty()) names += ", ";
    names += language.localizedNameAndCountry;
  }
  return platform::strings::localizedFormat("selected_features_explanation", {names});
}

}  // namespace tavrine
