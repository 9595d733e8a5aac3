/*
 * Holds the values of the project form, builds its rows and turns them into a ProjectViewModel to
 * create, update or delete. bindForm chooses the mode from the selected project, and load fills
 * the fields of an existing one and keeps a copy for holdsChanges. Cell callbacks write to the
 * fields through withFields and then refresh or reload the sections that show them; items and
 * reuseIdentifier must agree on each row's place. submitProject builds the project from the
 * fields, reports it and moves the flow on.
 */
#include "Tavrine/modules/project/adapters/CreateProjectAdapter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TextCompare.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/shared/Utf8Text.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/shared/ui/ImportableImageFile.h"
#include "Tavrine/ui_kit/DragAndDropModels.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using platform::strings::localizedFormat;
using Section = CreateProjectSection;

namespace {

// Length of the random id that load and didRequestToAddAnother give an attribute row. The id
// serves to find the row again while the form is open; buildProject stores the key alone.
constexpr std::size_t kAttributeIdLength = 20;

// The title and info text come back in didTapOnHeaderInfo as the title and message of an alert. No
// link is set here, so a header opens the plain alert unless its caller adds one.
HeaderWithTitleViewModel header(const std::string& title, const std::string& info, bool separator) {
  HeaderWithTitleViewModel h;
  h.titleText = title;
  h.infoButtonText = info;
  h.shouldShowCellSeparator = separator;
  h.referencingSection = -1;
  return h;
}

QImage toQImage(const platform::images::RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  // QImage built on a foreign buffer does not own the pixels. The copy detaches it, so the result
  // outlives the image passed in.
  return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
}

platform::images::RgbaImage toRgba(const QImage& source) {
  const QImage converted = source.convertToFormat(QImage::Format_RGBA8888);
  platform::images::RgbaImage out;
  out.width = converted.width();
  out.height = converted.height();
  // Asked of the source, because the RGBA8888 copy has an alpha channel whatever the source had.
  out.hasAlphaChannel = source.hasAlphaChannel();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  const std::size_t row = static_cast<std::size_t>(out.width) * 4;
  // Copied row by row through constScanLine, which leaves the spacing of rows inside QImage to Qt.
  // A null image has height 0 and gives an empty buffer.
  for (int y = 0; y < out.height; ++y) std::memcpy(out.pixels.data() + y * row, converted.constScanLine(y), row);
  return out;
}

// 12 characters drawn uniformly from the label alphabet.
std::string newCloudLabel() {
  static constexpr std::string_view alphabet = "_abcdefghijklmnopqrstuvwxyz0123456789-";
  std::random_device device;
  // Both bounds are inclusive, hence the minus one: the alphabet has 38 characters, so the index
  // runs from 0 to 37.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string label;
  for (int i = 0; i < 12; ++i) label.push_back(alphabet[pick(device)]);
  return label;
}

// Keeps the first of equal values and the order of the rest: A, B, A becomes A, B. It needs
// nothing but ==, at the price of comparing each value with those already kept, which suits short
// lists.
template <typename T>
std::vector<T> withoutRepeats(const std::vector<T>& list) {
  std::vector<T> out;
  for (const auto& v : list)
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  return out;
}

// Orders by locale id, not by the name shown. load and applyLanguageSelection both use it, so the
// order does not depend on when a language was added, and holdsChanges can compare the lists
// element by element.
void sortLanguages(std::vector<KnownLanguage>& list) {
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.localeId < b.localeId; });
}

void sortCountries(std::vector<TavrineCountry>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.localizedName < b.localizedName; });
}

}  // namespace

CreateProjectAdapter::CreateProjectAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                           std::shared_ptr<PermissionResolver> permissionResolver,
                                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                           std::shared_ptr<EntityIdGenerator> entityIdGenerator, Services services)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      services(std::move(services)) {}

// Needs a shared_ptr that already owns the adapter, so it cannot be used in the constructor.
std::shared_ptr<CreateProjectAdapter> CreateProjectAdapter::self() {
  return std::static_pointer_cast<CreateProjectAdapter>(shared_from_this());
}

void CreateProjectAdapter::log(const std::string& line) const {
  if (services.console) services.console(line);
}

// ---- the form values

std::string CreateProjectAdapter::formProjectName() const { return withFields([](Fields& f) { return f.name; }); }
void CreateProjectAdapter::setFormProjectName(std::string v) {
  withFields([&](Fields& f) { f.name = std::move(v); });
}
std::string CreateProjectAdapter::formProjectDescription() const {
  return withFields([](Fields& f) { return f.description; });
}
std::string CreateProjectAdapter::formProjectBrief() const { return withFields([](Fields& f) { return f.brief; }); }
std::optional<std::filesystem::path> CreateProjectAdapter::formIconLocalUrl() const {
  return withFields([](Fields& f) { return f.iconLocalUrl; });
}
KnownLanguage CreateProjectAdapter::formBaseLanguage() const {
  return withFields([](Fields& f) { return f.baseLanguage; });
}
void CreateProjectAdapter::setFormBaseLanguage(KnownLanguage v) {
  withFields([&](Fields& f) { f.baseLanguage = std::move(v); });
}
std::optional<QImage> CreateProjectAdapter::formProjectIcon() const {
  return withFields([](Fields& f) { return f.icon; });
}
// Returns a copy, so changing it leaves the form as it was. Code that has to test and then alter
// the list does both inside one withFields call.
std::vector<KnownLanguage> CreateProjectAdapter::formProjectLanguages() const {
  return withFields([](Fields& f) { return f.languages; });
}
void CreateProjectAdapter::setFormProjectLanguages(std::vector<KnownLanguage> v) {
  withFields([&](Fields& f) { f.languages = std::move(v); });
}
std::vector<TavrineCountry> CreateProjectAdapter::formProjectCountries() const {
  return withFields([](Fields& f) { return f.countries; });
}
void CreateProjectAdapter::setFormProjectCountries(std::vector<TavrineCountry> v) {
  withFields([&](Fields& f) { f.countries = std::move(v); });
}
ProjectKeyType CreateProjectAdapter::formProjectKeyType() const {
  return withFields([](Fields& f) { return f.keyType; });
}
bool CreateProjectAdapter::didUserUpdateIcon() const { return withFields([](Fields& f) { return f.didUserUpdateIcon; }); }
std::optional<std::string> CreateProjectAdapter::formOriginalIconRelativePath() const {
  return withFields([](Fields& f) { return f.originalIconRelativePath; });
}
std::vector<CustomAttributesViewModel> CreateProjectAdapter::formRequiredAttributes() const {
  return withFields([](Fields& f) { return f.requiredAttributes; });
}

