#pragma once
// Into which of a project's target languages a key needs translating, given
// the features it is tied to. The answer is the all-languages language alone
// or a subset of the project's additional languages; empty means none.

#include <memory>
#include <string>
#include <vector>

#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

struct FeatureViewModel;
struct ProjectViewModel;
class LanguageProvider;
class LegacyCountryProvider;
class CountryAssociation;

class Translatability {
 public:
  virtual ~Translatability() = default;
  virtual std::vector<KnownLanguage> translatableLanguages(const std::vector<FeatureViewModel>& features,
                                                           const ProjectViewModel& project,
                                                           bool resolveRegionlessLanguages) const = 0;
  // The explanation shown under a key's feature selection.
  virtual std::string explanationFooter(const std::vector<FeatureViewModel>& features,
                                        const std::vector<KnownLanguage>& translatableLanguages,
                                        const ProjectViewModel& project) const = 0;
};

// Whether a language is in an answer of translatableLanguages.
bool isTranslatable(const std::vector<KnownLanguage>& answer, const KnownLanguage& language);

class TranslatabilityImpl : public Translatability {
 public:
  TranslatabilityImpl(const LegacyCountryProvider& countries, const LanguageProvider& languages,
                      std::shared_ptr<const CountryAssociation> association);

  std::vector<KnownLanguage> translatableLanguages(const std::vector<FeatureViewModel>& features,
                                                   const ProjectViewModel& project,
                                                   bool resolveRegionlessLanguages) const override;
  std::string explanationFooter(const std::vector<FeatureViewModel>& features,
                                const std::vector<KnownLanguage>& translatableLanguages,
                                const ProjectViewModel& project) const override;

 private:
  const LegacyCountryProvider& countries_;
  const LanguageProvider& languages_;
  std::shared_ptr<const CountryAssociation> association_;
};

}  // namespace tavrine
