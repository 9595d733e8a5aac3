/*
 * Offers the project's languages in a wizard step and tracks which are chosen, with rules that
 * depend on workflow_. When the form is ready, onFormReady has loadLanguageScope fill
 * availableLangs and the initial choice, then asks for a reload, and items() turns that state into
 * the rows of each section. For orders, gengoMappings takes the base language plus each language
 * the service can translate into, so its size steers which sections have rows. Selection changes
 * go through changeLanguageSelection, which updates activeItemIds, tells the list and publishes
 * the form's validity.
 */
#include "Tavrine/wizard/adapters/ProjectLangsAdapter.h"

#include <algorithm>
#include <unordered_set>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace ui = platform::ui;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {
constexpr const char* kServiceName = "Gengo";
}

ui::SectionLayout projectLangsLayout(ProjectLangsSection s) {
  ui::SectionLayout l;
  switch (s) {
    case ProjectLangsSection::projectLanguages:
    case ProjectLangsSection::unsupportedLanguages:
      // Wide enough for a name with its identifier.
      l = ui::SectionLayout::tiles(scaledPoints(330), scaledPoints(50), 10);
      break;
    case ProjectLangsSection::languageScopeFooterView: l = ui::SectionLayout::list(scaledPoints(50), true); break;
    case ProjectLangsSection::noLanguagesCanBeUsedForTranslation:
      l = ui::SectionLayout::list(scaledPoints(210), true);
      break;
    case ProjectLangsSection::translatableLanguagesTitle:
    case ProjectLangsSection::untranslatableLanguagesTitle: l = ui::SectionLayout::list(scaledPoints(45)); break;
  }
  // Set after the switch because each case replaces the whole layout, insets included.
  l.contentInsets = {0, 15, 0, 15};
  return l;
}

ProjectLangsAdapter::ProjectLangsAdapter(platform::rx::SchedulerPtr genericScheduler,
                                         platform::rx::SchedulerPtr networkScheduler,
                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                         std::shared_ptr<PermissionResolver> permissionResolver,
                                         std::shared_ptr<GengoTranslationFeasibility> feasibility,
                                         std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholder)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), std::move(placeholder),
                       std::move(userSettingsProvider), std::move(permissionResolver)),
      gengoTranslationFeasibility(std::move(feasibility)) {}

ProjectLangsAdapter::~ProjectLangsAdapter() = default;

void ProjectLangsAdapter::bind() {
  BaseViewAdapter2::bind();
  // shared_from_this needs the adapter to be owned by a shared_ptr already. The subscription holds
  // it weakly, since a strong pointer kept in its own disposeBag would stop it from being
  // destroyed.
  std::weak_ptr<ProjectLangsAdapter> weak = std::static_pointer_cast<ProjectLangsAdapter>(shared_from_this());
  formReadySubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const platform::rx::Unit&) {
        if (auto self = weak.lock()) self->onFormReady();
      })
      .disposed(disposeBag);
}

// The permission flag is set first because loadLanguageScope ends by publishing it with the form's
// validity, and gengoMappings can only be counted after that load. The reload request comes last,
// when the lists are complete; the first one carries false, later ones true.
void ProjectLangsAdapter::onFormReady() {
  // No permission lookup: whoever reaches a wizard may choose its languages.
  canUserEditEntity = true;
  interactionStatus = UserInteractionStatus::interactionEnabled;
  loadLanguageScope(currentProject.baseLanguage, currentProject.additionalLanguages);
  if (workflow_ == ViewWorkflow::orderCreation && gengoMappings.size() <= 1) shouldHideMainViewControlArea.accept(true);
  if (isInitialLoad) {
    isInitialLoad = false;
    reloadDataRelay.accept(false);
  } else {
    reloadDataRelay.accept(true);
  }
}

// offeredLanguageIds is filled at the end of a load, so the first load preselects and a later one
// passes over languages already offered. A reload of the form therefore doesn't add back a
// language the user has deselected.
void ProjectLangsAdapter::choose(std::size_t position, const KnownLanguage& language) {
  if (offeredLanguageIds.count(language.localeId)) return;
  indexPathsToRestoreSelections.insert(IndexPath{1, static_cast<int>(position)});
  activeItemIds->add(language.localeId);
}