// ---- binding and loading

void CreateProjectAdapter::bindForm() {
  // The base class binds first; what follows adds the project's own streams. Their callbacks hold
  // the adapter weakly because the subscriptions are kept in its own disposeBag.
  BaseCreateEntityAdapter::bindForm();
  std::weak_ptr<CreateProjectAdapter> weak = self();
  using Pair = std::tuple<ProjectViewModel, OrganizationViewModel>;
  formReadySubject.asObservable()
      .take(1)
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const rx::Unit&) -> rx::Observable<Pair> {
        auto self = weak.lock();
        if (!self) return rx::Observable<Pair>::empty();
        // Waits until both a project and an organisation have been emitted. The organisation
        // itself is not used further down, but currentOrg is needed once the form is filled in or
        // saved.
        return rx::combineLatest(self->userSettingsProvider->selectedProject(),
                                 self->userSettingsProvider->selectedOrganization())
            .observeOn(self->networkScheduler);
      })
      .compactMap([weak](const Pair& pair) -> std::optional<std::string> {
        auto self = weak.lock();
        if (!self) return std::nullopt;
        // A form opened to create a project ignores the selected one and goes on with an empty
        // model, whose empty id makes applyMode choose creation.
        const ProjectViewModel selected = self->createsANewProject ? ProjectViewModel::makeEmpty() : std::get<0>(pair);
        self->applyMode(selected);
        // An empty id ends here, so no project is observed and load does not run for a new form.
        if (selected.id.empty()) return std::nullopt;
        return selected.id;
      })
      .flatMapLatest([weak](const std::string& id) -> rx::Observable<std::optional<ProjectViewModel>> {
        auto self = weak.lock();
        if (!self || !self->services.observeProject) return rx::Observable<std::optional<ProjectViewModel>>::empty();
        // With flatMapLatest a newly selected project replaces the one observed before, so late
        // values of the old one do not reach load.
        return self->services.observeProject(id).observeOn(self->networkScheduler);
      })
      .observeOn(genericScheduler)
      .subscribe(
          [weak](const std::optional<ProjectViewModel>& project) {
            auto self = weak.lock();
            // An observed value may be empty, in which case the form keeps what it shows.
            if (self && project) self->load(*project);
          },
          [](std::exception_ptr) {})  // the form keeps its values
      .disposed(disposeBag);

  newlyAddedLanguages.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const LangSelectionPayload& payload) {
        if (auto self = weak.lock()) self->applyLanguageSelection(payload.data, payload.purpose);
      })
      .disposed(disposeBag);
  replaceCountriesSubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const std::vector<TavrineCountry>& list) {
        auto self = weak.lock();
        if (!self) return;
        auto sorted = list;
        // Sorted on a copy, as the emitted list is const. This stream replaces the whole list,
        // unlike addNewCountriesSubject below, which adds to it.
        sortCountries(sorted);
        self->setFormProjectCountries(std::move(sorted));
        self->reloadSectionRelay.accept(Section::countries);
      })
      .disposed(disposeBag);
  addNewCountriesSubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const std::vector<std::shared_ptr<const countries::Country>>& picked) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<TavrineCountry> converted;
        // Null entries are skipped; the others are looked up by two-letter code, so the form holds
        // TavrineCountry values from a single table.
        for (const auto& c : picked)
          if (c) converted.push_back(self->countryForCode(c->alpha2Code()));
        self->addCountries(converted);
      })
      .disposed(disposeBag);
}

// An empty id means a new project. The mode is set first because the rows depend on it: the
// content type can be changed and the delete row is missing while creating. For an existing
// project this sets the mode and title, and the values follow when load receives the project.
void CreateProjectAdapter::applyMode(const ProjectViewModel& selected) {
  if (selected.id.empty()) {
    setTransactionMode(TransactionMode::create);
    validateForm();
    viewPurpose = ViewPurpose::create;
    navBarTitleRelay.accept(localized("create_a_new_project_title"));
    reloadViewRelay.accept(false);
    return;
  }
  setTransactionMode(TransactionMode::update);
  updateNavBarTitle(TransactionMode::update);
}

// Registers the project and the mode without touching the form values; those are written by load.
void CreateProjectAdapter::loadProjectForEditing(const ProjectViewModel& project) {
  setRegisteredEntity(project);
  setTransactionMode(TransactionMode::update);
  reloadViewRelay.accept(false);
}

