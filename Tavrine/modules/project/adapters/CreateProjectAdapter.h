#pragma once
// The form of the project screen: creating a project, the first project of
// onboarding, and showing or editing an existing one. It holds the values of
// the form, the rows of its 19 sections, validates, reacts to the cells and
// the pickers, and reports the built project on its relays; it never writes
// the database (the screen that opened the form does).
//
// Threads: the cells call in on the GUI thread, the pickers' results and the
// loaded project arrive on the generic scheduler, the mode decision on the
// network scheduler. The form values sit behind one lock of their own, so no
// two of those contexts change them at once. Create with std::make_shared.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QImage>

#include "CountryDatabase/Country.h"
#include "Tavrine/modules/project/ProjectFormRows.h"
#include "Tavrine/projects/LangSelectionPayload.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "Tavrine/ui_kit/rows/EntityRowModels.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class FileCacher;
class ProjectProvider;
class TavrineAnalytics;
class TextEntryOptionsProvider;
class TextUtils;
class UrlPathEncoder;
class UrlToUIImageConverter;

// The longest project name kept, in characters, as the name field allows.
inline constexpr std::size_t kMaxProjectNameLength = kMaxEntityNameLength;
// The name a project is stored with: trimmed, on one line, at most kMaxProjectNameLength characters.
std::string projectNameToStore(std::string_view typed);

