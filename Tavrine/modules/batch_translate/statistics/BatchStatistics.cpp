/*
 * Counts blank translations in parallel and joins the partial counts into one result. calculate()
 * spreads the keys over groups by bucket, calculateGroup() wraps each group in a stream that runs
 * countGroup() when subscribed, and merge() adds up the parts once every group has reported. The
 * streams own their keys and settings but refer to the calculator weakly, so it has to be alive
 * when they run.
 */
#include "Tavrine/modules/batch_translate/statistics/BatchStatistics.h"

#include <cstdio>
#include <optional>
#include <string>

#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;

using Keys = std::vector<TranslationKeyViewModel>;
using Languages = std::unordered_set<KnownLanguage>;

namespace {

// Builds the id under which a key stores a value, for example "de|~|one". It must match the keys
// of translationValues exactly, since a failed lookup counts as a blank value.
std::string valueId(const KnownLanguage& language, PluralForm form) {
  return translationValueId(language.localeId, toRaw(form));
}

// The number of blank values of `key` in `language`: every plural form of a
// plural key, else the one singular value.
std::int64_t blankCount(const TranslationKeyViewModel& key, const KnownLanguage& language) {
  // The singular form depends on the language. Japanese has only "other", so a text stored under
  // "ja|~|one" is not found and the value counts as blank.
  if (!key.isPlural) return isBlankValue(key, valueId(language, singularForm(language.baseLanguage))) ? 1 : 0;
  std::int64_t n = 0;
  // A Russian value set has four forms, so a plural key without any Russian text adds 4. One with
  // French "one" and "other" but no "many" adds 1.
  for (PluralForm form : pluralForms(language.baseLanguage)) n += isBlankValue(key, valueId(language, form)) ? 1 : 0;
  return n;
}

// Adds the groups in the order given, so excludedKeys lists group 0 first. The project comes from
// the argument, which keeps it set even when no group has any keys.
BatchStatisticsViewModel merge(const std::vector<BatchStatisticsViewModel>& groups, const ProjectViewModel& project) {
  BatchStatisticsViewModel total;
  total.projectSettings = project;
  for (const auto& g : groups) {
    total.numberOfKeysThatCanBeTranslated += g.numberOfKeysThatCanBeTranslated;
    total.totalNumberOfBlankTranslations += g.totalNumberOfBlankTranslations;
    total.keysWithAtLeastOneBlankTranslation.insert(g.keysWithAtLeastOneBlankTranslation.begin(),
                                                    g.keysWithAtLeastOneBlankTranslation.end());
    for (const auto& [language, n] : g.blankTranslationsPerLanguage) total.blankTranslationsPerLanguage[language] += n;
    total.excludedKeys.insert(total.excludedKeys.end(), g.excludedKeys.begin(), g.excludedKeys.end());
  }
  return total;
}

}  // namespace

bool isBlankValue(const TranslationKeyViewModel& key, const std::string& id) {
  auto it = key.translationValues.find(id);
  if (it == key.translationValues.end()) return true;
  const auto& value = it->second;
  // Comes before the text check, so an empty phrase held by a task or order counts as filled. For
  // a base value this means that the key is not excluded.
  if (value.associatedTaskId || value.associatedConfirmationCode) return false;
  return isBlank(value.phrase.string);
}

BatchStatisticsCalculatorImpl::BatchStatisticsCalculatorImpl(std::shared_ptr<const Translatability> rules,
                                                             rx::SchedulerPtr scheduler)
    : translatability(std::move(rules)), keysIoScheduler(std::move(scheduler)) {}

rx::Observable<BatchStatisticsViewModel> BatchStatisticsCalculatorImpl::calculate(const Keys& keys,
                                                                                 const ProjectViewModel& project,
                                                                                 const Languages& languages) {
  // All groups are created, even empty ones: combineLatest emits only after every stream has
  // emitted, and an empty group still reports zeros.
  std::vector<Keys> groups(groupCount);
  for (const auto& key : keys) {
    // In C++ the remainder of a negative number is negative or zero, so it is shifted into 0 to 3
    // before it becomes an index. Bucket -1 gives -1, then 3; bucket 23 gives 3, then 7, then 3
    // again.
    const auto remainder = ((key.bucket % groupCount) + groupCount) % groupCount;
    groups[static_cast<std::size_t>(remainder)].push_back(key);
  }
  std::vector<rx::Observable<BatchStatisticsViewModel>> streams;
  for (auto& group : groups) {
    // The group is moved into a shared constant vector, so the stream can outlive this call
    // without copying the keys again. Subscribing on the scheduler puts the counting there, which
    // lets groups run side by side if it is concurrent.
    streams.push_back(calculateGroup(std::make_shared<const Keys>(std::move(group)), project, languages)
                          .subscribeOn(keysIoScheduler)
                          .observeOn(keysIoScheduler));
  }
  // Each group emits once and does not complete, so the combined stream emits once per
  // subscription, when the slowest group is done, and then stays open.
  return rx::combineLatest(std::move(streams))
      .observeOn(keysIoScheduler)
      .map([project](const std::vector<BatchStatisticsViewModel>& parts) { return merge(parts, project); })
      .doOnNext([](const BatchStatisticsViewModel&) {
        std::printf("%s finished calculating batch statistics\n",
                    formattedInCurrentTimeZone(now(), DateFormat::logStamp).c_str());
        // Flushed at once, so the line shows even when stdout is buffered.
        std::fflush(stdout);
      });
}