void CreateProjectAdapter::load(const ProjectViewModel& project) {
  const UserInteractionStatus status = userInteractionStatusForEntity();
  std::vector<std::string> keys = project.requiredAttributes;
  // Sorted without regard to case, so "beta" comes before "Zone", where a plain byte comparison
  // would put the capital first.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::string& a, const std::string& b) { return compareCaseInsensitive(a, b) < 0; });
  std::vector<CustomAttributesViewModel> attributes;
  // A project stores attribute names alone, so each row starts with an empty value and a fresh id.
  for (const auto& key : keys)
    attributes.push_back({services.textUtils->randomAlphanumericString(kAttributeIdLength), key, "", status, false, true});
  auto languages = project.additionalLanguages;
  sortLanguages(languages);
  auto countries = project.softwareAvailability;
  sortCountries(countries);
  // The registered project is the saved state: buildProject starts from it, and
  // didRequestToRemoveEntity compares against it to decide whether to ask first.
  setRegisteredEntity(project);
  withFields([&](Fields& f) {
    f.baseLanguage = project.baseLanguage;
    f.languages = std::move(languages);
    f.countries = std::move(countries);
    f.requiredAttributes = std::move(attributes);
    f.name = project.name;
    f.description = project.description;
    f.brief = project.brief;
    f.iconLocalUrl = project.iconFullLocalUrl ? std::optional<std::filesystem::path>(*project.iconFullLocalUrl)
                                              : std::nullopt;
    f.iconRelativePath = project.iconRelativePath;
    // Kept apart from the path in use, so that buildProject can name the icon that a new one
    // replaces.
    f.originalIconRelativePath = project.iconRelativePath;
    f.keyType = project.keyType;
  });
  {
    platform::MutexLock lock(fieldsMutex_);
    // Taken after the fields are filled, so the form counts as unchanged right after loading.
    opened_ = fields_;
  }
  log("initial project icon relative path: " + project.iconRelativePath);
  reloadViewRelay.accept(false);
  validateForm();
}

// Compares the current fields with the copy made by load. Names are compared as they would be
// stored, so typing a space after "Shop" is no change. Attribute rows with a blank key and value
// are left out, so adding a row and leaving it empty is no change either. The lock is held
// throughout, so both sides are read in one state.
bool CreateProjectAdapter::holdsChanges() const {
  platform::MutexLock lock(fieldsMutex_);
  const Fields& f = fields_;
  const Fields& o = opened_;
  // An attribute row counts by what it names and holds, not by its row's id.
  const auto attributes = [](const Fields& x) {
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& a : x.requiredAttributes)
      if (!isBlank(a.key) || !isBlank(a.value)) named.emplace_back(a.key, a.value);
    return named;
  };
  return projectNameToStore(f.name) != projectNameToStore(o.name) || f.description != o.description ||
         f.brief != o.brief || !(f.baseLanguage == o.baseLanguage) || f.languages != o.languages ||
         f.countries != o.countries || f.keyType != o.keyType || f.didUserUpdateIcon != o.didUserUpdateIcon ||
         attributes(f) != attributes(o);
}

// Someone who may not edit sees the inspect title for an existing project. While creating, the
// right to edit is not asked.
void CreateProjectAdapter::updateNavBarTitle(TransactionMode mode) {
  if (mode == TransactionMode::create) {
    navBarTitleRelay.accept(localized("create_a_new_project_title"));
  } else if (mode == TransactionMode::update && canUserEditEntity()) {
    navBarTitleRelay.accept(localized("edit_project"));
  } else {
    navBarTitleRelay.accept(localized("common_inspect"));
  }
}

// ---- rows