class CreateProjectAdapter : public BaseCreateEntityAdapter<ProjectViewModel, CreateProjectSection>,
                             public HeaderInfoDelegate,
                             public AddAnotherDelegate,
                             public RequiredAttributesDelegate,
                             public EntityNameDelegate,
                             public TextAreaDelegate,
                             public DropdownMenuDelegate,
                             public EntityImageReceivingDelegate,
                             public ImageFileReceivingDelegate,
                             public EntityInteractionDelegate2,
                             public MultiChoiceDelegate,
                             public FooterInteractionDelegate {
 public:
  // The address of the required-attributes help article.
  static constexpr const char* requiredAttributesArticle = "https://support.tavrine.io/help/required-attributes";

  struct Services {
    std::shared_ptr<ImageDropInteraction> imageDropInteraction;
    std::shared_ptr<const UrlToUIImageConverter> urlToUIImageConverter;
    // Observes the project being edited.
    std::function<platform::rx::Observable<std::optional<ProjectViewModel>>(const std::string&)> observeProject;
    std::shared_ptr<const ImageFileTypeIdentifier> fileTypeIdentifier;
    std::shared_ptr<const TextUtils> textUtils;
    std::shared_ptr<FileCacher> fileCacher;
    std::shared_ptr<const UrlPathEncoder> urlPathEncoder;
    // Opens a footer's link; none: links are not opened.
    std::function<void(const std::string&)> openLink;
    const LegacyCountryProvider* legacyCountryProvider = nullptr;
    // Held for the text rows, which use none of its options.
    std::shared_ptr<TextEntryOptionsProvider> textEntryOptionsProvider;
    std::shared_ptr<const TavrineAnalytics> tavrineAnalytics;
    // The console; tests read it.
    std::function<void(const std::string&)> console;
  };

  CreateProjectAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<PermissionResolver> permissionResolver,
                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                       std::shared_ptr<EntityIdGenerator> entityIdGenerator, Services services);
  ~CreateProjectAdapter() override;

  const Services services;
  // Set before the form binds when it is opened for a new project: the
  // selection of the project the user came back from may not be cleared yet,
  // and the form must not open on it.
  bool createsANewProject = false;

  // Outputs for the screen.
  const platform::rx::PublishRelay<std::string> didChangeProjectNameRelay;
  const platform::rx::PublishRelay<LanguageSelectionPurpose> didRequestToAddAnotherLanguage;
  const platform::rx::PublishRelay<CountrySelectionConfig> didRequestToAddCountry;
  const platform::rx::PublishRelay<std::tuple<KnownLanguage, LanguageSelectionPurpose>> askToRemoveLanguage;
  const platform::rx::PublishRelay<TavrineCountry> askToRemoveCountry;
  const platform::rx::PublishRelay<CustomAttributesViewModel> askToRemoveRequiredAttribute;
  const platform::rx::PublishRelay<bool> showDocumentPicker;
  const platform::rx::PublishRelay<bool> requestNewLayout;
  const platform::rx::PublishRelay<platform::rx::Unit> didRequestToDismissViewRelay;
  const platform::rx::PublishRelay<platform::rx::Unit> shouldGoToInviteMembersRelay;
  const platform::rx::PublishRelay<std::string> navBarTitleRelay;
  // The id of the custom attribute just added, once the form shows its row: its
  // name field takes the focus (the screen's work, on the GUI thread).
  const platform::rx::PublishRelay<std::string> focusRequiredAttributeRelay;
  // The id of a required attribute just added, before its row is shown.
  const platform::rx::PublishRelay<std::string> requiredAttributeComingRelay;
  // Inputs from the pickers.
  const platform::rx::PublishSubject<LangSelectionPayload> newlyAddedLanguages;
  const platform::rx::PublishSubject<std::vector<TavrineCountry>> replaceCountriesSubject;
  const platform::rx::PublishSubject<std::vector<std::shared_ptr<const countries::Country>>> addNewCountriesSubject;

  // ---- the form values (locked)
  std::string formProjectName() const;
  void setFormProjectName(std::string v);
  std::string formProjectDescription() const;
  std::string formProjectBrief() const;
  std::optional<std::filesystem::path> formIconLocalUrl() const;
  KnownLanguage formBaseLanguage() const;
  void setFormBaseLanguage(KnownLanguage v);
  std::optional<QImage> formProjectIcon() const;
  std::vector<KnownLanguage> formProjectLanguages() const;
  void setFormProjectLanguages(std::vector<KnownLanguage> v);
  std::vector<TavrineCountry> formProjectCountries() const;
  void setFormProjectCountries(std::vector<TavrineCountry> v);
  ProjectKeyType formProjectKeyType() const;
  bool didUserUpdateIcon() const;
  std::optional<std::string> formOriginalIconRelativePath() const;
  std::vector<CustomAttributesViewModel> formRequiredAttributes() const;

  // ---- the form framework
  EntityType entityType() const override { return EntityType::project; }
  // A new project is its organisation's to make, whichever project is open.
  PermissionAwareEntity resolvePermissions(const OrganizationViewModel& org, const ProjectViewModel& project) override {
    return BaseCreateEntityAdapter::resolvePermissions(org, createsANewProject ? ProjectViewModel::makeEmpty() : project);
  }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreateProjectSection::saveProject), 0};
  }
  void bindForm() override;
  std::vector<AnyHashable> items(CreateProjectSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void saveEntity() override { submitProject(); }
  void viewDidRestore() override;
  void deleteEntity() override { requestProjectDeletion(); }

  // The screen hands over the project it opens on: the form edits it.
  void loadProjectForEditing(const ProjectViewModel& project);
  void updateNavBarTitle(TransactionMode mode);

  // ---- editing
  void applyLanguageSelection(const std::vector<KnownLanguage>& languages, LanguageSelectionPurpose purpose);
  void addCountriesForLanguages(const std::vector<KnownLanguage>& languages);
  void addCountries(const std::vector<TavrineCountry>& countries);
  void removeLanguage(const KnownLanguage& language);
  void removeCountry(const TavrineCountry& country);
  void removeRequiredAttribute(const CustomAttributesViewModel& attribute);
  // The typed confirmation of a new base language; `placeholder` is what the
  // user was asked to type.
  void confirmBaseLanguageChange(const KnownLanguage& language, const std::string& placeholder,
                                 const std::string& typed);
  // The country module's picker chose these.
  void didPickCountries(const std::vector<std::shared_ptr<const countries::Country>>& picked);
  // The document picker chose these files; only the first counts.
  void didPickDocuments(const std::vector<std::filesystem::path>& files);

  // Whether the form's values differ from those it opened with (a new project's: an empty form),
  // so that leaving it would lose them.
  bool holdsChanges() const;

  // ---- saving
  ProjectViewModel buildProject(bool isDeleted);
  void submitProject();
  void requestProjectDeletion();

  // ---- the cells' delegates
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& viewModel) override;
  void didTapOnSectionButton(int) override {}
  void didRequestToAddAnother(EntityType type, const std::optional<IndexPath>& requester, QWidget* source) override;
  void didChangeCustomAttribute(const CustomAttributesViewModel& attribute) override;
  void didRequestToRemoveCustomAttribute(const CustomAttributesViewModel& attribute) override;
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didChangeText(const std::string& text, bool heightChanged) override;
  void didTapOnDropdown(DropdownIntent intent) override;
  void didClearDropdown() override;
  void didRequestToBrowseImage() override { showDocumentPicker.accept(true); }
  void didReceiveImage(const QImage& image, const std::string& fileName) override;
  void didReceiveImageFile(const QImage& image) override;
  void didRequestToRemoveEntity(const AnyHashable& entity, EntityType type) override;
  void didSelectChoice(int index, const AnyHashable& identifier) override;
  void didTapOnInfo(int index, const AnyHashable& identifier) override;
  void didTapOnCallout(const FooterViewModel& viewModel) override;

  // The country of a code in the built-in table: Worldwide for its own code,
  // Unknown Country for any code the table lacks.
  TavrineCountry countryForCode(const std::string& alpha2Code) const;

 private:
  void applyMode(const ProjectViewModel& selected);
  void load(const ProjectViewModel& project);
  void takeIcon(const QImage& image);
  void log(const std::string& line) const;
  std::shared_ptr<CreateProjectAdapter> self();

  struct Fields {
    std::string name, description, brief;
    std::optional<std::filesystem::path> iconLocalUrl;
    KnownLanguage baseLanguage = KnownLanguage::makeUnknown();
    std::optional<QImage> icon;
    std::string iconRelativePath;
    std::vector<KnownLanguage> languages;
    std::vector<TavrineCountry> countries;
    ProjectKeyType keyType = ProjectKeyType::editableText;
    bool didUserUpdateIcon = false;
    std::optional<std::string> originalIconRelativePath;
    std::vector<CustomAttributesViewModel> requiredAttributes;
  };
  template <typename F>
  auto withFields(F f) const {
    platform::MutexLock lock(fieldsMutex_);
    return f(fields_);
  }
  mutable platform::Mutex fieldsMutex_;
  mutable Fields fields_ GUARDED_BY(fieldsMutex_);
  // The values the form opened with: the loaded project's, or none for a new one.
  Fields opened_ GUARDED_BY(fieldsMutex_);
  platform::Mutex attributeToFocusMutex_;
  std::optional<std::string> attributeToFocus_ GUARDED_BY(attributeToFocusMutex_);  // a row added, its field focused once shown
};

}  // namespace tavrine