void ProjectLangsAdapter::loadLanguageScope(const KnownLanguage& base, const std::vector<KnownLanguage>& languages) {
  switch (workflow_) {
    case ViewWorkflow::exportTemplateCreation: {
      // The base language can be exported too and takes position 0, so the first additional
      // language becomes item 1. choose() gets positions in this combined list, which has to be
      // the order shown.
      std::vector<KnownLanguage> candidates{base};
      candidates.insert(candidates.end(), languages.begin(), languages.end());
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        // A new template starts with every language chosen.
        if (transactionMode == TransactionMode::create) previouslySelectedEntityIds.insert(candidates[i].localeId);
        if (previouslySelectedEntityIds.count(candidates[i].localeId)) choose(i, candidates[i]);
      }
      availableLangs = std::move(candidates);
      break;
    }
    case ViewWorkflow::taskCreation:
      for (std::size_t i = 0; i < languages.size(); ++i)
        if (previouslySelectedEntityIds.count(languages[i].localeId)) choose(i, languages[i]);
      availableLangs = languages;
      break;
    case ViewWorkflow::orderCreation: {
      // With no feasibility service or no match for the base language, the branch ends before a
      // mapping is added, and a map that is still empty makes items() explain that the base
      // language can't be used.
      auto source = gengoTranslationFeasibility ? gengoTranslationFeasibility->sourceLangAndGrade(base) : std::nullopt;
      if (!source) break;
      gengoMappings[base] = *source;
      auto translatable = translatableLanguages(*source, languages);
      for (std::size_t i = 0; i < translatable.size(); ++i) choose(i, translatable[i]);
      std::unordered_set<KnownLanguage> kept(translatable.begin(), translatable.end());
      untranslatableLangs.clear();
      for (const auto& l : languages)
        if (!kept.count(l)) untranslatableLangs.push_back(l);
      availableLangs = std::move(translatable);
      break;
    }
    default: break;
  }
  for (const auto& l : availableLangs) offeredLanguageIds.insert(l.localeId);
  updateFormValidity();
}

// Records a mapping for each language it keeps, which is what raises gengoMappings above the base
// entry. Its one caller has already found a source through gengoTranslationFeasibility, which is
// why the pointer is used without a check.
std::vector<KnownLanguage> ProjectLangsAdapter::translatableLanguages(const GengoLangAndGrade& source,
                                                                      const std::vector<KnownLanguage>& languages) {
  std::vector<KnownLanguage> kept;
  for (const auto& l : languages) {
    if (auto target = gengoTranslationFeasibility->targetLangAndGrade(source.gengoCode, l)) {
      gengoMappings[l] = *target;
      kept.push_back(l);
    }
  }
  return kept;
}

// With a base and three other languages, two of them translatable, n is 3 for an order: both
// headers, the footer, two offered languages and one unsupported one appear. On a first load with
// n at 0 or 1, an order shows just the explanation.
std::vector<ui::AnyHashable> ProjectLangsAdapter::items(Section section) {
  const std::size_t n = gengoMappings.size();
  const bool order = workflow_ == ViewWorkflow::orderCreation;
  std::vector<AnyHashable> rows;
  switch (section) {
    case Section::translatableLanguagesTitle:
      if (order && n >= 2) rows.emplace_back(HeaderWithTitleViewModel{localized("supported_languages"), std::nullopt,
                                                                      false, std::nullopt, -1, std::nullopt});
      break;
    case Section::projectLanguages:
      for (const auto& l : availableLangs) rows.emplace_back(l);
      break;
    case Section::languageScopeFooterView: {
      std::string key;
      if (order && n >= 2) key = "language_selection_fully_supported_langs";
      else if (workflow_ == ViewWorkflow::taskCreation) key = "language_selection_task_scope";
      else if (workflow_ == ViewWorkflow::exportTemplateCreation) key = "language_selection_export_scope";
      if (!key.empty()) {
        FooterViewModel footer;
        footer.callout = localized(key);
        rows.emplace_back(footer);
      }
      break;
    }
    case Section::untranslatableLanguagesTitle:
      if (order && n >= 2 && !untranslatableLangs.empty())
        rows.emplace_back(HeaderWithTitleViewModel{localized("unsupported_languages"),
                                                   localizedFormat("language_selection_unsupported_langs", {kServiceName}),
                                                   true, std::nullopt, -1, std::nullopt});
      break;
    case Section::unsupportedLanguages:
      if (n >= 2)
        for (const auto& l : untranslatableLangs) rows.emplace_back(l);
      break;
    case Section::noLanguagesCanBeUsedForTranslation:
      if (!order || n >= 2) break;
      // n is 0 when the base language itself was refused, 1 when it was accepted but no target
      // was.
      rows.emplace_back(EmptyResultViewModel{
          n == 0 ? localizedFormat("translation_service_cannot_use_this_base_language",
                                   {currentProject.baseLanguage.localizedNameAndIdentifier, kServiceName})
                 : localizedFormat("translation_service_cannot_use_any_project_language", {kServiceName}),
          std::string("icon_rejected"), std::nullopt});
      break;
  }
  return rows;
}

