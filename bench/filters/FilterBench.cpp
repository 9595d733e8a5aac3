// Applying a five-criterion filter to a large project.
#include <benchmark/benchmark.h>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "Tavrine/projects/TavrineCountry.h"

namespace tavrine {
namespace {

using FM = FilteringMethod;

// Holds one project with English as its base and ten more languages, its keys, and the filter with
// the applicator that runs it. The constructor needs the project's languages first: the
// applicator's generator is handed the project, and the keys' values are made from its language
// list. The milestones stay empty, as the filter sets no criterion on them.
struct Fixture {
  ProjectViewModel project;
  std::vector<TranslationKeyViewModel> keys;
  std::unique_ptr<FilterApplicatorImpl> applicator;
  FilterViewModel filter;
  std::vector<MilestoneViewModel> milestones;

  explicit Fixture(int keyCount) {
    const char* locales[] = {"fr", "de", "es", "it", "ja", "ko", "nl", "pt_BR", "sv", "zh_Hans"};
    auto& languages = LanguageProviderImpl::shared();
    project.id = "p";
    project.baseLanguage = languages.languageForStoredLocaleId("en");
    for (const char* id : locales) project.additionalLanguages.push_back(languages.languageForStoredLocaleId(id));
    applicator = std::make_unique<FilterApplicatorImpl>(
        std::make_shared<EmptyTranslationsGeneratorImpl>(project, "u"),
        std::make_shared<TranslatabilityImpl>(LegacyCountryProviderImpl::shared(), languages,
                                              std::make_shared<CountryAssociationImpl>()));
    StatusViewModel done;
    done.id = "status_done";
    StatusViewModel review;
    review.id = "status_review";
    keys.reserve(keyCount);
    for (int i = 0; i < keyCount; ++i) {
      TranslationKeyViewModel k;
      k.id = "screen_" + std::to_string(i % 500) + "_label_" + std::to_string(i);
      k.key = k.id;
      TagViewModel tag;
      tag.id = i % 3 == 0 ? "tag_release" : "tag_other";
      k.setTags({tag});
      // n decides placeholder and status: every fourth value has a placeholder and every fifth is
      // in review, so both hold where n is a multiple of 20. Key 15 reaches that in its sixth
      // additional language, with n = 15 + 5 = 20.
      auto add = [&](const KnownLanguage& language, bool base, int n) {
        TranslationValueViewModel v;
        v.isBaseValue = base;
        v.localeId = language.localeId;
        v.pluralForm = singularForm(language.baseLanguage);
        v.phrase = (n % 4 == 0 ? "Open [%1$s] items on screen " : "Open items on screen ") + std::to_string(i);
        v.translationStatus = n % 5 == 0 ? review : done;
        k.translationValues[v.id()] = v;
      };
      add(project.baseLanguage, true, i);
      // Every seventh key misses one translation.
      for (std::size_t l = 0; l < project.additionalLanguages.size(); ++l) {
        // Key 14 lacks its fifth additional language, since 14 % 10 = 4; key 21 lacks its second.
        if (i % 7 == 0 && l == std::size_t(i) % project.additionalLanguages.size()) continue;
        add(project.additionalLanguages[l], false, i + int(l));
      }
      keys.push_back(std::move(k));
    }
    // The benchmark sets the technique and the tag anew on each call; the other four criteria stay
    // as they are set here.
    filter.technique = FilterTechnique::matchAll;
    filter.translationStatus = IdBasedFilter{FM::equals, {"status_review"}};
    filter.tag = IdBasedFilter{FM::doesHave, {"tag_release"}};
    filter.isBlank = MethodBasedFilter{FM::isNot};
    filter.hasPlaceholder = MethodBasedFilter{FM::doesHave};
    // Both phrases contain these words only when case is ignored.
    filter.translation = QueryBasedFilter{FM::contains, "ITEMS on"};
  }
};

// `tagFirstDecides`: the tag criterion excludes two keys in three before any
// value is read; otherwise every key reaches the value criteria.
void BM_ApplyFiveCriteria(benchmark::State& state, FilterTechnique technique, bool tagFirstDecides) {
  // Static, so the 100,000 keys are built once, outside the timed loop, and shared by the three
  // registered variants. That is why the two fields below are assigned on each call: the values of
  // an earlier variant would otherwise remain.
  static Fixture fixture(100'000);
  fixture.filter.technique = technique;
  // A third of the keys, 33,334 of 100,000, carry tag_release. No key carries tag_none, so its
  // negation holds for all of them.
  fixture.filter.tag = tagFirstDecides ? IdBasedFilter{FM::doesHave, {"tag_release"}}
                                       : IdBasedFilter{FM::doesNotHave, {"tag_none"}};
  std::size_t selected = 0;
  for (auto _ : state) {
    auto result = fixture.applicator->keysMatchingFilter(fixture.keys, fixture.filter, fixture.milestones,
                                                         fixture.project);
    selected = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["keys"] = double(fixture.keys.size());
  state.counters["selected"] = double(selected);
}

BENCHMARK_CAPTURE(BM_ApplyFiveCriteria, matchAll, FilterTechnique::matchAll, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyFiveCriteria, matchAllEveryKeyReadsValues, FilterTechnique::matchAll, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyFiveCriteria, matchAny, FilterTechnique::matchAny, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrine

BENCHMARK_MAIN();
