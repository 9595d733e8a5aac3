#pragma once
// The hex colour row of the status and tag forms: a "#" and a field for the six
// hexadecimal digits, the entity's icon tinted with the colour, and a swatch whose
// click copies the code. It reports edits and copies to its EntityColorReceiver.
// The palette items of the same forms. GUI thread for the cell.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/TavrineAvatarSeed.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "platform/ui/AnyHashable.h"

class QLineEdit;

namespace tavrine {

class ImageView;
class TavrineLabel;
class TavrineView;

struct EntityColorSelectionViewModel {
  std::string hexString;
  std::optional<RgbaColor> entityColor;
  std::string textFieldPlaceholder;
  std::string entityTemplateImage;  // the asset name of the template image
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  // The form's count of palette picks. Typing changes the field, not the row's item, so a
  // pick of the colour the row was last filled with would otherwise read as no change and
  // leave the typed text showing while the form holds the pick.
  int picks = 0;
  friend bool operator==(const EntityColorSelectionViewModel&, const EntityColorSelectionViewModel&) = default;
};

class EntityColorReceiver {
 public:
  virtual ~EntityColorReceiver() = default;
  virtual void hexTextDidChange(const std::string& text) = 0;
  virtual void copyHexText(const std::string& text) = 0;
};

QColor qColorOf(const RgbaColor& color);
RgbaColor rgbaColorOf(const QColor& color);
// The 66 palette cards, in palette order.
std::vector<platform::ui::AnyHashable> paletteItems(UserInteractionStatus status);

class EntityColorSelectionCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit EntityColorSelectionCell(QWidget* parent = nullptr);
  QPointer<QLineEdit> hexColorTextField;
  QPointer<ImageView> entityIcon;
  QPointer<TavrineLabel> staticHashLabel;
  QPointer<TavrineView> leftInputGroupBackground;
  QPointer<TavrineView> rightInputGroupBackground;
  // In the swatch while the row has no colour.
  QPointer<ImageView> swatchNoColourMark;
  std::weak_ptr<EntityColorReceiver> delegate;
  std::optional<EntityColorSelectionViewModel> viewModel;
  void configure(const EntityColorSelectionViewModel& model, std::weak_ptr<EntityColorReceiver> delegate);
  void prepareForReuse() override;
  Q_INVOKABLE void didTapSwatch();

 private:
  // The icon and the swatch in that colour, or both with the no-colour mark.
  void showColour(const std::optional<QColor>& colour);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::EntityColorSelectionViewModel> {
  std::size_t operator()(const tavrine::EntityColorSelectionViewModel& m) const noexcept {
    return std::hash<std::string>()(m.hexString + "|" + m.entityTemplateImage);
  }
};
