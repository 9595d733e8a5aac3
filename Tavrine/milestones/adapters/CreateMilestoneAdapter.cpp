/*
 * Runs the form that creates or edits one milestone. configureWithMilestone fills or resets the
 * form fields, items() turns them and the transaction mode into the rows of each section, and the
 * input handlers write changes back and ask for the affected sections to be redrawn. Input that
 * bears on validity also goes through validateForm, which publishes the result and refreshes the
 * save row. Saving and deleting both assemble a full milestone in buildEntity and report it. The
 * fields are reached through withFields, and code that needs several of them works on the copy
 * from fields().
 */
#include "Tavrine/milestones/adapters/CreateMilestoneAdapter.h"

#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/ThreeChoiceViewModel.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace docdb = platform::docdb;
using platform::strings::localized;
using FS = CreateMilestoneSection;

namespace {

// Accepts either integer type an identifier may hold. Other types give no value, and
// didSelectChoice then ignores the choice.
std::optional<int> integerIdentifier(const platform::ui::AnyHashable& identifier) {
  if (const auto* value = identifier.as<int>()) return *value;
  if (const auto* value = identifier.as<std::int64_t>()) return static_cast<int>(*value);
  return std::nullopt;
}

// The segment to highlight. The order must agree with the titles and identifiers in items() and
// with byIndex in chooseDesignation; otherwise the row would highlight a different choice from the
// one held in the fields.
int designationIndex(MilestoneDesignation designation) {
  switch (designation) {
    case MilestoneDesignation::none:
      return 0;
    case MilestoneDesignation::current:
      return 1;
    case MilestoneDesignation::next:
      return 2;
  }
  return 0;
}

FooterViewModel footerWith(std::string callout, bool padded) {
  FooterViewModel footer;
  footer.callout = std::move(callout);
  footer.shouldIncludeTopAndBottomPadding = padded;
  footer.ignoreWidthToTakeAllAvailableSpace = false;
  footer.viewAlignment = ViewAlignment(ViewAlignment::centerHorizontally);
  return footer;
}

}  // namespace

// Returns a copy made inside withFields, so a caller can read several fields from one state and
// keep it after the call.
MilestoneFormFields CreateMilestoneAdapter::fields() const {
  return withFields([](const MilestoneFormFields& f) { return f; });
}

std::optional<platform::ui::IndexPath> CreateMilestoneAdapter::saveRowIndexPath() const {
  // The enum value doubles as the section index, so reordering CreateMilestoneSection also moves
  // this path.
  return IndexPath{static_cast<int>(FS::saveMilestone), 0};
}

void CreateMilestoneAdapter::configureWithMilestone(const std::optional<MilestoneViewModel>& milestone, bool reload) {
  if (!milestone) {
    setTransactionMode(TransactionMode::create);
    setDefaultValues();
  } else {
    // buildEntity later takes the id, creation date and creator from this registered milestone, so
    // it must be set before an update can be saved.
    setRegisteredEntity(*milestone);
    withFields([&](MilestoneFormFields& f) {
      // The view model holds its name either in the three parts or in freeFormName, depending on
      // the style, so only the matching fields are filled.
      if (milestone->namingStyle == MilestoneNamingStyle::majorMinorPatch) {
        f.majorVersion = milestone->major;
        f.minorVersion = milestone->minor;
        f.patchVersion = milestone->patch;
      } else {
        f.plainName = milestone->freeFormName;
      }
      f.releaseDate = milestone->estimatedReleaseDate;
      f.namingStyle = milestone->namingStyle;
      f.designation = milestone->releaseStatus;
    });
    setTransactionMode(TransactionMode::update);
  }
  if (reload) reloadViewRelay.accept(true);
}

