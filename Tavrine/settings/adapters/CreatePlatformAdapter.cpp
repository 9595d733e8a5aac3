/*
 * Runs the form for one platform, new or edited: it keeps the name, icon and built-in cards in one
 * locked set of fields, makes the rows from them and builds the PlatformViewModel. configure sets
 * the fields and the mode, and loads the cards if the project is known. A picked card is recorded
 * by didRequestToSelectEntity and travels through updatePrebuiltPlatformsRelay to
 * applyPrebuiltPlatform, which copies its name and icon into the form. buildPlatform later
 * combines the fields with the registered entity or, in create mode, with a built-in or generated
 * id.
 */
#include "Tavrine/settings/adapters/CreatePlatformAdapter.h"

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/DragAndDropModels.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using PlatformSection = CreatePlatformSection;

// urlPathEncoder must be set, as buildPlatform relies on it for icon paths. The converter, card
// provider, file cacher and default icon may be left out, since each is tested before use.
CreatePlatformAdapter::CreatePlatformAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                             std::shared_ptr<PermissionResolver> permissionResolver,
                                             std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                             std::shared_ptr<EntityIdGenerator> entityIdGenerator, Services s)
    : EntityFormAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      services(std::move(s)) {}

std::shared_ptr<CreatePlatformAdapter> CreatePlatformAdapter::self() {
  return std::static_pointer_cast<CreatePlatformAdapter>(shared_from_this());
}

std::string CreatePlatformAdapter::formPlatformName() const { return withFields([](Fields& f) { return f.name; }); }
std::optional<QImage> CreatePlatformAdapter::formPlatformIcon() const {
  return withFields([](Fields& f) { return f.icon; });
}
std::optional<std::string> CreatePlatformAdapter::formIconFullLocalUrl() const {
  return withFields([](Fields& f) { return f.iconFullLocalUrl; });
}
std::optional<std::string> CreatePlatformAdapter::formOriginalIconRelativePath() const {
  return withFields([](Fields& f) { return f.originalIconRelativePath; });
}
bool CreatePlatformAdapter::didUserUpdateIcon() const {
  return withFields([](Fields& f) { return f.didUserUpdateIcon; });
}
std::vector<StatefulPlatform> CreatePlatformAdapter::prebuiltPlatforms() const {
  return withFields([](Fields& f) { return f.prebuilt; });
}
std::optional<PrebuiltPlatform> CreatePlatformAdapter::selectedPrebuiltPlatform() const {
  return withFields([](Fields& f) { return f.selectedPrebuilt; });
}

// ---- loading

void CreatePlatformAdapter::setDefaultValues() {
  BaseCreateEntityAdapter::setDefaultValues();
  // Clears only the platform's own values. The picked card and the icon flag are reset by
  // configure, while the cards and the current platforms stay.
  withFields([](Fields& f) {
    f.name.clear();
    f.iconFullLocalUrl.reset();
    f.icon.reset();
    f.originalIconRelativePath.reset();
  });
}

void CreatePlatformAdapter::configure(const std::optional<PlatformViewModel>& platform,
                                      const std::vector<PlatformViewModel>& currentPlatforms, bool reload) {
  withFields([&](Fields& f) {
    // Stored first, because loadPrebuiltPlatforms, called further down, reads the ids from here.
    // The registered entity must be set before that call too, as it is handed to the provider.
    f.currentPlatforms = currentPlatforms;
    // A reused editor starts without the previous platform's picks, so a new
    // platform only takes a built-in id picked in this form.
    f.selectedPrebuilt.reset();
    f.didUserUpdateIcon = false;
  });
  if (!platform) {
    setDefaultValues();
    setTransactionMode(TransactionMode::create);
  } else {
    setRegisteredEntity(*platform);
    withFields([&](Fields& f) {
      f.name = platform->name;
      f.iconFullLocalUrl = platform->iconFullLocalUrl;
      // Reset first, so that a platform without an image in memory doesn't show the previous one's
      // icon; the icon row then has just the local path to go by.
      f.icon.reset();
      if (platform->temporaryIconReference) f.icon = qImageOf(*platform->temporaryIconReference);
      f.originalIconRelativePath = platform->iconRelativePath;
    });
    setTransactionMode(TransactionMode::update);
  }
  // Once the project is known, the offer follows the platform shown.
  if (!currentProject().id.empty()) loadPrebuiltPlatforms();
  if (reload) reloadViewRelay.accept(true);
}

void CreatePlatformAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // Weak, so that the subscriptions in disposeBag don't keep the adapter alive.
  std::weak_ptr<CreatePlatformAdapter> weak = self();
  // configure skips the loading while the project id is empty, so the first ready signal loads the
  // cards as well.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(genericScheduler)
      .subscribe([weak](const rx::Unit&) {
        if (auto s = weak.lock()) s->loadPrebuiltPlatforms();
      })
      .disposed(disposeBag);
  updatePrebuiltPlatformsRelay.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const StatefulPlatform& card) {
        if (auto s = weak.lock()) s->applyPrebuiltPlatform(card);
      })
      .disposed(disposeBag);
}

void CreatePlatformAdapter::loadPrebuiltPlatforms() {
  std::set<std::string> ids;
  // The ids the project already has go to the provider along with the registered entity. The
  // provider is called outside the lock and only its result is stored under it; without a provider
  // the old cards are simply cleared.
  for (const auto& p : withFields([](Fields& f) { return f.currentPlatforms; })) ids.insert(p.id);
  std::vector<PlatformViewModel> offered;
  if (services.prebuiltPlatformProvider)
    offered = services.prebuiltPlatformProvider->prebuiltPlatforms(ids, registeredEntity(), currentProject().id,
                                                                    signedInUser().id);
  // All cards get this one state, so marks set by applyPrebuiltPlatform are gone once the cards
  // are loaded again.
  const UiState state{false, workflow(), UserInteractionStatus::interactionEnabled, std::nullopt, true};
  withFields([&](Fields& f) {
    f.prebuilt.clear();
    for (const auto& p : offered) f.prebuilt.push_back(StatefulPlatform{p.id, p, state});
  });
  reloadViewRelay.accept(false);
}

void CreatePlatformAdapter::didRequestToSelectEntity(const AnyHashable& entity, EntityType) {
  const auto* card = entity.as<StatefulPlatform>();
  if (!card) return;
  std::optional<PrebuiltPlatform> picked;
  // Turns the card's id back into its enum value; the first match wins. Without a match picked
  // stays empty, and a new platform then gets a generated id instead of a built-in one.
  for (const auto& c : CodedEnumTable<PrebuiltPlatform>::cases)
    if (!picked && prebuiltPlatformId(c.value) == card->id) picked = c.value;
  withFields([&](Fields& f) { f.selectedPrebuilt = picked; });
  updatePrebuiltPlatformsRelay.accept(*card);
}

void CreatePlatformAdapter::applyPrebuiltPlatform(const StatefulPlatform& card) {
  const bool updating = transactionMode() == TransactionMode::update;
  withFields([&](Fields& f) {
    f.name = card.platform.name;
    f.iconFullLocalUrl = card.platform.iconFullLocalUrl;
    // The old icon goes first, so a card without an image leaves none behind; a new platform can
    // then still get the default icon in buildPlatform.
    f.icon.reset();
    if (card.platform.temporaryIconReference) f.icon = qImageOf(*card.platform.temporaryIconReference);
    // Only an edited platform needs the flag, as buildPlatform asks for a new icon path in create
    // mode anyway.
    if (updating) f.didUserUpdateIcon = true;
    // Marks the picked card and unmarks the others, which hides it and brings back an earlier
    // pick: with cards a, b and c, picking b leaves a and c, and picking a after that leaves b and
    // c.
    for (auto& c : f.prebuilt) c.state.selected = c.id == card.id;
  });
  validateForm();
  reloadViewRelay.accept(true);
}

