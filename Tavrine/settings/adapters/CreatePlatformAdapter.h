#pragma once
// The form of the create-platform screen: a new platform of the open project, or an
// existing one to edit: its name and icon, or one of the built-in platforms, whose
// name, icon and fixed id it takes. It never writes the database: the built platform
// goes out on entityModificationRelay (save) or didIndicateToDeleteEntityRelay
// (delete, marked deleted), and the platforms list stores it.
//
// Threads: the cells call in on the GUI thread, the card and loading streams run on
// the generic scheduler; the form values sit behind one lock. Create with make_shared.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "Tavrine/projects/Platform.h"
#include "Tavrine/projects/PrebuiltPlatform.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/shared/coded/ImportableImageUti.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "Tavrine/scope/FieldsFormAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/EntityRowModels.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class FileCacher;
class UrlPathEncoder;
class UrlToUIImageConverter;

// A built-in platform offered as a card, with whether the user picked it.
struct StatefulPlatform {
  std::string id;
  PlatformViewModel platform;
  UiState state;
  friend bool operator==(const StatefulPlatform&, const StatefulPlatform&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatefulPlatform> {
  std::size_t operator()(const tavrine::StatefulPlatform& p) const noexcept { return std::hash<std::string>()(p.id); }
};

namespace tavrine {

// What the user typed; the form reads and writes it under its lock.
struct PlatformFormFields {
  std::string name;
  std::optional<std::string> iconFullLocalUrl;
  std::optional<QImage> icon;
  std::optional<std::string> originalIconRelativePath;
  std::vector<PlatformViewModel> currentPlatforms;
  bool didUserUpdateIcon = false;
  std::vector<StatefulPlatform> prebuilt;
  std::optional<PrebuiltPlatform> selectedPrebuilt;
};

class CreatePlatformAdapter : public EntityFormAdapter<PlatformViewModel, CreatePlatformSection, PlatformFormFields>,
                              public EntityNameDelegate,
                              public EntityImageReceivingDelegate,
                              public ImageFileReceivingDelegate,
                              public EntityInteractionDelegate {
 public:
  struct Services {
    std::shared_ptr<const UrlToUIImageConverter> urlToUiImageConverter;
    std::shared_ptr<const UrlPathEncoder> urlPathEncoder;
    std::shared_ptr<ImageDropInteraction> imageDropInteraction;
    std::shared_ptr<const PrebuiltPlatformProvider> prebuiltPlatformProvider;
    std::shared_ptr<const FileCacher> fileCacher;
    // The icon of a new platform saved without one ("icon_platform_any").
    std::function<QImage()> defaultIcon;
  };

  CreatePlatformAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                        std::shared_ptr<PermissionResolver> permissionResolver,
                        std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                        std::shared_ptr<EntityIdGenerator> entityIdGenerator, Services services);
  ~CreatePlatformAdapter() override;

  const Services services;
  const platform::rx::PublishRelay<StatefulPlatform> updatePrebuiltPlatformsRelay;
  const platform::rx::PublishRelay<bool> showDocumentPicker;

  // ---- the form values (locked)
  std::string formPlatformName() const;
  std::optional<QImage> formPlatformIcon() const;
  std::optional<std::string> formIconFullLocalUrl() const;
  std::optional<std::string> formOriginalIconRelativePath() const;
  bool didUserUpdateIcon() const;
  std::vector<StatefulPlatform> prebuiltPlatforms() const;
  std::optional<PrebuiltPlatform> selectedPrebuiltPlatform() const;

  // The platform to edit (none: a new one) and the project's platforms.
  void configure(const std::optional<PlatformViewModel>& platform, const std::vector<PlatformViewModel>& currentPlatforms,
                 bool reload);
  // A picked file of a supported kind.
  void didPickImageFile(const std::filesystem::path& file, ImportableImageUti kind);
  void loadPrebuiltPlatforms();
  void applyPrebuiltPlatform(const StatefulPlatform& card);
  PlatformViewModel buildPlatform(bool isDeleted);

  // ---- the form framework
  EntityType entityType() const override { return EntityType::platform; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreatePlatformSection::savePlatform), 0};
  }
  void bindForm() override;
  std::vector<AnyHashable> items(CreatePlatformSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void setDefaultValues() override;
  PlatformViewModel buildEntity(bool isDeleted) override { return buildPlatform(isDeleted); }

  // ---- the cells
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didRequestToBrowseImage() override { showDocumentPicker.accept(true); }
  void didRequestToBrowseImageFiles() override { showDocumentPicker.accept(true); }
  void didReceiveImage(const QImage& image, const std::string& fileName) override;
  void didReceiveImageFile(const QImage& image) override { didReceiveImage(image, {}); }
  void didRequestToSelectEntity(const AnyHashable& entity, EntityType type) override;
  void didRequestToEditEntity(const AnyHashable&) override {}
  void didRequestToRemoveEntity(const AnyHashable&, EntityType) override {}

 private:
  using Fields = PlatformFormFields;
  std::shared_ptr<CreatePlatformAdapter> self();
};

}  // namespace tavrine