rx::Observable<BatchStatisticsViewModel> BatchStatisticsCalculatorImpl::calculateGroup(std::shared_ptr<const Keys> keys,
                                                                                      const ProjectViewModel& project,
                                                                                      const Languages& languages) {
  // A weak reference keeps a waiting stream from holding the calculator alive. If it is gone when
  // a group starts, that group stays silent, and so does the combined result.
  std::weak_ptr<BatchStatisticsCalculatorImpl> weak = weak_from_this();
  // The project and languages are captured by copy, because the references passed in may be gone
  // by the time someone subscribes.
  return rx::Observable<BatchStatisticsViewModel>::create(
      [weak, keys, project, languages](rx::AnyObserver<BatchStatisticsViewModel> observer) {
        // No completion: the caller keeps or ends the subscription.
        if (auto self = weak.lock()) observer.onNext(self->countGroup(*keys, project, languages));
        return rx::Disposable();
      });
}

BatchStatisticsViewModel BatchStatisticsCalculatorImpl::countGroup(const Keys& keys, const ProjectViewModel& project,
                                                                  const Languages& languages) const {
  BatchStatisticsViewModel part;
  part.projectSettings = project;
  for (const auto& key : keys) {
    // The base value is looked up under the singular form even for plural keys, so a plural key
    // with only "en|~|other" is excluded.
    if (isBlankValue(key, valueId(project.baseLanguage, singularForm(project.baseLanguage.baseLanguage)))) {
      part.excludedKeys.push_back(key);
      continue;
    }
    // Asked at most once per key, and only when some language needs it.
    std::optional<std::vector<KnownLanguage>> translatable;
    std::int64_t keyBlanks = 0;
    for (const auto& language : project.additionalLanguages) {
      // These cheap checks come before the translatability question, so a key with no chosen
      // target language never asks it.
      if (language == project.baseLanguage || !languages.contains(language)) continue;
      if (!translatable) translatable = translatability->translatableLanguages(key.features(), project, true);
      if (!isTranslatable(*translatable, language)) continue;
      const std::int64_t n = blankCount(key, language);
      // Leaving early matters: the += below would otherwise create an entry with zero for a
      // language that has no blanks.
      if (n < 1) continue;
      keyBlanks += n;
      part.blankTranslationsPerLanguage[language] += n;
    }
    if (keyBlanks > 0) {
      part.keysWithAtLeastOneBlankTranslation.insert(key);
      part.totalNumberOfBlankTranslations += keyBlanks;
    }
  }
  // Keys that are already fully translated, or that need no language, are still counted here; only
  // a blank base value takes a key out.
  part.numberOfKeysThatCanBeTranslated =
      static_cast<std::int64_t>(keys.size()) - static_cast<std::int64_t>(part.excludedKeys.size());
  return part;
}

}  // namespace tavrine

// The project goes in by id alone. Equal statistics have equal ids, so equal objects still hash
// alike, and those that differ only in other settings are told apart by operator==.
std::size_t std::hash<tavrine::BatchStatisticsViewModel>::operator()(const tavrine::BatchStatisticsViewModel& s) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, s.projectSettings.id);
  tavrine::hashCombine(h, s.numberOfKeysThatCanBeTranslated);
  // Equal sets may iterate in different orders, so the sets and maps need a hash that ignores
  // order. excludedKeys is a vector whose order is part of equality, so it is hashed in sequence.
  tavrine::hashCombine(h, tavrine::unorderedHash(s.keysWithAtLeastOneBlankTranslation));
  tavrine::hashCombine(h, s.totalNumberOfBlankTranslations);
  tavrine::hashCombine(h, tavrine::unorderedHash(s.blankTranslationsPerLanguage));
  tavrine::hashCombine(h, s.excludedKeys);
  return h;
}