std::vector<platform::ui::AnyHashable> CreateMilestoneAdapter::items(CreateMilestoneSection section) {
  const MilestoneFormFields f = fields();
  const UserInteractionStatus status = userInteractionStatusForEntity();
  const bool update = transactionMode() == TransactionMode::update;
  // Decides whether the save and delete rows exist at all; the other rows stay and get their
  // interaction status from status.
  const bool editableHere = canUserEditEntity() && !runningInMac.load();
  switch (section) {
    case FS::milestoneId:
      // A new milestone receives its id in buildEntity, so there is none to show while creating.
      if (!update) return {};
      return {AnyHashable(EntityIdViewModel{registeredEntity().id, localized("title_id")})};
    case FS::milestoneNameLegacy:
    case FS::releaseDateTitle:
      return {};
    case FS::milestoneNameStyleChoice:
      // Segment 0 is free form and 1 is the version style, the same reading of the index as in
      // switchNamingStyle. The two identifiers are what didSelectChoice uses to tell this row from
      // the designation row.
      return {AnyHashable(TwoChoiceViewModel(
          localized("naming_preference_title"), localized("freeform_version_name_title"),
          localized("semantic_version_name_title"), AnyHashable(freeFormChoiceId), AnyHashable(semanticChoiceId),
          f.namingStyle == MilestoneNamingStyle::freeFormText ? 0 : 1, false, status))};
    case FS::freeFormStyleName:
      // This section and semanticStyleName take turns: the naming style gives a row to one and
      // leaves the other empty.
      if (f.namingStyle != MilestoneNamingStyle::freeFormText) return {};
      return {AnyHashable(
          EntityNameViewModel{f.plainName, localized("milestone_name_placeholder"), TextFieldPurpose::name, status})};
    case FS::semanticStyleName:
      if (f.namingStyle != MilestoneNamingStyle::majorMinorPatch) return {};
      return {AnyHashable(SemanticNameViewModel{localized("milestone_major_placeholder"),
                                                localized("milestone_minor_placeholder"),
                                                localized("milestone_patch_placeholder"), f.majorVersion,
                                                f.minorVersion, f.patchVersion, status})};
    case FS::namingStyleDescription:
      return {AnyHashable(footerWith(footnote(f.namingStyle), true))};
    case FS::releaseDate: {
      DropdownViewModel row;
      row.placeholder = localized("estimated_release_date");
      if (f.releaseDate) {
        // Joins whole seconds and the fraction into one number: 5 seconds and 500000000
        // nanoseconds become 5.5.
        const Date seconds = static_cast<Date>(f.releaseDate->seconds()) + f.releaseDate->nanoseconds() / 1e9;
        row.value = localizedUtcString(seconds, DateTemplate::ddMMMyyyy);
      }
      row.dropdownIntent = DropdownIntent::selectDate;
      row.userInteractionStatus = status;
      row.clearButtonEnabled = true;
      return {AnyHashable(row)};
    }
    case FS::milestoneDesignation:
      return {AnyHashable(ThreeChoiceViewModel(
          localized("milestone_designation_title"),
          {localized("phrase_none"), localized("common_current"), localized("common_next")},
          {AnyHashable(noDesignationChoiceId), AnyHashable(currentChoiceId), AnyHashable(nextChoiceId)},
          designationIndex(f.designation), false, status))};
    case FS::milestoneDesignationDescription:
      return {AnyHashable(footerWith(localized("milestone_designation_description"), false))};
    case FS::saveMilestone: {
      if (!editableHere) return {};
      // Reads the last published validity instead of checking the fields again, so a handler that
      // changes a required field must call validateForm for this row to follow.
      const ValidForm valid = validFormRelay().value();
      return {AnyHashable(EntitySaveViewModel{localized("common_save"), valid.isFormValid && valid.canUserEditEntity,
                                              TransactionMode::createOrUpdate})};
    }
    case FS::deleteMilestone:
      // Deletion needs a milestone that already exists, so creating offers no such row.
      if (!update || !editableHere) return {};
      return {AnyHashable(
          EntityDeleteViewModel{localized("common_delete"), localized("delete_entity_warning"), true, true})};
  }
  return {};
}