std::vector<platform::ui::AnyHashable> CreateProjectAdapter::items(Section section) {
  const UserInteractionStatus status = userInteractionStatusForEntity();
  const bool canEdit = canUserEditEntity();
  // One copy of the fields serves the whole call, so the rows of a section fit together even if a
  // field changes meanwhile.
  const Fields f = withFields([](Fields& fields) { return fields; });
  switch (section) {
    case Section::basicsTitle:
      return {AnyHashable(header(localized("title_basics") + " *", localized("project_basics_description"), false))};
    case Section::nameDescriptionAndBaseLanguage: {
      EntityNameViewModel name{f.name, localized("title_project_name"), TextFieldPurpose::name, status};
      EntityNameViewModel description{f.description, localized("title_description"), TextFieldPurpose::description,
                                      status};
      DropdownViewModel base;
      base.placeholder = localized("base_language");
      base.value = f.baseLanguage.isUnknown() ? "" : f.baseLanguage.localizedNameCountryAndIdentifier;
      base.dropdownIntent = DropdownIntent::selectLanguage;
      base.userInteractionStatus = status;
      base.clearButtonEnabled = false;
      // The order matters: reuseIdentifier gives item 2 the dropdown cell and the others the name
      // cell.
      return {AnyHashable(name), AnyHashable(description), AnyHashable(base)};
    }
    case Section::projectIcon: {
      EntityIconViewModel2 icon;
      icon.image = f.icon;
      icon.iconPurpose = localized("project_icon");
      icon.browseFilesText = localized("common_browse_files");
      icon.dragAndDropAreaText = localized("drop_area_for_icon");
      icon.iconFullLocalUrl = f.iconLocalUrl;
      icon.userInteractionStatus = status;
      return {AnyHashable(icon)};
    }
    case Section::dragAndDropArea: {
      // Without the right to edit there is nothing to drop, so the section is empty.
      if (!canEdit) return {};
      DragAndDropViewModel area = DragAndDropViewModel::make(localized("drop_area_for_icon"), false);
      return {AnyHashable(area)};
    }
    case Section::separator1:
      return {AnyHashable(EmptyViewModel{"separator1"})};
    case Section::fileType: {
      SegmentedChoiceViewModel choice;
      choice.title = localized("title_localizable_content_type") + " *";
      choice.infoButtonDescription = localized("title_localizable_content_type_description");
      choice.buttonGroup = {
          SegmentedControlConfig{0, localized("title_text"), std::nullopt, localized("project_key_type_text_description"),
                                 std::nullopt},
          SegmentedControlConfig{1, localized("title_asset"), std::nullopt,
                                 localized("project_key_type_localizable_assets_description"), std::nullopt}};
      // Index 0 is text and 1 is assets, the same numbering that didSelectChoice reads back.
      choice.selectedChoiceIndex = f.keyType == ProjectKeyType::editableText ? 0 : 1;
      // The content type can be chosen while the project is created; afterwards the control just
      // displays it.
      choice.userInteractionStatus =
          transactionMode() == TransactionMode::create ? status : UserInteractionStatus::displayOnlyMode;
      return {AnyHashable(choice)};
    }
    case Section::fileTypeDescription: {
      FooterViewModel footer;
      footer.callout = localized(f.keyType == ProjectKeyType::editableText
                                     ? "project_key_type_text_description"
                                     : "project_key_type_localizable_assets_description");
      footer.shouldIncludeTopAndBottomPadding = true;
      footer.ignoreWidthToTakeAllAvailableSpace = false;
      footer.viewAlignment = ViewAlignment(1);
      return {AnyHashable(footer)};
    }
    case Section::projectBriefTitle:
      return {AnyHashable(header(localized("title_project_brief"), localized("why_project_brief_used"), false))};
    case Section::projectBrief: {
      TextEntryViewModel brief;
      brief.text = f.brief;
      brief.returnKeyType = ReturnKeyType::done;
      brief.userInteractionEnabled = canEdit;
      return {AnyHashable(brief)};
    }
    case Section::languagesTitle:
      return {AnyHashable(header(localized("title_languages") + " *", localized("project_languages_description"), true))};
    case Section::languages: {
      std::vector<AnyHashable> rows;
      for (const auto& l : f.languages) rows.emplace_back(l);
      if (!canEdit) return rows;
      // The last row adds a language: a full invitation to begin when the list is empty, the
      // shorter "add another" after that. Both use MiniAddAnotherCell, so reuseIdentifier needs
      // the number of languages and not which of the two is shown.
      if (f.languages.empty()) {
        rows.emplace_back(CreateNewViewModel{localized("add_languages"), "icon_add_another", "", EntityType::language,
                                             std::nullopt, false});
      } else {
        rows.emplace_back(AddAnotherViewModel::forEntity(EntityType::language));
      }
      return rows;
    }
    case Section::countriesTitle:
      return {AnyHashable(
          header(localized("title_software_availability"), localized("software_availability_description"), true))};
    case Section::countries: {
      std::vector<AnyHashable> rows;
      // A country picked twice is one row: the list's items must be unique.
      for (const auto& c : withoutRepeats(f.countries)) rows.emplace_back(c);
      if (!canEdit) return rows;
      if (f.countries.empty()) {
        rows.emplace_back(CreateNewViewModel{localized("title_add_countries"), "icon_add_another", "",
                                             EntityType::country, std::nullopt, false});
      } else {
        rows.emplace_back(AddAnotherViewModel::forEntity(EntityType::country));
      }
      return rows;
    }
    case Section::requiredAttributesTitle: {
      auto h = header(localized("title_required_attributes"), localized("required_attributes_info"), true);
      // The link sends a tap on this header's info button to learnMoreAlert instead of infoAlert.
      h.externalLink = requiredAttributesArticle;
      return {AnyHashable(h)};
    }
    case Section::requiredAttributes: {
      std::vector<AnyHashable> rows;
      for (const auto& a : f.requiredAttributes) rows.emplace_back(a);
      return rows;
    }
    case Section::requiredAttributeAddAnother:
      // The add row has a section to itself. Its wording depends on whether the attribute list is
      // empty, which is why removeRequiredAttribute reloads the whole view when the last row goes.
      if (status != UserInteractionStatus::interactionEnabled) return {};
      if (f.requiredAttributes.empty())
        return {AnyHashable(CreateNewViewModel{localized("add_a_custom_attribute"), "icon_add_another", "",
                                               EntityType::customAttribute, std::nullopt, false})};
      return {AnyHashable(AddAnotherViewModel::forEntity(EntityType::customAttribute))};
    case Section::requiredAttributesFootNote:
      return {};
    case Section::saveProject: {
      // On the Mac the form has no save row. Elsewhere the workflow sets the label, and a workflow
      // other than the two below gets no row.
      if (!canEdit || runningInMac) return {};
      std::string text;
      if (workflow() == ViewWorkflow::createEntity) {
        text = localized("common_save");
      } else if (workflow() == ViewWorkflow::initialProjectCreation) {
        text = localized("common_next");
      } else {
        return {};
      }
      // The button takes its state from the last published validity, so validateForm has to
      // refresh this section after publishing.
      const ValidForm valid = validFormRelay().value();
      return {AnyHashable(EntitySaveViewModel{text, valid.isFormValid && valid.canUserEditEntity,
                                              TransactionMode::createOrUpdate})};
    }
    case Section::deleteProject: {
      // Deleting needs a project that is already saved and a user who may edit it.
      if (transactionMode() != TransactionMode::update || !canEdit || runningInMac) return {};
      EntityDeleteViewModel del;
      del.deleteButtonText = localized("common_delete");
      del.deleteWarningText = localized("delete_entity_warning");
      del.shouldShowCellSeparator = true;
      del.isDeleteEnabled = true;
      return {AnyHashable(del)};
    }
  }
  return {};
}

