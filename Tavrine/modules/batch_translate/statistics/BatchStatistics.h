#pragma once
// How much work a batch machine translation would be: the keys that can be
// translated, the blank values in the chosen target languages (per language
// and in total) and the keys left out because their base value is blank.
// Counted in four groups of keys (by bucket) in parallel on the keys-io
// queue; the result arrives there, once, and the stream stays open.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/rx/Fwd.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class Translatability;

struct BatchStatisticsViewModel {
  ProjectViewModel projectSettings;
  std::int64_t numberOfKeysThatCanBeTranslated = 0;  // keys given less excludedKeys
  std::unordered_set<TranslationKeyViewModel> keysWithAtLeastOneBlankTranslation;
  std::int64_t totalNumberOfBlankTranslations = 0;
  // A language without a blank value has no entry.
  std::unordered_map<KnownLanguage, std::int64_t> blankTranslationsPerLanguage;
  // Keys whose base value is missing or blank, group by group.
  std::vector<TranslationKeyViewModel> excludedKeys;

  bool isEmpty() const { return projectSettings.id.empty(); }
  friend bool operator==(const BatchStatisticsViewModel&, const BatchStatisticsViewModel&) = default;
};

// Whether the key's value under `valueId` counts as blank: missing, or a
// blank phrase that no task or order holds.
bool isBlankValue(const TranslationKeyViewModel& key, const std::string& valueId);

class BatchStatisticsCalculator {
 public:
  virtual ~BatchStatisticsCalculator() = default;
  // `languages` are the target languages to count; the project's base
  // language never counts, nor a language that is not one of its targets.
  virtual platform::rx::Observable<BatchStatisticsViewModel> calculate(
      const std::vector<TranslationKeyViewModel>& keys, const ProjectViewModel& project,
      const std::unordered_set<KnownLanguage>& languages) = 0;
};

// Create with std::make_shared: its streams hold it weakly and emit nothing
// once it is gone.
class BatchStatisticsCalculatorImpl : public BatchStatisticsCalculator,
                                      public std::enable_shared_from_this<BatchStatisticsCalculatorImpl> {
 public:
  static constexpr int groupCount = 4;

  // `keysIoScheduler` runs on the concurrent "io.tavrine.queue.keys_io".
  BatchStatisticsCalculatorImpl(std::shared_ptr<const Translatability> translatability,
                                platform::rx::SchedulerPtr keysIoScheduler);

  platform::rx::Observable<BatchStatisticsViewModel> calculate(
      const std::vector<TranslationKeyViewModel>& keys, const ProjectViewModel& project,
      const std::unordered_set<KnownLanguage>& languages) override;
  // The partial figures of one group, emitted once on subscription.
  platform::rx::Observable<BatchStatisticsViewModel> calculateGroup(
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys, const ProjectViewModel& project,
      const std::unordered_set<KnownLanguage>& languages);

  const std::shared_ptr<const Translatability> translatability;
  const platform::rx::SchedulerPtr keysIoScheduler;

 private:
  BatchStatisticsViewModel countGroup(const std::vector<TranslationKeyViewModel>& keys, const ProjectViewModel& project,
                                      const std::unordered_set<KnownLanguage>& languages) const;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::BatchStatisticsViewModel> {
  std::size_t operator()(const tavrine::BatchStatisticsViewModel& s) const;
};