// ---- rows

std::vector<platform::ui::AnyHashable> CreatePlatformAdapter::items(PlatformSection section) {
  const bool canEdit = canUserEditEntity();
  const UserInteractionStatus status = userInteractionStatusForEntity();
  const Fields f = withFields([](Fields& fields) { return fields; });
  switch (section) {
    case PlatformSection::platformId:
      if (transactionMode() != TransactionMode::update) return {};
      return {AnyHashable(entityIdRow(registeredEntity().id))};
    case PlatformSection::platformName:
      return {AnyHashable(
          EntityNameViewModel{f.name, localized("platform_name_placeholder"), TextFieldPurpose::name, status})};
    case PlatformSection::platformIcon: {
      EntityIconViewModel2 icon;
      icon.image = f.icon;
      icon.iconPurpose = localized("platform_icon");
      icon.browseFilesText = localized("common_browse_files");
      if (f.iconFullLocalUrl) icon.iconFullLocalUrl = std::filesystem::path(*f.iconFullLocalUrl);
      icon.userInteractionStatus = status;
      return {AnyHashable(icon)};
    }
    case PlatformSection::dragAndDropArea:
      if (!canEdit) return {};
      return {AnyHashable(DragAndDropViewModel::make(localized("drop_area_for_icon"), false))};
    case PlatformSection::orPickExistingPlatform: {
      if (!canEdit) return {};
      // The heading uses the same test that filters the cards below, so it disappears together
      // with the last card: if the only card offered is picked, both sections are empty.
      const bool anyOffered = std::any_of(f.prebuilt.begin(), f.prebuilt.end(),
                                          [](const StatefulPlatform& c) { return !c.state.selected; });
      if (!anyOffered) return {};
      return {AnyHashable(calloutFooter(localized("prebuilt_platforms_selection_title")))};
    }
    case PlatformSection::prebuiltPlatforms: {
      if (!canEdit) return {};
      std::vector<AnyHashable> cards;
      for (const auto& c : f.prebuilt)
        if (!c.state.selected) cards.emplace_back(c);
      return cards;
    }
    case PlatformSection::savePlatform:
      if (!canEdit || runningInMac) return {};
      return {AnyHashable(saveRow(validFormRelay().value()))};
    case PlatformSection::deletePlatform:
      if (transactionMode() != TransactionMode::update || !canEdit || runningInMac) return {};
      return {AnyHashable(EntityDeleteViewModel::standard())};
  }
  return {};
}

std::string CreatePlatformAdapter::reuseIdentifier(IndexPath path) const {
  // There is no default case, so a compiler that checks enum switches can point out a new section;
  // the last return covers numbers outside the enum.
  switch (static_cast<PlatformSection>(path.section)) {
    case PlatformSection::platformId: return "EntityIdCCell";
    case PlatformSection::platformName: return "EntityNameCCell";
    case PlatformSection::platformIcon: return "EntityIconCCell2";
    case PlatformSection::dragAndDropArea: return "DragAndDropCell";
    case PlatformSection::orPickExistingPlatform: return "FooterCCell";
    case PlatformSection::prebuiltPlatforms: return "PlatformCell";
    case PlatformSection::savePlatform: return "EntitySaveCCell";
    case PlatformSection::deletePlatform: return "EntityDeleteCCell";
  }
  return "EntityNameCCell";
}

// ---- editing

void CreatePlatformAdapter::validateForm() {
  // Blanks count as a name.
  publishValidity(!formPlatformName().empty());
  // Comes after publishValidity, because the save row is built from the current value of
  // validFormRelay.
  refreshSectionItems(PlatformSection::savePlatform);
}

void CreatePlatformAdapter::didChangeName(const std::string& text, TextFieldPurpose) {
  withFields([&](Fields& f) { f.name = text; });
  refreshSectionItems(PlatformSection::platformName);
  validateForm();
}