// Must mirror items: a wrong name here gives a row a cell that cannot show it.
std::string CreateProjectAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<Section>(path.section)) {
    case Section::basicsTitle:
    case Section::projectBriefTitle:
    case Section::languagesTitle:
    case Section::countriesTitle:
      return "HeaderCCell";
    case Section::nameDescriptionAndBaseLanguage:
      return path.item == 2 ? "DropdownCCell" : "EntityNameCCell";
    case Section::projectIcon:
      return "EntityIconCCell2";
    case Section::dragAndDropArea:
      return "DragAndDropCell";
    case Section::separator1:
      return "SeparatorCCell";
    case Section::fileType:
      return "SegmentedControlCCell";
    case Section::fileTypeDescription:
    case Section::requiredAttributesFootNote:
      return "FooterCCell";
    case Section::projectBrief:
      return "EditableTextAreaCell";
    case Section::languages:
      // With two languages, items 0 and 1 are languages and item 2 is the add row. If the user may
      // not edit, items returns no add row, so the second name goes unused.
      return path.item < static_cast<int>(formProjectLanguages().size()) ? "LanguageCCell" : "MiniAddAnotherCell";
    case Section::countries:
      // Counts without repeats, as items does. With a country stored twice, the raw count of 3
      // would give the add row at item 2 a country cell.
      return path.item < static_cast<int>(withoutRepeats(formProjectCountries()).size()) ? "CountryCCell"
                                                                                          : "MiniAddAnotherCell";
    case Section::requiredAttributesTitle:
      return "PaddedHeaderCCell";
    case Section::requiredAttributes:
      return "RequiredAttributesCell";
    case Section::requiredAttributeAddAnother:
      return "MiniAddAnotherCell";
    case Section::saveProject:
      return "EntitySaveCCell";
    case Section::deleteProject:
      return "EntityDeleteCCell";
  }
  std::abort();  // the form has 19 sections
}

// A form is complete with a name, a known base language and at least one additional language. A
// name of spaces passes this test and is caught by submitProject.
void CreateProjectAdapter::validateForm() {
  const Fields f = withFields([](Fields& fields) { return fields; });
  publishValidity(!f.name.empty() && !f.baseLanguage.isUnknown() && !f.languages.empty());
  refreshSectionItems(Section::saveProject);
}

// ---- text, kind, info

void CreateProjectAdapter::didChangeName(const std::string& text, TextFieldPurpose purpose) {
  // The name is part of the validity test and is announced to listeners, so it does more than the
  // description, which is simply stored and shown. Other purposes are ignored.
  if (purpose == TextFieldPurpose::name) {
    setFormProjectName(text);
    didChangeProjectNameRelay.accept(text);
    refreshSectionItems(Section::nameDescriptionAndBaseLanguage);
    validateForm();
  } else if (purpose == TextFieldPurpose::description) {
    withFields([&](Fields& f) { f.description = text; });
    refreshSectionItems(Section::nameDescriptionAndBaseLanguage);
  }
}

void CreateProjectAdapter::didChangeText(const std::string& text, bool heightChanged) {
  withFields([&](Fields& f) { f.brief = text; });
  refreshSectionItems(Section::projectBrief);
  // A new layout is requested when the text area grew or shrank, not on each keystroke.
  if (heightChanged) requestNewLayout.accept(true);
}

void CreateProjectAdapter::didSelectChoice(int index, const AnyHashable&) {
  const ProjectKeyType chosen = index == 0 ? ProjectKeyType::editableText : ProjectKeyType::localizableAssets;
  // Choosing the current kind again reports no change, so the description below is reloaded only
  // when its text differs.
  const bool changed = withFields([&](Fields& f) {
    if (f.keyType == chosen) return false;
    f.keyType = chosen;
    return true;
  });
  if (changed) reloadSectionRelay.accept(Section::fileTypeDescription);
}

void CreateProjectAdapter::didTapOnInfo(int, const AnyHashable&) {
  infoAlert.accept(InfoAlert{localized("title_localizable_content_type"),
                             localized("title_localizable_content_type_description"), std::nullopt});
}

void CreateProjectAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& viewModel) {
  const std::string message = viewModel.infoButtonText.value_or("");
  if (!viewModel.externalLink) {
    infoAlert.accept(InfoAlert{viewModel.titleText, message, std::nullopt});
  } else {
    learnMoreAlert.accept(InfoAlert{viewModel.titleText, message, viewModel.externalLink});
  }
}

void CreateProjectAdapter::didTapOnCallout(const FooterViewModel& viewModel) {
  // Does nothing when the footer has no link or no opener was supplied.
  if (viewModel.externalLink && services.openLink) services.openLink(*viewModel.externalLink);
}

// ---- languages

void CreateProjectAdapter::didTapOnDropdown(DropdownIntent intent) {
  // Asks for the language picker; the selection comes back through newlyAddedLanguages to
  // applyLanguageSelection.
  if (intent == DropdownIntent::selectLanguage) didRequestToAddAnotherLanguage.accept(LanguageSelectionPurpose::baseLanguage);
}

void CreateProjectAdapter::didClearDropdown() {
  setFormBaseLanguage(KnownLanguage::makeUnknown());
  refreshSectionItems(Section::nameDescriptionAndBaseLanguage);
}