// Each name must suit the row model that items() builds for the same section; when a section
// changes its kind of row there, this switch has to change with it.
std::string CreateMilestoneAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<FS>(path.section)) {
    case FS::milestoneId:
      return "EntityIdCCell";
    case FS::milestoneNameStyleChoice:
    case FS::milestoneDesignation:
      return "SegmentedControlCCell";
    case FS::freeFormStyleName:
      return "EntityNameCCell";
    case FS::semanticStyleName:
      return "SemanticNameCCell";
    case FS::namingStyleDescription:
    case FS::milestoneDesignationDescription:
      return "FooterCCell";
    case FS::releaseDate:
      return "DropdownCCell";
    case FS::saveMilestone:
      return "EntitySaveCCell";
    case FS::deleteMilestone:
      return "EntityDeleteCCell";
    case FS::milestoneNameLegacy:
    case FS::releaseDateTitle:
      break;
  }
  return {};  // the two sections that never hold a row
}

void CreateMilestoneAdapter::bindForm() {
  Base::bindForm();
  // The subscription is kept in the adapter's own disposeBag, so a strong pointer inside it would
  // form a cycle until the signal came. shared_from_this also requires that a shared_ptr already
  // owns the adapter when this runs.
  std::weak_ptr<CreateMilestoneAdapter> weak = std::static_pointer_cast<CreateMilestoneAdapter>(shared_from_this());
  // take(1) limits this to a single reload however often the form reports ready. If the adapter is
  // gone by then, lock() gives null and nothing happens.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(genericScheduler)
      .subscribe([weak](platform::rx::Unit) {
        if (auto self = weak.lock()) self->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
}

// A free form name must not be empty; a version needs major and minor, while the patch is
// optional, as in displayName. So "1", "0" and an empty patch pass, but "1", an empty minor and
// "2" do not.
void CreateMilestoneAdapter::validateForm() {
  const bool valid = withFields([](const MilestoneFormFields& f) {
    if (f.namingStyle == MilestoneNamingStyle::freeFormText) return !f.plainName.empty();
    return !f.majorVersion.empty() && !f.minorVersion.empty();
  });
  // Published before the refresh because the save row reads its state from validFormRelay; in the
  // reverse order it could be rebuilt from the previous result.
  publishValidity(valid);
  refreshSectionItems(FS::saveMilestone);
}

void CreateMilestoneAdapter::setDefaultValues() {
  Base::setDefaultValues();
  // Assigning a fresh value also resets fields added to the struct later, with no list to maintain
  // here.
  withFields([](MilestoneFormFields& f) { f = MilestoneFormFields{}; });
}

// Builds the whole milestone for saving and for deleting. An update keeps the id, creation date
// and creator of the registered milestone, while a new one gets a generated id, the current time
// and the signed-in user. The modifying user and time are set in both cases.
MilestoneViewModel CreateMilestoneAdapter::buildEntity(bool markedDeleted) {
  const MilestoneFormFields f = fields();
  const MilestoneViewModel edited = registeredEntity();
  const std::string userId = signedInUser().id;
  // Read once, so a new milestone has equal creation and modified dates.
  const docdb::Timestamp now = docdb::Timestamp::now();
  MilestoneViewModel m;
  if (transactionMode() == TransactionMode::update) {
    m.id = edited.id;
    m.creationDate = edited.creationDate;
    m.createdBy = edited.createdBy;
  } else {
    m.id = entityIdGenerator->newDocumentId();
    m.creationDate = now;
    m.createdBy = userId;
  }
  m.projectId = currentProject().id;
  // The text of both naming styles is carried over whichever is chosen; toDbModel later stores
  // only the name of the chosen style.
  m.freeFormName = f.plainName;
  m.major = f.majorVersion;
  m.minor = f.minorVersion;
  m.patch = f.patchVersion;
  m.namingStyle = f.namingStyle;
  m.estimatedReleaseDate = f.releaseDate;
  m.releaseStatus = f.designation;
  m.modifiedDate = now;
  m.modifiedBy = userId;
  m.isDeleted = markedDeleted;
  return m;
}

void CreateMilestoneAdapter::saveEntity() { reportSavedEntity(buildEntity(false), TransactionMode::createOrUpdate); }

// Deletion passes on a full milestone with isDeleted set, built from the fields as the form holds
// them now.
void CreateMilestoneAdapter::deleteEntity() { reportDeletedEntity(buildEntity(true)); }

void CreateMilestoneAdapter::didSelectChoice(int index, const AnyHashable& identifier) {
  const auto id = integerIdentifier(identifier);
  if (!id) return;
  // Both segmented rows report here: the identifier tells which row was used, and the index which
  // segment. The range test below relies on the designation identifiers being consecutive, from
  // noDesignationChoiceId up to nextChoiceId, and on the naming identifiers being caught first.
  if (*id == freeFormChoiceId || *id == semanticChoiceId) {
    switchNamingStyle(index);
  } else if (*id >= noDesignationChoiceId && *id <= nextChoiceId) {
    chooseDesignation(index);
  }
}

void CreateMilestoneAdapter::switchNamingStyle(int index) {
  const MilestoneNamingStyle style =
      index == 0 ? MilestoneNamingStyle::freeFormText : MilestoneNamingStyle::majorMinorPatch;
  // Reports whether the style really changed, so choosing the selected segment again causes no
  // reload or validation.
  const bool changed = withFields([style](MilestoneFormFields& f) {
    if (f.namingStyle == style) return false;
    f.namingStyle = style;
    return true;
  });
  if (!changed) return;
  // Both name sections reload together because one loses its row as the other gains it; the
  // footnote follows the style too.
  reloadSectionsRelay.accept({{FS::freeFormStyleName, FS::semanticStyleName, FS::namingStyleDescription}, true});
  // Each style has its own required fields, so a form that was valid with a free name can become
  // invalid when the version parts are empty.
  validateForm();
}

void CreateMilestoneAdapter::chooseDesignation(int index) {
  static constexpr MilestoneDesignation byIndex[] = {MilestoneDesignation::none, MilestoneDesignation::current,
                                                     MilestoneDesignation::next};
  // byIndex has three entries, so an index outside 0 to 2 would read past its end.
  if (index < 0 || index > 2) return;
  withFields([index](MilestoneFormFields& f) { f.designation = byIndex[index]; });
  // The designation plays no part in validity, so validateForm is not needed here.
  refreshSectionItems(FS::milestoneDesignation);
}

void CreateMilestoneAdapter::didChangeName(const std::string& text, TextFieldPurpose /*purpose*/) {
  withFields([&text](MilestoneFormFields& f) { f.plainName = text; });
  validateForm();
  refreshSectionItems(FS::freeFormStyleName);
}

void CreateMilestoneAdapter::didProvideVersion(const std::string& major, const std::string& minor,
                                               const std::string& patch) {
  // The three parts arrive together and are stored in one step, before validation looks at major
  // and minor.
  withFields([&](MilestoneFormFields& f) {
    f.majorVersion = major;
    f.minorVersion = minor;
    f.patchVersion = patch;
  });
  validateForm();
  refreshSectionItems(FS::semanticStyleName);
}

void CreateMilestoneAdapter::didTapOnDropdown(DropdownIntent intent) {
  if (intent != DropdownIntent::selectDate) return;
  didIndicateToSelectDate.accept(fields().releaseDate);
}

void CreateMilestoneAdapter::didClearDropdown() {
  // Clears just the form's date. Once saved, the missing day is written as null, which removes the
  // stored one.
  withFields([](MilestoneFormFields& f) { f.releaseDate.reset(); });
  refreshSectionItems(FS::releaseDate);
}

void CreateMilestoneAdapter::didSelectDate(const std::optional<platform::docdb::Timestamp>& date) {
  // Without a date the earlier choice stands; didClearDropdown is the path that removes it.
  if (!date) return;
  withFields([&date](MilestoneFormFields& f) { f.releaseDate = date; });
  reloadSectionRelay.accept(FS::releaseDate);
}

CreateMilestoneAdapter::CreateMilestoneAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                                               std::shared_ptr<PermissionResolver> permissionResolver,
                                               std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                               std::shared_ptr<EntityIdGenerator> entityIdGenerator)
    : Base(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
          std::move(userSettingsProvider), std::move(entityIdGenerator)) {}

CreateMilestoneAdapter::~CreateMilestoneAdapter() = default;

}  // namespace tavrine
