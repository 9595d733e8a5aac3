#pragma once
// The language step of the export-template, task and order wizards: the project's
// languages as cards to choose from. A template offers the base language and the
// project languages (all chosen for a new one), a task the project languages, and an
// order the languages the human-translation service can translate into from the
// base language, all chosen, with the others listed apart and a message when the
// service can use none. The chosen ids are kept in activeItemIds.
//
// Threads: loading, selection and validity on the generic scheduler. Create with
// std::make_shared.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/data/DummyDbModel.h"
#include "Tavrine/batch_translate/providers/ServiceProviderLanguageMappings.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"


namespace tavrine {

// Cards flow in rows; headers, footer and the message span the width.
platform::ui::SectionLayout projectLangsLayout(ProjectLangsSection section);

class ProjectLangsAdapter : public BaseViewAdapter2<DummyDbModel, DummyViewModel, ProjectLangsSection>,
                            public HeaderInfoDelegate {
 public:
  using Section = ProjectLangsSection;

  ProjectLangsAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<PermissionResolver> permissionResolver,
                      std::shared_ptr<GengoTranslationFeasibility> gengoTranslationFeasibility,
                      // The placeholder records' provider: the step keeps no records of its own.
                      std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholderProvider = nullptr);
  ~ProjectLangsAdapter() override;

  const std::shared_ptr<GengoTranslationFeasibility> gengoTranslationFeasibility;
  const platform::rx::PublishRelay<bool> shouldHideMainViewControlArea;
  std::vector<KnownLanguage> availableLangs;
  std::vector<KnownLanguage> untranslatableLangs;
  // Set by the opener: create means a new template.
  TransactionMode transactionMode = TransactionMode::create;
  // The service's language and grade of each language it can use (the base language included).
  GengoLanguageMappings gengoMappings;
  // The mappings as an order stores them.
  ServiceProviderLanguageMappings serviceProviderLangMappings() const {
    return ServiceProviderLanguageMappings::make(gengoMappings, "v1");
  }

  EntityType entityType() const override { return EntityType::language; }
  void bind() override;
  std::vector<AnyHashable> items(Section section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  bool canSelectItem(IndexPath path) const override;
  void selectItem(IndexPath path) override;
  void deselectItem(IndexPath path) override;
  void selectItems(const std::vector<IndexPath>& paths) override;
  void deselectItems(const std::vector<IndexPath>& paths) override;
  void selectAllItems() override;
  void deselectAllItems() override;
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) override;
  void didTapOnSectionButton(int) override {}

  void onFormReady();
  void loadLanguageScope(const KnownLanguage& base, const std::vector<KnownLanguage>& projectLanguages);
  void updateFormValidity();
  // The chosen languages in card order.
  std::vector<KnownLanguage> chosenLanguages() const;

 private:
  std::vector<KnownLanguage> translatableLanguages(const GengoLangAndGrade& source,
                                                   const std::vector<KnownLanguage>& projectLanguages);
  void choose(std::size_t position, const KnownLanguage& language);
  void changeLanguageSelection(const std::vector<IndexPath>& paths, bool selected);
  std::vector<IndexPath> allLanguagePaths() const;
  // Languages a load has offered: a later load (the project changed) leaves their
  // choice to the user instead of choosing them by default again.
  std::set<std::string> offeredLanguageIds;
};

}  // namespace tavrine