void CreateProjectAdapter::applyLanguageSelection(const std::vector<KnownLanguage>& languages,
                                                  LanguageSelectionPurpose purpose) {
  if (purpose == LanguageSelectionPurpose::baseLanguage) {
    if (languages.empty()) return;
    const KnownLanguage& chosen = languages.front();
    // A new project, or one whose base language is unknown, takes the choice at once. For an
    // existing project with a base language the user is asked first, and confirmBaseLanguageChange
    // makes the change.
    if (formBaseLanguage().isUnknown() || transactionMode() == TransactionMode::create) {
      setFormBaseLanguage(chosen);
      reloadSectionRelay.accept(Section::nameDescriptionAndBaseLanguage);
      validateForm();
    } else {
      askToRemoveLanguage.accept({chosen, LanguageSelectionPurpose::baseLanguage});
    }
  } else if (purpose == LanguageSelectionPurpose::projectLanguages) {
    withFields([&](Fields& f) {
      auto taken = f.languages;
      // The base language counts as taken, so it cannot become an additional language as well.
      // With base en and the list de, picking en, fr, fr adds fr once: en is taken, and the second
      // fr is found in taken.
      taken.push_back(f.baseLanguage);
      for (const auto& l : languages) {
        if (std::find(taken.begin(), taken.end(), l) != taken.end()) continue;
        f.languages.push_back(l);
        taken.push_back(l);
      }
      sortLanguages(f.languages);
    });
    validateForm();
    reloadSectionRelay.accept(Section::languages);
  } else {
    return;
  }
  // Reached for both purposes above; an unknown purpose has returned before this.
  addCountriesForLanguages(languages);
}

// Adds the countries the chosen languages belong to, if the organisation has switched this on and
// a country table is available. Otherwise the list stays as the user made it.
void CreateProjectAdapter::addCountriesForLanguages(const std::vector<KnownLanguage>& languages) {
  if (!currentOrg().automaticallyAddCountries || !services.legacyCountryProvider) return;
  std::vector<std::string> known;
  for (const auto& c : formProjectCountries()) known.push_back(c.alpha2Code);
  bool found = false;
  for (const auto& language : languages) {
    // A language with a country of its own uses that one; a language without one falls back on the
    // representative country of its base language.
    std::string code = language.countryCode ? *language.countryCode
                                            : std::string(representativeCountry(language.baseLanguage).alpha2);
    if (std::find(known.begin(), known.end(), code) != known.end()) continue;
    const TavrineCountry country = countryForCode(code);
    // Worldwide and unknown are not real countries to add on the user's behalf.
    if (country == TavrineCountry::worldwide() || country == TavrineCountry::unknownCountry()) continue;
    withFields([&](Fields& f) {
      // The known codes are collected before the loop and not extended in it. Two new languages of
      // one country, say de-CH and fr-CH, both pass the check above, and this second test keeps
      // Switzerland from being added twice.
      if (std::find(f.countries.begin(), f.countries.end(), country) == f.countries.end()) f.countries.push_back(country);
    });
    found = true;
  }
  if (!found) return;
  validateForm();
  reloadSectionRelay.accept(Section::countries);
}

TavrineCountry CreateProjectAdapter::countryForCode(const std::string& alpha2Code) const {
  std::string upper = alpha2Code;
  // Codes are looked up in upper case, so "ch" finds "CH". The unsigned char parameter matters:
  // toupper is undefined for negative values.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  if (services.legacyCountryProvider) {
    const auto& table = services.legacyCountryProvider->allKnownCountries();
    if (auto it = table.find(upper); it != table.end()) return it->second;
  }
  // Looked at after the table, so worldwide is still recognised when no table was supplied. A code
  // found in neither gives unknownCountry.
  if (upper == TavrineCountry::worldwide().alpha2Code) return TavrineCountry::worldwide();
  return TavrineCountry::unknownCountry();
}

void CreateProjectAdapter::removeLanguage(const KnownLanguage& language) {
  // Found by id, and the lambda reports whether something was erased. A language that is no longer
  // there changes nothing and causes no reload.
  const bool removed = withFields([&](Fields& f) {
    auto it = std::find_if(f.languages.begin(), f.languages.end(), [&](const auto& l) { return l.id == language.id; });
    if (it == f.languages.end()) return false;
    f.languages.erase(it);
    return true;
  });
  if (!removed) return;
  validateForm();
  reloadSectionRelay.accept(Section::languages);
}

// Changes the base language if the typed text equals the placeholder exactly, including case. An
// empty text on either side returns at once, so an empty placeholder cannot be matched by typing
// nothing. On a mismatch the old language stays and an alert quotes both texts.
void CreateProjectAdapter::confirmBaseLanguageChange(const KnownLanguage& language, const std::string& placeholder,
                                                     const std::string& typed) {
  if (placeholder.empty() || typed.empty()) return;
  if (typed == placeholder) {
    setFormBaseLanguage(language);
    reloadSectionRelay.accept(Section::nameDescriptionAndBaseLanguage);
    validateForm();
    return;
  }
  infoAlert.accept(InfoAlert{localized("title_information"),
                             localizedFormat("verification_did_not_match_pattern", {typed, placeholder}), std::nullopt});
}

// ---- countries

void CreateProjectAdapter::didPickCountries(const std::vector<std::shared_ptr<const countries::Country>>& picked) {
  // Goes through the subject instead of adding directly, so the conversion and the change to the
  // form run on genericScheduler, as bindForm arranged.
  addNewCountriesSubject.onNext(picked);
}

// Does not look for repeats: items and buildProject each pass the list through withoutRepeats, so
// a country picked twice is shown and stored once.
void CreateProjectAdapter::addCountries(const std::vector<TavrineCountry>& list) {
  withFields([&](Fields& f) {
    f.countries.insert(f.countries.end(), list.begin(), list.end());
    sortCountries(f.countries);
  });
  reloadSectionRelay.accept(Section::countries);
}

