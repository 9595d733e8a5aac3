/*
 * Counts a project's keys, and how many of them are blank, by splitting the work and adding it up
 * again. calculate deals the keys into groups and gives each its own partialStatistics stream;
 * count walks one group and asks markIfBlank about each language that matters, which tests single
 * values through isBlankValue. Each group fills its own set of blank keys, so the parts meet only
 * in the final sum.
 */
#include "Tavrine/translations/statistics/KeyStatistics.h"

#include <cstdio>
#include <optional>

#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "Tavrine/translations/keys/UntranslatedValue.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;

using Keys = std::vector<TranslationKeyViewModel>;

namespace {
constexpr int kGroups = 4;
}  // namespace

KeyStatisticsCalculatorImpl::KeyStatisticsCalculatorImpl(std::shared_ptr<const Translatability> rules,
                                                         rx::SchedulerPtr scheduler)
    : translatability(std::move(rules)), keysIoScheduler(std::move(scheduler)) {}

rx::Observable<KeyStatisticsViewModel> KeyStatisticsCalculatorImpl::calculate(const Keys& keys,
                                                                             const ProjectViewModel& project) {
  // A negative bucket joins the group of its absolute remainder, so every key is counted.
  std::vector<Keys> groups(kGroups);
  // The second remainder is needed because % keeps the sign in C++: bucket -3 gives -3, then 1
  // after adding 4, so group 1; bucket 7 gives 3, then 7, then 3 again.
  for (const auto& key : keys) groups[static_cast<std::size_t>(((key.bucket % kGroups) + kGroups) % kGroups)].push_back(key);
  std::vector<rx::Observable<KeyStatisticsViewModel>> streams;
  // A group without keys gets a stream too: combineLatest emits only once every input has emitted,
  // so a skipped or silent group would hold back the total.
  for (auto& group : groups) {
    // The group moves into shared ownership because the subscription can run after this call has
    // returned and `groups` is gone.
    streams.push_back(partialStatistics(std::make_shared<const Keys>(std::move(group)), project)
                          .subscribeOn(keysIoScheduler)
                          .observeOn(keysIoScheduler));
  }
  return rx::combineLatest(std::move(streams))
      .observeOn(keysIoScheduler)
      .map([project](const std::vector<KeyStatisticsViewModel>& parts) {
        KeyStatisticsViewModel total{project, 0, 0};
        for (const auto& p : parts) {
          total.numberOfTotalKeys += p.numberOfTotalKeys;
          total.numberOfBlankKeys += p.numberOfBlankKeys;
        }
        return total;
      });
}

rx::Observable<KeyStatisticsViewModel> KeyStatisticsCalculatorImpl::partialStatistics(std::shared_ptr<const Keys> keys,
                                                                                     const ProjectViewModel& project) {
  // The stream must not keep the calculator alive, so the pointer is locked only on subscription.
  std::weak_ptr<KeyStatisticsCalculatorImpl> weak = weak_from_this();
  return rx::Observable<KeyStatisticsViewModel>::create(
      [weak, keys, project](rx::AnyObserver<KeyStatisticsViewModel> observer) {
        // No completion: the combination keeps its subscription.
        if (auto self = weak.lock()) observer.onNext(self->count(*keys, project));
        return rx::Disposable();
      });
}

KeyStatisticsViewModel KeyStatisticsCalculatorImpl::count(const Keys& keys, const ProjectViewModel& project) const {
  BlankKeys blank;
  for (const auto& key : keys) {
    // Asked once per key, and only when a language other than the base needs it.
    std::optional<std::vector<KnownLanguage>> needed;
    for (const auto& language : project.additionalLanguages) {
      // The base language is examined without asking the rules, but only if the loop meets it;
      // with no additional languages no key is blank.
      bool examine = language == project.baseLanguage;
      if (!examine) {
        if (!needed) needed = translatability->translatableLanguages(key.features(), project, true);
        examine = isTranslatable(*needed, language);
      }
      // One blank language settles the key, so a single pass inserts it at most once.
      if (examine && markIfBlank(key, language, project, blank)) break;
    }
  }
  // The total includes repeated keys while the set merges equal ones: a blank key listed twice
  // adds 2 to the total and 1 to the blanks.
  return {project, static_cast<std::int64_t>(keys.size()), static_cast<std::int64_t>(blank.size())};
}

bool KeyStatisticsCalculatorImpl::markIfBlank(const TranslationKeyViewModel& key, const KnownLanguage& language,
                                              const ProjectViewModel& project, BlankKeys& blankKeys) const {
  auto blankIn = [&](PluralForm form) {
    return isBlankValue(key, translationValueId(language.localeId, toRaw(form)), project);
  };
  bool isBlankKey = false;
  if (!key.isPlural) {
    isBlankKey = blankIn(singularForm(language.baseLanguage));
  } else {
    for (PluralForm form : pluralForms(language.baseLanguage)) {
      if (blankIn(form)) {
        isBlankKey = true;
        break;
      }
    }
  }
  // With the break in count, a failed insertion means that an equal key came earlier in the group;
  // the key is still reported as blank.
  if (isBlankKey && !blankKeys.insert(key).second) {
    std::printf("this key has been inserted twice: %s\n", key.id.c_str());
    std::fflush(stdout);
  }
  return isBlankKey;
}

bool KeyStatisticsCalculatorImpl::isBlankValue(const TranslationKeyViewModel& key, const std::string& valueId,
                                               const ProjectViewModel& project) {
  return lacksValue(key, valueId, project.keyType == ProjectKeyType::localizableAssets);
}

}  // namespace tavrine
