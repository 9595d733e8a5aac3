#pragma once
// The hex colour row of the status and tag forms: a "#" and a field for the six
// hexadecimal digits, the entity's icon tinted with the colour, and a swatch whose
// click copies the code. It reports edits and copies to its EntityColorReceiver
// (ColorSelectionModels.h). GUI thread.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/TavrineAvatarSeed.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/translations/settings/ColorSelectionModels.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "platform/ui/AnyHashable.h"

class QLineEdit;

namespace tavrine {

class ImageView;
class TavrineLabel;
class TavrineView;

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
