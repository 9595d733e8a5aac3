#pragma once
// Which keys of a project a filter selects. Stateless: every answer depends
// only on the arguments and the collaborators; safe from any thread.

#include <memory>
#include <string>
#include <vector>

namespace tavrine {

struct FilterViewModel;
struct MilestoneViewModel;
struct ProjectViewModel;
struct TranslationKeyViewModel;
struct TranslationValueViewModel;
class EmptyTranslationsGenerator;
class Translatability;

class FilterApplicator {
 public:
  virtual ~FilterApplicator() = default;
  // `milestones` are all milestones of the key's project.
  virtual bool keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel& filter,
                                const std::vector<MilestoneViewModel>& milestones,
                                const ProjectViewModel& project) const = 0;
  // The keys `keyMatchesFilter` selects, in input order; the project's blank
  // values are made once for the whole pass.
  virtual std::vector<const TranslationKeyViewModel*> keysMatchingFilter(
      const std::vector<TranslationKeyViewModel>& keys, const FilterViewModel& filter,
      const std::vector<MilestoneViewModel>& milestones, const ProjectViewModel& project) const = 0;
  // The target-language values the value criteria examine: stored ones, or
  // blank stand-ins where the key has none.
  virtual std::vector<TranslationValueViewModel> valuesInScope(const TranslationKeyViewModel& key,
                                                               const FilterViewModel& filter,
                                                               const ProjectViewModel& project,
                                                               bool applyTranslatability) const = 0;
};

class FilterApplicatorImpl : public FilterApplicator {
 public:
  // The generator makes the blank values of the project the filters run on.
  FilterApplicatorImpl(std::shared_ptr<const EmptyTranslationsGenerator> emptyTranslationsGenerator,
                       std::shared_ptr<const Translatability> translatability);

  bool keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel& filter,
                        const std::vector<MilestoneViewModel>& milestones,
                        const ProjectViewModel& project) const override;
  std::vector<const TranslationKeyViewModel*> keysMatchingFilter(const std::vector<TranslationKeyViewModel>& keys,
                                                                 const FilterViewModel& filter,
                                                                 const std::vector<MilestoneViewModel>& milestones,
                                                                 const ProjectViewModel& project) const override;
  std::vector<TranslationValueViewModel> valuesInScope(const TranslationKeyViewModel& key,
                                                       const FilterViewModel& filter, const ProjectViewModel& project,
                                                       bool applyTranslatability) const override;

  class Pass;

 private:
  std::shared_ptr<const EmptyTranslationsGenerator> emptyTranslationsGenerator_;
  std::shared_ptr<const Translatability> translatability_;
};

}  // namespace tavrine
