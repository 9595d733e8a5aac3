#pragma once
// The total and blank key counts of a project. A key is blank when one
// language it needs translating into lacks a value (or, in a project of
// assets, a file) for its singular form, or for one of its plural forms.
// The base language counts only when it is listed among the additional
// languages. The keys are counted in four groups, by bucket, side by side on
// the concurrent keys-io scheduler.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class Translatability;

struct KeyStatisticsViewModel {
  ProjectViewModel projectSettings;
  std::int64_t numberOfTotalKeys = 0;
  std::int64_t numberOfBlankKeys = 0;
  friend bool operator==(const KeyStatisticsViewModel&, const KeyStatisticsViewModel&) = default;
};

class KeyStatisticsCalculator {
 public:
  virtual ~KeyStatisticsCalculator() = default;
  // One value, on the keys-io scheduler; the stream does not complete.
  virtual platform::rx::Observable<KeyStatisticsViewModel> calculate(const std::vector<TranslationKeyViewModel>& keys,
                                                                     const ProjectViewModel& project) = 0;
};

// Create with std::make_shared: its streams hold it weakly and emit nothing once it is gone.
class KeyStatisticsCalculatorImpl : public KeyStatisticsCalculator,
                                    public std::enable_shared_from_this<KeyStatisticsCalculatorImpl> {
 public:
  using BlankKeys = std::unordered_set<TranslationKeyViewModel>;

  KeyStatisticsCalculatorImpl(std::shared_ptr<const Translatability> translatability,
                              platform::rx::SchedulerPtr keysIoScheduler);

  platform::rx::Observable<KeyStatisticsViewModel> calculate(const std::vector<TranslationKeyViewModel>& keys,
                                                             const ProjectViewModel& project) override;
  // The counts of one group, emitted once on subscription.
  platform::rx::Observable<KeyStatisticsViewModel> partialStatistics(
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys, const ProjectViewModel& project);
  // Whether the key is blank in the language; a blank key joins `blankKeys`.
  bool markIfBlank(const TranslationKeyViewModel& key, const KnownLanguage& language, const ProjectViewModel& project,
                   BlankKeys& blankKeys) const;
  // Whether the key's value under `valueId` counts as blank in the project.
  static bool isBlankValue(const TranslationKeyViewModel& key, const std::string& valueId,
                           const ProjectViewModel& project);

  const std::shared_ptr<const Translatability> translatability;
  const platform::rx::SchedulerPtr keysIoScheduler;

 private:
  KeyStatisticsViewModel count(const std::vector<TranslationKeyViewModel>& keys, const ProjectViewModel& project) const;
};

}  // namespace tavrine