void CreateProjectAdapter::removeCountry(const TavrineCountry& country) {
  const bool removed = withFields([&](Fields& f) {
    auto it = std::find_if(f.countries.begin(), f.countries.end(),
                           [&](const auto& c) { return c.alpha3Code == country.alpha3Code; });
    if (it == f.countries.end()) return false;
    f.countries.erase(it);
    return true;
  });
  if (!removed) return;
  validateForm();
  reloadSectionRelay.accept(Section::countries);
}

void CreateProjectAdapter::didRequestToAddAnother(EntityType type, const std::optional<IndexPath>&, QWidget*) {
  switch (type) {
    case EntityType::language:
      didRequestToAddAnotherLanguage.accept(LanguageSelectionPurpose::projectLanguages);
      break;
    case EntityType::country: {
      CountrySelectionConfig config;
      config.canMultiSelect = true;
      config.shouldShowWorldWide = false;
      config.autoDismiss = false;
      // Gives the picker the countries already in the form, so it can show them as chosen.
      config.previouslySelectedCountries = formProjectCountries();
      didRequestToAddCountry.accept(config);
      break;
    }
    case EntityType::customAttribute: {
      CustomAttributesViewModel attribute{services.textUtils->randomAlphanumericString(kAttributeIdLength), "", "",
                                          userInteractionStatusForEntity(), false, true};
      withFields([&](Fields& f) { f.requiredAttributes.push_back(attribute); });
      {
        platform::MutexLock lock(attributeToFocusMutex_);
        // Stored before the reload below, because viewDidRestore takes the id from here once the
        // rows have been restored.
        attributeToFocus_ = attribute.id;
      }
      // Told before the rows are rebuilt: its field takes the focus as it comes.
      requiredAttributeComingRelay.accept(attribute.id);
      reloadViewRelay.accept(true);
      break;
    }
    default:
      break;
  }
}

// Asks before removing something that is already saved, and removes at once what was added in this
// session. If the saved project has fr and the user just added de, removing de is immediate while
// fr brings up a question. An entity whose value is not of the stated type is ignored, and so are
// other entity types.
void CreateProjectAdapter::didRequestToRemoveEntity(const AnyHashable& entity, EntityType type) {
  const bool updating = transactionMode() == TransactionMode::update;
  const ProjectViewModel saved = registeredEntity();
  if (type == EntityType::country) {
    const auto* country = entity.as<TavrineCountry>();
    if (!country) return;
    const auto& stored = saved.softwareAvailability;
    if (updating && std::find(stored.begin(), stored.end(), *country) != stored.end()) {
      askToRemoveCountry.accept(*country);
    } else {
      removeCountry(*country);
    }
  } else if (type == EntityType::language) {
    const auto* language = entity.as<KnownLanguage>();
    if (!language) return;
    const auto& stored = saved.additionalLanguages;
    if (updating && std::find(stored.begin(), stored.end(), *language) != stored.end()) {
      askToRemoveLanguage.accept({*language, LanguageSelectionPurpose::projectLanguages});
    } else {
      removeLanguage(*language);
    }
  }
}

// ---- required attributes

void CreateProjectAdapter::viewDidRestore() {
  std::optional<std::string> id;
  {
    platform::MutexLock lock(attributeToFocusMutex_);
    // Takes the id and clears it in one step, so a later restore does not move the focus again.
    // The relay is called after the lock is released, so a listener that comes back to the adapter
    // does not meet a held mutex.
    id = std::exchange(attributeToFocus_, std::nullopt);
  }
  if (id) focusRequiredAttributeRelay.accept(*id);
}

void CreateProjectAdapter::didChangeCustomAttribute(const CustomAttributesViewModel& attribute) {
  // Replaces the row with the same id. An edit that arrives for a row already removed finds no
  // match and is dropped.
  const bool replaced = withFields([&](Fields& f) {
    for (auto& a : f.requiredAttributes) {
      if (a.id != attribute.id) continue;
      a = attribute;
      return true;
    }
    return false;
  });
  if (replaced) refreshSectionItems(Section::requiredAttributes);
}

void CreateProjectAdapter::didRequestToRemoveCustomAttribute(const CustomAttributesViewModel& attribute) {
  // Removal waits for an answer from the user; removeRequiredAttribute does the work.
  askToRemoveRequiredAttribute.accept(attribute);
}

void CreateProjectAdapter::removeRequiredAttribute(const CustomAttributesViewModel& attribute) {
  // The result has three cases: nothing when the row was not found, true when the last row went,
  // false when others remain.
  std::optional<bool> emptied = withFields([&](Fields& f) -> std::optional<bool> {
    auto& list = f.requiredAttributes;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.id == attribute.id; });
    if (it == list.end()) return std::nullopt;
    list.erase(it);
    return list.empty();
  });
  if (!emptied) return;
  if (*emptied) {
    // An empty list changes the wording of the add row in the next section too, so one section is
    // not enough.
    reloadViewRelay.accept(true);
  } else {
    reloadSectionRelay.accept(Section::requiredAttributes);
  }
}

// ---- the icon

void CreateProjectAdapter::takeIcon(const QImage& image) {
  const bool updating = transactionMode() == TransactionMode::update;
  withFields([&](Fields& f) {
    f.icon = image;
    // Marks a replaced icon for an existing project. A new project needs no mark, since
    // buildProject goes by whether there is an icon at all.
    if (updating) f.didUserUpdateIcon = true;
  });
  reloadSectionRelay.accept(Section::projectIcon);
}

void CreateProjectAdapter::didReceiveImage(const QImage& image, const std::string&) { takeIcon(image); }
void CreateProjectAdapter::didReceiveImageFile(const QImage& image) { takeIcon(image); }