void CreatePlatformAdapter::didReceiveImage(const QImage& image, const std::string&) {
  const bool updating = transactionMode() == TransactionMode::update;
  withFields([&](Fields& f) {
    f.icon = image;
    // Tells buildPlatform that the edited platform's stored icon path no longer fits the image.
    if (updating) f.didUserUpdateIcon = true;
  });
  validateForm();
  reloadSectionRelay.accept(PlatformSection::platformIcon);
}

void CreatePlatformAdapter::didPickImageFile(const std::filesystem::path& file, ImportableImageUti kind) {
  std::optional<platform::images::RgbaImage> image;
  if (services.urlToUiImageConverter) image = services.urlToUiImageConverter->convert(file, kind);
  // A missing converter, a failed conversion and an empty image all end here: the user gets the
  // same error, and the form's icon stays as it was.
  if (!image || image->isEmpty()) {
    refreshSectionItems(PlatformSection::platformIcon);
    errorAlert.accept(std::make_exception_ptr(TavrineError::imageParsingError(localized("image_parsing_error"))));
    return;
  }
  didReceiveImage(qImageOf(*image), file.filename().string());
}

// ---- building and reporting

PlatformViewModel CreatePlatformAdapter::buildPlatform(bool isDeleted) {
  const auto now = platform::docdb::Timestamp::now();
  const PlatformViewModel edited = registeredEntity();
  const ProjectViewModel project = currentProject();
  const std::string userId = signedInUser().id;
  Fields f = withFields([](Fields& fields) { return fields; });
  PlatformViewModel p;
  if (transactionMode() != TransactionMode::create) {
    p.id = edited.id;
    p.createdBy = edited.createdBy;
    p.creationDate = edited.creationDate;
    // A replaced icon gets its path from urlPathEncoder, and the old path goes along in
    // previousIconRelativePath. Otherwise the platform keeps its path, or an empty one if it had
    // none.
    if (f.didUserUpdateIcon) {
      p.iconRelativePath = services.urlPathEncoder->platformIconPath(project.id);
      p.previousIconRelativePath = f.originalIconRelativePath;
    } else {
      p.iconRelativePath = f.originalIconRelativePath.value_or("");
    }
  } else {
    // The picked card decides the id only in create mode; an edited platform keeps its own id even
    // if a card has replaced its name and icon.
    p.id = f.selectedPrebuilt ? std::string(prebuiltPlatformId(*f.selectedPrebuilt)) : entityIdGenerator->newDocumentId();
    p.createdBy = userId;
    p.creationDate = now;
    p.iconRelativePath = services.urlPathEncoder->platformIconPath(project.id);
    if (!f.icon && services.defaultIcon) {
      f.icon = services.defaultIcon();
      const auto icon = f.icon;
      // The default icon is also written back to the form, so later reads and a second build find
      // the same icon that goes out here.
      withFields([&](Fields& fields) { fields.icon = icon; });
    }
  }
  p.projectId = project.id;
  p.name = f.name;
  // Works from iconRelativePath, so it has to follow the branches that choose it. The local url
  // stays unset when the cacher returns none.
  if (services.fileCacher)
    if (auto url = services.fileCacher->constructLocalUrl(p.iconRelativePath)) p.iconFullLocalUrl = url->string();
  // An icon can be present and still be a null QImage, so both are tested before the pixels are
  // converted.
  if (f.icon && !f.icon->isNull()) p.temporaryIconReference = std::make_shared<const platform::images::RgbaImage>(rgbaImageOf(*f.icon));
  p.modifiedDate = transactionMode() == TransactionMode::create ? p.creationDate : now;
  p.modifiedBy = userId;
  p.isDeleted = isDeleted;
  return p;
}

CreatePlatformAdapter::~CreatePlatformAdapter() = default;

}  // namespace tavrine
