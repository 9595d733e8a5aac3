/*
 * Runs the forms that create or edit a status or a tag, both built on the shared name-and-colour
 * form. A show call loads a record or fresh values and sets the transaction mode. That mode later
 * decides whether a build asks for a new id or keeps the identity of the registered record. Save
 * and delete each build the entity at that moment from the form values and publish it on a relay.
 */
#include "Tavrine/translations/settings/adapters/CreateStatusAdapter.h"

namespace tavrine {

namespace rx = platform::rx;
using S = CreateStatusSection;
using T = CreateTagSection;

// The seven sections fill Layout by position and share one enumeration type, so swapping two of
// them would still compile but would show rows in the wrong section.
CreateStatusAdapter::CreateStatusAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                         std::shared_ptr<PermissionResolver> permissionResolver,
                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                         std::shared_ptr<EntityIdGenerator> entityIdGenerator)
    : ColoredEntityForm(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                        std::move(userSettingsProvider), std::move(entityIdGenerator),
                        Layout{S::statusId, S::translationStatusName, S::hexTranslationStatusColor,
                               S::pickFromPaletteFooter, S::colorPicker, S::saveStatus, S::deleteTranslationStatus,
                               "translation_status_name_placeholder", "template_icon_status"}) {}

void CreateStatusAdapter::setDefaultValues() {
  ColoredEntityForm::setDefaultValues();
  // Besides clearing the name and presetting a colour, this takes the snapshot that
  // changedSinceOpened compares with, so an untouched new form counts as unchanged.
  showNewValues();
}

void CreateStatusAdapter::showStatus(const std::optional<StatusViewModel>& status, bool reload) {
  if (!status) {
    setTransactionMode(TransactionMode::create);
    setDefaultValues();
  } else {
    setRegisteredEntity(*status);
    // The loaded name and colour also become the baseline for changedSinceOpened; later edits are
    // measured against this record.
    showValues(status->name, status->statusColor);
    setTransactionMode(TransactionMode::update);
  }
  if (reload) reloadViewRelay.accept(true);
}

StatusViewModel CreateStatusAdapter::buildStatus(bool isDeleted) {
  // One timestamp serves the whole build, so a new status has equal creation and modification
  // dates.
  const auto now = platform::docdb::Timestamp::now();
  const StatusViewModel edited = registeredEntity();
  const std::string userId = signedInUser().id;
  StatusViewModel s;
  // An update keeps the id, creator and creation date of the registered record. In create mode a
  // new id is requested at each call, so building twice does not describe the same document.
  if (transactionMode() != TransactionMode::create) {
    s.id = edited.id;
    s.createdBy = edited.createdBy;
    s.creationDate = edited.creationDate;
  } else {
    s.id = entityIdGenerator->newDocumentId();
    s.createdBy = userId;
    s.creationDate = now;
  }
  s.projectId = currentProject().id;
  // Name and colour come from the form, not from the registered record, so they include whatever
  // has been typed since it was opened.
  s.name = formName();
  s.statusColor = colorToSave();
  s.isSelected = false;
  s.modifiedDate = now;
  s.modifiedBy = userId;
  s.isDeleted = isDeleted;
  return s;
}

void CreateStatusAdapter::saveEntity() {
  // The payload says createOrUpdate in either form mode, so one path stores new and edited
  // statuses alike; the form's own mode only affects the identity fields in buildStatus.
  entityModificationRelay.accept(
      entityPayload(AnyHashable(buildStatus(false)), EntityType::translationStatus, TransactionMode::createOrUpdate));
}

void CreateStatusAdapter::deleteEntity() {
  // Sends the full record with its deleted flag set, not just an id. The delete row appears only
  // in update mode, so the id is that of the registered status.
  didIndicateToDeleteEntityRelay.accept(
      entityPayload(AnyHashable(buildStatus(true)), EntityType::translationStatus, TransactionMode::delete_));
}

CreateTagAdapter::CreateTagAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                   std::shared_ptr<PermissionResolver> permissionResolver,
                                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                   std::shared_ptr<EntityIdGenerator> entityIdGenerator)
    : ColoredEntityForm(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                        std::move(userSettingsProvider), std::move(entityIdGenerator),
                        Layout{T::tagId, T::tagName, T::hexTagColor, T::pickFromPaletteFooter, T::colorPicker,
                               T::saveTag, T::deleteTag, "tag_name_placeholder", "template_icon_tag"}) {}

void CreateTagAdapter::setDefaultValues() {
  ColoredEntityForm::setDefaultValues();
  // The preset colour matters even where the organisation hides the colour rows: validateForm
  // still requires a colour, and the user would have no row in which to choose one.
  showNewValues();
}

void CreateTagAdapter::showTag(const std::optional<TagViewModel>& tag, bool reload) {
  if (!tag) {
    setDefaultValues();
    setTransactionMode(TransactionMode::create);
  } else {
    setRegisteredEntity(*tag);
    showValues(tag->name, tag->tagColor);
    setTransactionMode(TransactionMode::update);
  }
  if (reload) reloadViewRelay.accept(true);
}

TagViewModel CreateTagAdapter::buildTag(bool isDeleted) {
  const auto now = platform::docdb::Timestamp::now();
  const TagViewModel edited = registeredEntity();
  const std::string userId = signedInUser().id;
  const bool creating = transactionMode() == TransactionMode::create;
  TagViewModel t;
  // The conditional evaluates only the chosen side, so the id generator is not called when an
  // existing tag is edited.
  t.id = creating ? entityIdGenerator->newDocumentId() : edited.id;
  t.createdBy = creating ? userId : edited.createdBy;
  t.creationDate = creating ? now : edited.creationDate;
  t.projectId = currentProject().id;
  t.name = formName();
  t.tagColor = colorToSave();
  t.modifiedDate = now;
  t.modifiedBy = userId;
  t.isDeleted = isDeleted;
  return t;
}

void CreateTagAdapter::saveEntity() {
  entityModificationRelay.accept(
      entityPayload(AnyHashable(buildTag(false)), EntityType::tag, TransactionMode::createOrUpdate));
}

void CreateTagAdapter::deleteEntity() {
  didIndicateToDeleteEntityRelay.accept(
      entityPayload(AnyHashable(buildTag(true)), EntityType::tag, TransactionMode::delete_));
}

CreateStatusAdapter::~CreateStatusAdapter() = default;

CreateTagAdapter::~CreateTagAdapter() = default;

}  // namespace tavrine
