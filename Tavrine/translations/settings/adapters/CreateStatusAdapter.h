#pragma once
// The forms of a translation status and of a tag: name and colour, reported as the
// built entity (save: createOrUpdate on entityModificationRelay; delete: marked
// deleted on didIndicateToDeleteEntityRelay). The screen that opened the form stores it.

#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/translations/settings/ColoredEntityForm.h"
#include "Tavrine/ui_kit/forms/FormSections.h"

namespace tavrine {

class CreateStatusAdapter : public ColoredEntityForm<StatusViewModel, CreateStatusSection> {
 public:
  CreateStatusAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<PermissionResolver> permissionResolver,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<EntityIdGenerator> entityIdGenerator);
  ~CreateStatusAdapter() override;

  // The status to show (none: a new one); reload when the form is on screen.
  void showStatus(const std::optional<StatusViewModel>& status, bool reload);
  StatusViewModel buildStatus(bool isDeleted);

  EntityType entityType() const override { return EntityType::translationStatus; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreateStatusSection::saveStatus), 0};
  }
  void setDefaultValues() override;
  void saveEntity() override;
  void deleteEntity() override;
};

class CreateTagAdapter : public ColoredEntityForm<TagViewModel, CreateTagSection> {
 public:
  CreateTagAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                   std::shared_ptr<PermissionResolver> permissionResolver,
                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                   std::shared_ptr<EntityIdGenerator> entityIdGenerator);
  ~CreateTagAdapter() override;

  void showTag(const std::optional<TagViewModel>& tag, bool reload);
  TagViewModel buildTag(bool isDeleted);
  // Tags show colours where the organisation gives them colours.
  bool showsColorRows() const override { return currentOrg().tagsHaveColors; }

  EntityType entityType() const override { return EntityType::tag; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreateTagSection::saveTag), 0};
  }
  void setDefaultValues() override;
  void saveEntity() override;
  void deleteEntity() override;
};

}  // namespace tavrine
