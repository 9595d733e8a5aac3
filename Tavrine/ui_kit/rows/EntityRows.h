#pragma once
// Rows about records: the icon row with its browse button (and the table twin that
// takes a dropped image), the error line, the create-new cards and the small
// add-another button, the colour swatch and the palette row, and the side menu's logo
// row. GUI thread.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/CreateNewEntityDelegate.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/rows/EntityRowModels.h"
#include "Tavrine/ui_kit/controls/DashedBorderView.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

namespace tavrine {

// ---- icon rows

class EntityIconCCell2 : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineButton2> browseButton;
  QPointer<TavrineLabel> iconPurposeLabel;
  QPointer<ImageView> entityIcon;
  std::weak_ptr<EntityImageReceivingDelegate> delegate;
  void buildLayout();
  void configure(const EntityIconViewModel2& model, std::weak_ptr<EntityImageReceivingDelegate> delegate);
  Q_INVOKABLE void didTapSelectIconButton();
};

class EntityIconTCell : public BaseTableViewCell, public DropFileInteractionDelegate {
  Q_OBJECT
 public:
  QPointer<TavrineButton> browseFilesButton;
  QPointer<DashedBorderTavrineView> dragAndDropArea;
  QPointer<TavrineLabel> dragAndDropAreaDescription;
  QPointer<TavrineLabel> iconPurposeLabel;
  QPointer<ImageView> entityIcon;
  QPointer<ImageView> entityDropStatus;
  std::weak_ptr<EntityImageReceivingDelegate> delegate;
  void buildLayout();
  void awakeFromNib() override;
  // Filled as the collection row is, with the drop area's text.
  void configure(const EntityIconViewModel2& model, std::weak_ptr<EntityImageReceivingDelegate> delegate);
  Q_INVOKABLE void didTapSelectIconButton();
  void dropSessionDidEnter() override;
  void dropSessionDidExit() override;
  void dropSessionDidEnd() override;
  void didDropImage(const QImage& image, const std::optional<std::string>& suggestedName) override;
};

// One line of error text; the form sets the label's text itself.
class ErrorCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> calloutLabel;
  void buildLayout();
  void prepareForReuse() override;
};

// ---- create-new and add-another

class CreateNewCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<ImageView> createNewImage;
  QPointer<TavrineView> createNewButtonContainer;
  QPointer<TavrineLabel> createNewTitle;
  QPointer<TavrineLabel> createNewBody;
  std::weak_ptr<CreateNewEntityDelegate> delegate;
  bool isEntityEphemeral = false;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const AddEntityViewModel& model);
  Q_INVOKABLE void didClickOnCreateNewButton();
};

// The table twin: the whole row is the card.
class CreateNewTCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<ImageView> createNewImage;
  QPointer<TavrineLabel> createNewTitle;
  QPointer<TavrineLabel> createNewBody;
  QPointer<QWidget> contentView;
  std::weak_ptr<CreateNewEntityDelegate> delegate;
  bool isEntityEphemeral = false;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const AddEntityViewModel& model);
  Q_INVOKABLE void didTapToCreateNewEntity();
};

class MiniAddAnotherCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<ImageView> addButtonImage;
  QPointer<TavrineLabel> addNewLabel;
  QPointer<TavrineView> buttonContainer;
  std::weak_ptr<AddAnotherDelegate> delegate;
  EntityType entityType = EntityType::tag;
  std::optional<platform::ui::IndexPath> requester;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const AddEntityViewModel& model, std::weak_ptr<AddAnotherDelegate> delegate);
  Q_INVOKABLE void didRequestToAddAnother();
};

// ---- colours

// A swatch is a list item of its own for the keyboard and a screen reader: named by its
// colour, ticked while it is the colour its palette shows chosen (see PaletteChoice).
// In a list, the arrows move the keyboard from swatch to swatch as they stand, without
// picking; Return or Space picks, as a click on the swatch does.
class ColorCardCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  static constexpr int cardWidth = 48, cardHeight = 36;
  QPointer<TavrineView> cardColor;
  std::weak_ptr<ColorPickerReceiver> delegate;
  std::optional<ColorCardViewModel> viewModel;
  void buildLayout();
  void prepareForReuse() override;
  void configure(const ColorCardViewModel& model, std::weak_ptr<ColorPickerReceiver> delegate);
  Q_INVOKABLE void didTapColor();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The swatch beside this one the way an arrow key points, in its list as the swatches
  // stand; false at the palette's edge.
  bool moveKeyboard(int key);
};

// The colour a list's palette of swatches shows chosen, kept on the list: the form's hex
// row tells it as the row is filled or typed in, a swatch as it is picked. The swatches
// shown are ticked by it, and only one of them is a Tab stop, so that Tab passes the
// palette in one step: the swatch with the keyboard, else the chosen one, else the first.
class PaletteChoice : public QObject {
  Q_OBJECT
 public:
  // The choice of the list that `row` is a row of; none for a row outside a list.
  static PaletteChoice* of(QWidget* row);
  void choose(const std::optional<QColor>& color);
  const std::optional<QColor>& chosen() const { return chosen_; }
  // The tick and the Tab stop of each swatch shown, as the choice and the focus stand now.
  void refresh();
  void refresh(ColorCardCell& swatch) const;

 private:
  explicit PaletteChoice(QWidget* list);
  bool isChosen(const QColor& color) const;
  std::optional<QColor> chosen_;
};

// The spacing that spreads items of a width evenly across a line of a given width.
class CollectionViewItemSpacer {
 public:
  virtual ~CollectionViewItemSpacer() = default;
  virtual double spacing(double itemWidth, double lineWidth) const = 0;
};

class CollectionViewItemSpacerImpl : public CollectionViewItemSpacer {
 public:
  double spacing(double itemWidth, double lineWidth) const override;
};

// A whole palette of swatches laid out in lines; picking goes through the palette's
// selection, which a second click does not undo.
class ColorPickerCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> footNote;
  QPointer<QWidget> colorPicker;
  std::vector<QPointer<ColorCardCell>> swatches;
  int selectedRow = -1;
  std::weak_ptr<ColorPickerReceiver> delegate;
  std::optional<ColorPickerViewModel> viewModel;
  std::weak_ptr<const CollectionViewItemSpacer> collectionViewItemSpacer;
  void buildLayout();
  void awakeFromNib() override;
  // Shows the palette (the row is filled this way should a screen need it).
  void setViewModel(const ColorPickerViewModel& model);
  int numberOfItems() const;
  void didSelectItem(int row);
  // Spacing between swatches and the side insets of the palette for its current width.
  double itemSpacing() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void reloadPalette();
};

// ---- side menu

class TavrineLogoCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<ImageView> logoView;
  void buildLayout();
};

}  // namespace tavrine
