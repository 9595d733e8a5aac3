#pragma once
// Complete a key's values with blank ones: one per language of the project
// and, for a plural key, per plural category of that language. The blanks
// come from the generator, which is made for the selected project and the
// signed-in user. Synchronous; inputs are never changed.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

class PermissionResolver;
class TranslationSorter;
struct TranslationValueViewModel;
class TranslationValueMap;

class EmptyTranslationsGenerator {
 public:
  virtual ~EmptyTranslationsGenerator() = default;
  // Maps from value id to a blank value; one instant per call.
  virtual TranslationValueMap blankBaseValue() const = 0;
  virtual TranslationValueMap blankBasePluralValues() const = 0;
  virtual TranslationValueMap blankTargetValues() const = 0;
  virtual TranslationValueMap blankTargetPluralValues() const = 0;
};

class EmptyTranslationsGeneratorImpl : public EmptyTranslationsGenerator {
 public:
  EmptyTranslationsGeneratorImpl(ProjectViewModel project, std::string userId);
  TranslationValueMap blankBaseValue() const override;
  TranslationValueMap blankBasePluralValues() const override;
  TranslationValueMap blankTargetValues() const override;
  TranslationValueMap blankTargetPluralValues() const override;

 private:
  TranslationValueMap generate(bool base, bool plural) const;
  ProjectViewModel project_;
  std::string userId_;
};

class MergeEmptyTranslations {
 public:
  virtual ~MergeEmptyTranslations() = default;
  // The base-language cells, sorted.
  virtual std::vector<TranslationValueViewModel> mergeEmptyTranslations(
      const std::vector<TranslationValueViewModel>& existing, bool isPlural) const = 0;
  // The additional-language cells the user may read in `project`, sorted.
  virtual std::vector<TranslationValueViewModel> mergeEmptyTranslationsInScope(
      const std::vector<TranslationValueViewModel>& existing, bool isPlural, const ProjectViewModel& project) const = 0;
  // Every additional-language cell by value id.
  virtual TranslationValueMap mergeEmptyTranslationsById(
      const std::vector<TranslationValueViewModel>& existing, bool isPlural) const = 0;
};

class MergeEmptyTranslationsImpl : public MergeEmptyTranslations {
 public:
  MergeEmptyTranslationsImpl(std::shared_ptr<const EmptyTranslationsGenerator> generator,
                             std::shared_ptr<const TranslationSorter> sorter,
                             std::shared_ptr<const PermissionResolver> permissionResolver);

  std::vector<TranslationValueViewModel> mergeEmptyTranslations(const std::vector<TranslationValueViewModel>& existing,
                                                                bool isPlural) const override;
  std::vector<TranslationValueViewModel> mergeEmptyTranslationsInScope(
      const std::vector<TranslationValueViewModel>& existing, bool isPlural, const ProjectViewModel& project) const override;
  TranslationValueMap mergeEmptyTranslationsById(
      const std::vector<TranslationValueViewModel>& existing, bool isPlural) const override;

 private:
  std::shared_ptr<const EmptyTranslationsGenerator> generator_;
  std::shared_ptr<const TranslationSorter> sorter_;
  std::shared_ptr<const PermissionResolver> permissionResolver_;
};

}  // namespace tavrine
