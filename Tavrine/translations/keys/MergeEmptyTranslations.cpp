/*
 * Builds blank translation values for a project's languages and lays a key's existing values over
 * them. The generator gives the grid of cells, one per language and plural form; for each cell the
 * merge takes the matching existing value or else the blank. The two list results then gain the
 * existing variants of the languages they show and are sorted last. The map result skips variants,
 * permissions and sorting.
 */
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"

#include <algorithm>

#include "Tavrine/projects/PluralCategories.h"

#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/translations/keys/TranslationValueMap.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/members/PermissionResolver.h"

namespace tavrine {

EmptyTranslationsGeneratorImpl::EmptyTranslationsGeneratorImpl(ProjectViewModel project, std::string userId)
    : project_(std::move(project)), userId_(std::move(userId)) {}

// Two additional languages with two and three plural forms give five blanks when plural is set,
// and two when it is not.
TranslationValueMap EmptyTranslationsGeneratorImpl::generate(bool base, bool plural) const {
  const auto now = platform::docdb::Timestamp::now();
  TranslationValueMap out;
  auto add = [&](const KnownLanguage& language) {
    std::vector<PluralForm> forms = plural ? pluralForms(language)
                                           : std::vector<PluralForm>{singularForm(language)};
    for (auto form : forms) {
      TranslationValueViewModel v;
      v.isBaseValue = base;
      v.localeId = language.localeId;
      v.language = language;
      v.pluralForm = form;
      // The instant is read once per call, so all blanks of a call share it and each counts as
      // unmodified since its creation.
      v.creationDate = v.modifiedDate = now;
      v.createdBy = v.modifiedBy = userId_;
      out.emplace(v.id(), std::move(v));
    }
  };
  if (base) {
    add(project_.baseLanguage);
  } else {
    for (const auto& language : project_.additionalLanguages) add(language);
  }
  return out;
}

TranslationValueMap EmptyTranslationsGeneratorImpl::blankBaseValue() const {
  return generate(true, false);
}
TranslationValueMap EmptyTranslationsGeneratorImpl::blankBasePluralValues() const {
  return generate(true, true);
}
TranslationValueMap EmptyTranslationsGeneratorImpl::blankTargetValues() const {
  return generate(false, false);
}
TranslationValueMap EmptyTranslationsGeneratorImpl::blankTargetPluralValues() const {
  return generate(false, true);
}

MergeEmptyTranslationsImpl::MergeEmptyTranslationsImpl(std::shared_ptr<const EmptyTranslationsGenerator> generator,
                                                       std::shared_ptr<const TranslationSorter> sorter,
                                                       std::shared_ptr<const PermissionResolver> permissionResolver)
    : generator_(std::move(generator)), sorter_(std::move(sorter)), permissionResolver_(std::move(permissionResolver)) {}

namespace {

// The first match wins. Variants are passed over here, or a device's text could fill the plain
// cell. The result refers to one of the arguments, so callers copy it at once.
const TranslationValueViewModel& pick(const TranslationValueViewModel& blank,
                                      const std::vector<TranslationValueViewModel>& existing, bool base) {
  for (const auto& v : existing) {
    if (v.isBaseValue == base && v.pluralForm == blank.pluralForm && v.localeId == blank.localeId && v.variant.empty()) {
      return v;
    }
  }
  return blank;
}

// The existing variants (a device's text, a substitution's forms) of the
// languages that have cells: cells of their own, which a form that left
// them out would drop on saving.
void addVariantCells(std::vector<TranslationValueViewModel>& out, const std::vector<TranslationValueViewModel>& existing,
                 bool base) {
  // Fixed before the loop, so variants appended below are not themselves searched as cells.
  const std::size_t cells = out.size();
  for (const auto& v : existing) {
    if (v.variant.empty() || v.isBaseValue != base) continue;
    // The range is taken anew for each variant because push_back may move the elements.
    const bool hasCells = std::any_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(cells),
                                      [&](const TranslationValueViewModel& cell) { return cell.localeId == v.localeId; });
    if (hasCells) out.push_back(v);
  }
}

}  // namespace

// The grid decides what is shown: an existing plain value whose plural form has no blank is left
// out.
std::vector<TranslationValueViewModel> MergeEmptyTranslationsImpl::mergeEmptyTranslations(
    const std::vector<TranslationValueViewModel>& existing, bool isPlural) const {
  std::vector<TranslationValueViewModel> out;
  for (const auto& [id, blank] : isPlural ? generator_->blankBasePluralValues() : generator_->blankBaseValue()) {
    out.push_back(pick(blank, existing, true));
  }
  // Runs after the cells are in place, since it looks for their languages, and before the sort,
  // which then places the variants too.
  addVariantCells(out, existing, true);
  return sorter_->sortTranslationValues(std::move(out));
}

// The languages come from the generator's own project; the project passed in serves the permission
// check alone.
std::vector<TranslationValueViewModel> MergeEmptyTranslationsImpl::mergeEmptyTranslationsInScope(
    const std::vector<TranslationValueViewModel>& existing, bool isPlural, const ProjectViewModel& project) const {
  std::vector<TranslationValueViewModel> out;
  for (const auto& [id, blank] : isPlural ? generator_->blankTargetPluralValues() : generator_->blankTargetValues()) {
    // Skipping the blank hides the language entirely: without a cell, addVariantCells leaves out
    // its variants as well.
    if (!permissionResolver_->canReadInProject(EntityType::translationValue, blank.language, project)) continue;
    out.push_back(pick(blank, existing, false));
  }
  addVariantCells(out, existing, false);
  return sorter_->sortTranslationValues(std::move(out));
}

TranslationValueMap MergeEmptyTranslationsImpl::mergeEmptyTranslationsById(
    const std::vector<TranslationValueViewModel>& existing, bool isPlural) const {
  TranslationValueMap out;
  for (const auto& [id, blank] : isPlural ? generator_->blankTargetPluralValues() : generator_->blankTargetValues()) {
    // Keyed by the blank's id, also when an existing value fills the cell.
    out.emplace(id, pick(blank, existing, false));
  }
  return out;
}

}  // namespace tavrine