std::string ProjectLangsAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<Section>(path.section)) {
    case Section::translatableLanguagesTitle:
    case Section::untranslatableLanguagesTitle: return "HeaderCCell";
    case Section::languageScopeFooterView: return "FooterCCell";
    case Section::noLanguagesCanBeUsedForTranslation: return "EmptyResultCCell";
    default: return "LanguageCCell";
  }
}

// Unsupported languages use the same cell type as offered ones, so this test is what keeps them
// from being chosen.
bool ProjectLangsAdapter::canSelectItem(IndexPath path) const {
  return path.section == static_cast<int>(Section::projectLanguages);
}

std::vector<ui::IndexPath> ProjectLangsAdapter::allLanguagePaths() const {
  std::vector<IndexPath> paths;
  // The 1 has to stay equal to Section::projectLanguages, or canSelectItem would reject each of
  // these paths.
  for (int i = 0; i < static_cast<int>(availableLangs.size()); ++i) paths.push_back({1, i});
  return paths;
}

// Shared by single, multiple and select-all changes. Paths outside the offered languages are
// skipped: with three languages, item 3 is ignored. The id set changes before the event goes out,
// so a subscriber reads the new state, and validity is published once for the whole batch, even an
// empty one.
void ProjectLangsAdapter::changeLanguageSelection(const std::vector<IndexPath>& paths, bool selected) {
  for (const auto& p : paths) {
    if (!canSelectItem(p) || p.item < 0 || p.item >= static_cast<int>(availableLangs.size())) continue;
    const auto& id = availableLangs[static_cast<std::size_t>(p.item)].id;
    if (selected)
      activeItemIds->add(id);
    else
      activeItemIds->remove(id);
    selectionSubject.accept({p, selected, SelectionStyle::userInitiated, false, std::nullopt});
  }
  updateFormValidity();
}

void ProjectLangsAdapter::selectItem(IndexPath path) { changeLanguageSelection({path}, true); }
void ProjectLangsAdapter::deselectItem(IndexPath path) { changeLanguageSelection({path}, false); }
void ProjectLangsAdapter::selectItems(const std::vector<IndexPath>& paths) { changeLanguageSelection(paths, true); }
void ProjectLangsAdapter::deselectItems(const std::vector<IndexPath>& paths) { changeLanguageSelection(paths, false); }
void ProjectLangsAdapter::selectAllItems() { changeLanguageSelection(allLanguagePaths(), true); }
void ProjectLangsAdapter::deselectAllItems() { changeLanguageSelection(allLanguagePaths(), false); }

void ProjectLangsAdapter::updateFormValidity() {
  validFormRelay.accept(ValidForm{!activeItemIds->empty(), canUserEditEntity});
}

void ProjectLangsAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) {
  infoAlert.accept(InfoAlert{header.titleText, header.infoButtonText.value_or(""), std::nullopt});
}

// Walks availableLangs, so the result follows the order shown, not the order of picking, and
// active ids that aren't offered are left out.
std::vector<KnownLanguage> ProjectLangsAdapter::chosenLanguages() const {
  std::vector<KnownLanguage> chosen;
  for (const auto& l : availableLangs)
    if (activeItemIds->contains(l.id)) chosen.push_back(l);
  return chosen;
}

}  // namespace tavrine
