#pragma once
// The screen on which a project is created, edited or deleted: a thin layer over
// CreateProjectAdapter. It lays the form out one section per CreateProjectSection,
// turns the adapter's requests into pickers, confirmations and navigation, and
// hands the finished project to whoever opened it. GUI thread only.

#include <functional>
#include <memory>
#include <string>

#include <exception>
#include <variant>

#include "Tavrine/projects/LangSelectionPayload.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishSubject.h"

namespace platform::ui {
struct SectionLayout;
}

namespace tavrine {

class CreateProjectAdapter;
namespace countries {
class CountryProvider;
}
class CountryRequestRouter;
class CountrySelectionViewController;
class LanguageSelectionViewController;
struct KnownLanguage;

// What the opener reports after storing a new project.
using ProjectSaveResult = std::variant<ProjectViewModel, std::exception_ptr>;

class CreateProjectViewController : public GenericCreateCollectionVC {
  Q_OBJECT
 public:
  using LanguagePickerFactory = std::function<std::shared_ptr<LanguageSelectionViewController>(LanguageSelectionPurpose)>;
  using CountryPickerFactory = std::function<std::shared_ptr<CountrySelectionViewController>(const CountrySelectionConfig&)>;
  using MembersFactory = std::function<std::shared_ptr<BaseViewController>()>;

  CreateProjectViewController(platform::rx::SchedulerPtr genericScheduler,
                              std::shared_ptr<CreateProjectAdapter> createProjectAdapter,
                              std::function<void(const ProjectViewModel&)> saveSelectedProject,
                              LanguagePickerFactory langSelectionVCFactory,
                              CountryPickerFactory countrySelectionVCFactory, MembersFactory manageMembersVCFactory);

  const std::shared_ptr<CreateProjectAdapter> createProjectAdapter;
  const std::function<void(const ProjectViewModel&)> saveSelectedProject;
  const LanguagePickerFactory langSelectionVCFactory;
  const CountryPickerFactory countrySelectionVCFactory;
  const MembersFactory manageMembersVCFactory;
  // Set by the opener before the view loads.
  std::function<void(const EntityPayload&)> entityModificationObserver;
  std::function<void(const std::string&)> projectNameChangedObserver;
  // The opener reports here that the new project was stored.
  const platform::rx::PublishSubject<ProjectSaveResult> didFinishSavingNewlyCreatedProjectToDbSubject;

  void setProjectToEdit(const ProjectViewModel& project);
  void presentLanguageSelection(LanguageSelectionPurpose purpose);
  void presentCountrySelection(const CountrySelectionConfig& config);
  // The country module's picker, whose countries are added to the project's.
  void presentModuleCountrySelection(const CountrySelectionConfig& config);
  // The module picker serves country requests while this flag says so; unset, the built-in one does.
  std::optional<platform::rx::Observable<bool>> useModuleCountryPicker;
  std::shared_ptr<countries::CountryProvider> moduleCountryProvider;
  void showProjectMembers();
  void confirmLanguageRemoval(const KnownLanguage& language);
  void confirmBaseLanguageChange(const KnownLanguage& language);
  // The layout of a section at a width (sizes scaled for the desktop).
  static platform::ui::SectionLayout sectionLayout(CreateProjectSection section, int width);

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  void didSelectDone() override;
  // What was typed or chosen and not yet saved: Escape, the menu commands and quitting ask first.
  bool holdsUnsavedWork() override;
  void confirmLeavingWithoutSaving() override;

 protected:
  void viewWillAppear(bool animated) override;

 private:
  void configureCollectionView();
  void configureToolbarItems();
  void confirmDeletion(const EntityPayload& payload);
  void routeCountrySelection(const CountrySelectionConfig& config);
  std::shared_ptr<CountryRequestRouter> countryRouter_;
};

}  // namespace tavrine