void CreateProjectAdapter::didPickDocuments(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  // The form has one icon, so further files are ignored.
  const auto& file = files.front();
  const ImportableImageUti kind = importableImageKind(file);
  std::optional<platform::images::RgbaImage> image;
  if (kind != ImportableImageUti::unsupported && services.urlToUIImageConverter)
    image = services.urlToUIImageConverter->convert(file, kind);
  // An unsupported kind, a missing converter, a failed conversion and an image without area all
  // end in the same error, and the current icon stays.
  if (!image || image->width <= 0 || image->height <= 0) {
    errorAlert.accept(std::make_exception_ptr(TavrineError::unsupportedImagefile()));
    return;
  }
  takeIcon(toQImage(*image));
}

// ---- building and reporting

ProjectViewModel CreateProjectAdapter::buildProject(bool isDeleted) {
  const auto now = platform::docdb::Timestamp::now();
  const bool creating = transactionMode() == TransactionMode::create;
  const ProjectViewModel edited = registeredEntity();
  const Fields f = withFields([](Fields& fields) { return fields; });
  // Starts from the registered project, so values the form does not show survive an update; the
  // form's own fields are then written over it.
  ProjectViewModel p = edited;
  // A new project draws an id and a cloud label on each call, so building twice would give two
  // different projects. An update keeps its identity, its organisation and who created it.
  p.id = creating ? entityIdGenerator->newDocumentId() : edited.id;
  p.organizationId = creating ? currentOrg().id : edited.organizationId;
  p.googleCloudLabel = creating ? newCloudLabel() : edited.googleCloudLabel;
  p.creationDate = creating ? now : edited.creationDate;
  p.createdBy = creating ? signedInUser().id : edited.createdBy;
  const bool newIcon = creating ? f.icon.has_value() : f.didUserUpdateIcon;
  if (newIcon) {
    // The path is made from the project's id, so the id must be set first.
    p.iconRelativePath = services.urlPathEncoder->projectIconPath(p.id);
  } else {
    p.iconRelativePath = creating ? "" : f.originalIconRelativePath.value_or("");
  }
  // Filled in when an update replaces the icon, to name the old one. Creation and an update with
  // the same icon leave it empty.
  p.previousIconRelativePath = (!creating && f.didUserUpdateIcon) ? f.originalIconRelativePath : std::nullopt;
  log("new project icon relative path: " + p.iconRelativePath +
      ", previous path: " + p.previousIconRelativePath.value_or("--"));
  p.name = projectNameToStore(f.name);
  p.description = f.description;
  p.brief = f.brief;
  p.baseLanguage = f.baseLanguage;
  p.additionalLanguages = withoutRepeats(f.languages);
  p.keyType = f.keyType;
  p.softwareAvailability = withoutRepeats(f.countries);
  // Cleared before it is worked out again, so a local address belonging to the previous icon path
  // is not carried over.
  p.iconFullLocalUrl.reset();
  if (!p.iconRelativePath.empty() && services.fileCacher) {
    if (auto url = services.fileCacher->constructLocalUrl(p.iconRelativePath)) p.iconFullLocalUrl = url->string();
  }
  p.temporaryIconReference.reset();
  if (f.icon) {
    // Carries the pixels with the project, converted to a buffer that does not depend on Qt.
    p.temporaryIconReference = ImageWrapper{std::make_shared<const platform::images::RgbaImage>(toRgba(*f.icon))};
  }
  p.requiredAttributes.clear();
  // Rows without a name are dropped, and the values typed in the others are not stored: the
  // project requires the names alone.
  for (const auto& a : f.requiredAttributes)
    if (!isBlank(a.key)) p.requiredAttributes.push_back(a.key);
  p.modifiedDate = now;
  p.modifiedBy = signedInUser().id;
  p.isDeleted = isDeleted;
  return p;
}

// Trims the ends, turns inner line breaks and tabs into spaces, then cuts to
// kMaxProjectNameLength. A carriage return followed by a newline becomes two spaces. Going byte by
// byte cannot damage UTF-8 text, because these control codes do not occur inside a multi-byte
// character. holdsChanges uses the same function, so it compares what would be saved.
std::string projectNameToStore(std::string_view typed) {
  std::string name(trimmingWhiteSpaceAndNewlines(typed));
  // Line breaks would break every list and title the name shows in.
  for (char& c : name)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return truncatedToCharacters(name, kMaxProjectNameLength);
}

void CreateProjectAdapter::submitProject() {
  // Stops a name of spaces alone, which validateForm lets through and which trimming would leave
  // empty. Languages are not checked again here.
  if (isBlank(formProjectName())) {
    infoAlert.accept(InfoAlert{localized("title_project_name"), localized("project_name_is_blank"), std::nullopt});
    return;
  }
  reportSavedEntity(buildProject(false));
  if (transactionMode() == TransactionMode::create && services.tavrineAnalytics)
    services.tavrineAnalytics->logEvent(AnalyticsEvent::createNewProject);
  // The first project of a new account leads on to inviting members; in other workflows the form
  // asks to be closed.
  if (workflow() == ViewWorkflow::initialProjectCreation) {
    shouldGoToInviteMembersRelay.accept(rx::Unit{});
  } else {
    didRequestToDismissViewRelay.accept(rx::Unit{});
  }
}

// A deletion is reported as a full project with isDeleted set, built from the current form values.
// Closing the form is not requested here.
void CreateProjectAdapter::requestProjectDeletion() { reportDeletedEntity(buildProject(true)); }

CreateProjectAdapter::~CreateProjectAdapter() = default;

}  // namespace tavrine
