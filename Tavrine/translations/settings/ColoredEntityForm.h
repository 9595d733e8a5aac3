#pragma once
// What the status and tag forms share: a name and a colour, typed as six hex digits
// or picked from the palette, valid when both are there; the id, hex, palette, save
// and delete rows; a new entity starts with a random palette colour. The concrete
// form names its sections, placeholder and icon, and builds its entity.
//
// Threads: the cells call in on the GUI thread, rebuilds run on the generic
// scheduler; the form values sit behind one lock. Create with std::make_shared.

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "Tavrine/translations/settings/ColorSelectionModels.h"
#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/shared/HexColor.h"
#include "Tavrine/ui_kit/controls/PrebuiltColors.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/rows/EntityRowModels.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

template <typename Entity, typename Section>
class ColoredEntityForm : public BaseCreateEntityAdapter<Entity, Section>,
                          public EntityNameDelegate,
                          public EntityColorReceiver,
                          public ColorPickerReceiver {
 public:
  using Base = BaseCreateEntityAdapter<Entity, Section>;
  using AnyHashable = platform::ui::AnyHashable;
  using IndexPath = platform::ui::IndexPath;

  // The sections of the form, in its own enumeration.
  struct Layout {
    Section id, name, hex, footer, palette, save, del;
    std::string namePlaceholderKey;
    std::string templateImage;
  };

  ColoredEntityForm(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<PermissionResolver> permissionResolver,
                    std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                    std::shared_ptr<EntityIdGenerator> entityIdGenerator, Layout layout)
      : Base(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
             std::move(userSettingsProvider), std::move(entityIdGenerator)),
        layout(std::move(layout)) {}

  const Layout layout;

  std::string formName() const { return withFields([](Fields& f) { return f.name; }); }
  std::string formHexText() const { return withFields([](Fields& f) { return f.hex; }); }
  std::optional<RgbaColor> formColor() const { return withFields([](Fields& f) { return f.color; }); }

  // A name or colour other than the form opened with (a new record's preset colour is not typed;
  // the same code in other letters is the same colour).
  std::optional<bool> changedSinceOpened() const override {
    platform::MutexLock lock(fieldsMutex_);
    const auto sameDigit = [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    return fields_.name != opened_.name ||
           !std::equal(fields_.hex.begin(), fields_.hex.end(), opened_.hex.begin(), opened_.hex.end(), sameDigit);
  }

  // Whether the colour rows are shown (tags: only where the organisation colours them).
  virtual bool showsColorRows() const { return true; }

  std::vector<AnyHashable> items(Section section) override {
    using platform::strings::localized;
    const bool canEdit = this->canUserEditEntity();
    const UserInteractionStatus status = this->userInteractionStatusForEntity();
    const bool updating = this->transactionMode() == TransactionMode::update;
    const Fields f = withFields([](Fields& fields) { return fields; });
    if (section == layout.id) {
      if (!updating) return {};
      return {AnyHashable(entityIdRow(this->registeredEntity().id))};
    }
    if (section == layout.name)
      return {AnyHashable(EntityNameViewModel{f.name, localized(layout.namePlaceholderKey), TextFieldPurpose::name, status})};
    if (section == layout.hex) {
      if (!showsColorRows()) return {};
      return {AnyHashable(EntityColorSelectionViewModel{f.hex, f.color, "FFFFFF", layout.templateImage, status, f.picks})};
    }
    if (section == layout.footer) {
      if (!showsColorRows() || !canEdit) return {};
      return {AnyHashable(calloutFooter(localized("prebuilt_colors_selection_title")))};
    }
    if (section == layout.palette) {
      if (!showsColorRows() || !canEdit) return {};
      return paletteItems(status);
    }
    if (section == layout.save) {
      if (!canEdit || this->runningInMac) return {};
      return {AnyHashable(saveRow(this->validFormRelay().value()))};
    }
    if (section == layout.del) {
      if (!updating || !canEdit || this->runningInMac) return {};
      return {AnyHashable(EntityDeleteViewModel::standard())};
    }
    return {};
  }

  std::string reuseIdentifier(IndexPath path) const override {
    const Section s = static_cast<Section>(path.section);
    if (s == layout.id) return "EntityIdCCell";
    if (s == layout.hex) return "EntityColorSelectionCell";
    if (s == layout.footer) return "FooterCCell";
    if (s == layout.palette) return "ColorCardCell";
    if (s == layout.save) return "EntitySaveCCell";
    if (s == layout.del) return "EntityDeleteCCell";
    return "EntityNameCCell";
  }

  void validateForm() override {
    const Fields f = withFields([](Fields& fields) { return fields; });
    this->publishValidity(!f.name.empty() && f.color.has_value());
    this->refreshSectionItems(layout.save);
  }

  void bindForm() override {
    Base::bindForm();
    auto weak = std::weak_ptr<ColoredEntityForm>(std::static_pointer_cast<ColoredEntityForm>(this->shared_from_this()));
    this->formReadySubject.asObservable()
        .take(1)
        .observeOn(this->genericScheduler)
        .subscribe([weak](const platform::rx::Unit&) {
          if (auto s = weak.lock()) s->reloadViewRelay.accept(false);
        })
        .disposed(this->disposeBag);
  }

  // ---- the rows
  void didChangeName(const std::string& text, TextFieldPurpose) override {
    withFields([&](Fields& f) { f.name = text; });
    this->refreshSectionItems(layout.name);
    validateForm();
  }
  void hexTextDidChange(const std::string& text) override {
    withFields([&](Fields& f) {
      f.hex = text;
      f.color = rgbaColorWithHexOrNil(text);
    });
    this->refreshSectionItems(layout.hex);
    validateForm();
  }
  void copyHexText(const std::string& text) override { this->copyToClipboard(text); }
  void didPickColor(const QColor& color) override {
    const RgbaColor picked = rgbaColorOf(color);
    withFields([&](Fields& f) {
      f.hex = hexString(picked);
      f.color = picked;
      ++f.picks;
    });
    validateForm();
    this->refreshSectionItems(layout.hex);
    this->reloadSectionRelay.accept(layout.hex);
  }

 protected:
  // Name and colour of an entity shown, or of a new one (a random palette colour).
  void showValues(const std::string& name, const std::optional<RgbaColor>& color) {
    platform::MutexLock lock(fieldsMutex_);
    fields_.name = name;
    fields_.color = color;
    fields_.hex = color ? hexString(*color) : std::string();
    opened_ = fields_;
  }
  void showNewValues() {
    static thread_local std::mt19937 random{std::random_device{}()};
    const auto& all = allPrebuiltColors();
    const auto pick = all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random)];
    const std::string code(rawValue(pick));
    platform::MutexLock lock(fieldsMutex_);
    fields_.name.clear();
    fields_.hex = code;
    fields_.color = rgbaColorWithHexOrNil(code);
    opened_ = fields_;
  }
  // The colour to save: the form's, else transparent.
  RgbaColor colorToSave() const { return formColor().value_or(RgbaColor{0, 0, 0, 0}); }

 private:
  struct Fields {
    std::string name;
    std::string hex;
    std::optional<RgbaColor> color;
    int picks = 0;
  };
  template <typename F>
  auto withFields(F f) const {
    platform::MutexLock lock(fieldsMutex_);
    return f(fields_);
  }
  mutable platform::Mutex fieldsMutex_;
  mutable Fields fields_ GUARDED_BY(fieldsMutex_);
  // What the form showed as it opened a record (or a new one).
  mutable Fields opened_ GUARDED_BY(fieldsMutex_);
};

}  // namespace tavrine
