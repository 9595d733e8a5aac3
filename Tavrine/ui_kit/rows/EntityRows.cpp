/*
 * Builds and fills the record form's cells: icon rows, error text, create-new and add-another
 * cards, and colour swatches. Each kind is laid out once by buildLayout, filled from a view model,
 * and reports user actions through a weakly held delegate, so a vanished form makes a tap do
 * nothing. Swatches in a CollectionView share one PaletteChoice, a child of that list, which holds
 * the chosen colour and decides the ticks and the Tab stop. ColorPickerCell works differently: it
 * lays out its own swatches in a plain widget and tracks the selection by row index.
 */
#include "Tavrine/ui_kit/rows/EntityRows.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

// ---- icon rows

namespace {

// The picked image, else the stored icon's file, else the undefined icon; browsing only
// with permission.
template <typename Button>
void fillIconAndBrowse(const EntityIconViewModel2& model, ImageView* icon, Button* browse) {
  // A picked image wins even when a stored file is also given. Only a model with neither shows the
  // undefined icon; a file that cannot be read yields a null image, not that icon.
  if (model.image) icon->setImage(*model.image);
  else if (!model.iconFullLocalUrl) icon->setImageName("icon_undefined_icon");
  else icon->setImage(QImage(QString::fromStdString(model.iconFullLocalUrl->string())));  // null when unreadable
  const bool enabled = model.userInteractionStatus == UserInteractionStatus::interactionEnabled;
  // Without permission the button is disabled, emptied and hidden together, and each call restores
  // all three, so a cell filled again carries nothing over from its last model.
  browse->setEnabled(enabled);
  browse->setText(enabled ? qs(model.browseFilesText) : QString());
  browse->setVisible(enabled);
}

}  // namespace

void EntityIconCCell2::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  iconPurposeLabel = new TavrineLabel(this);
  entityIcon = new ImageView(this, scaledPoints(48));
  browseButton = new TavrineButton2(this);
  row->addWidget(iconPurposeLabel, 1);
  row->addWidget(entityIcon);
  row->addWidget(browseButton);
  connect(browseButton, &QPushButton::clicked, this, [this] { didTapSelectIconButton(); });
  drawsSelection = false;
}

void EntityIconCCell2::configure(const EntityIconViewModel2& model, std::weak_ptr<EntityImageReceivingDelegate> d) {
  iconPurposeLabel->setText(qs(model.iconPurpose));
  fillIconAndBrowse(model, entityIcon, browseButton.data());
  // Held weakly: the cell does not keep its form alive, and the delegate is locked again at each
  // click.
  delegate = std::move(d);
}

void EntityIconCCell2::didTapSelectIconButton() {
  if (auto d = delegate.lock()) d->didRequestToBrowseImage();
}

void EntityIconTCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  auto* top = new QHBoxLayout;
  iconPurposeLabel = new TavrineLabel(this);
  entityIcon = new ImageView(this, scaledPoints(48));
  top->addWidget(iconPurposeLabel, 1);
  top->addWidget(entityIcon);
  column->addLayout(top);
  dragAndDropArea = new DashedBorderTavrineView(this);
  dragAndDropArea->dashWidth = 1.5;
  dragAndDropArea->dashColor = kitColor("color_label_border");
  dragAndDropArea->dashLength = 6;
  dragAndDropArea->betweenDashesSpace = 4;
  dragAndDropArea->setCornerRadius(8);
  auto* area = new QHBoxLayout(dragAndDropArea);
  entityDropStatus = new ImageView(dragAndDropArea, scaledPoints(24));
  dragAndDropAreaDescription = new TavrineLabel(dragAndDropArea);
  dragAndDropAreaDescription->setWordWrap(true);
  browseFilesButton = new TavrineButton(dragAndDropArea);
  area->addWidget(entityDropStatus);
  area->addWidget(dragAndDropAreaDescription, 1);
  area->addWidget(browseFilesButton);
  column->addWidget(dragAndDropArea, 1);
  connect(browseFilesButton, &QPushButton::clicked, this, [this] { didTapSelectIconButton(); });
  drawsSelection = false;
}

void EntityIconTCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  // The status icon starts empty; it is shown only between a drag entering and its exit or end.
  entityDropStatus->clearImage();
}

void EntityIconTCell::configure(const EntityIconViewModel2& model, std::weak_ptr<EntityImageReceivingDelegate> d) {
  iconPurposeLabel->setText(qs(model.iconPurpose));
  dragAndDropAreaDescription->setText(qs(model.dragAndDropAreaText));
  fillIconAndBrowse(model, entityIcon, browseFilesButton.data());
  delegate = std::move(d);
}

void EntityIconTCell::didTapSelectIconButton() {
  if (auto d = delegate.lock()) d->didRequestToBrowseImage();
}

void EntityIconTCell::dropSessionDidEnter() { entityDropStatus->setImageName("icon_drag_and_drop_accept"); }
void EntityIconTCell::dropSessionDidExit() { entityDropStatus->clearImage(); }
// A session may end without an exit, so the end clears the icon as well.
void EntityIconTCell::dropSessionDidEnd() { entityDropStatus->clearImage(); }

void EntityIconTCell::didDropImage(const QImage& image, const std::optional<std::string>& suggestedName) {
  entityIcon->setAutoFillBackground(false);
  // The dropped image is shown before the delegate is told, and stays even if the delegate is
  // gone. A drop without a suggested name is reported with an empty string.
  entityIcon->setImage(image);
  if (auto d = delegate.lock()) d->didReceiveImage(image, suggestedName.value_or(""));
}

void ErrorCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  calloutLabel = new TavrineLabel(this);
  calloutLabel->setWordWrap(true);
  // Works on a copy of the label's own palette, so only the text colour changes and the other
  // roles stay as they were.
  QPalette red = calloutLabel->palette();
  red.setColor(QPalette::WindowText, kitColor("color_error"));
  calloutLabel->setPalette(red);
  row->addWidget(calloutLabel);
  drawsSelection = false;
}

void ErrorCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  calloutLabel->clear();
}

// ---- create-new and add-another

namespace {

// Title over body beside an icon.
void buildCreateNewCard(QWidget* card, QPointer<ImageView>& image, QPointer<TavrineLabel>& title,
                        QPointer<TavrineLabel>& body) {
  // Shared by the collection and table variants. The pointers are passed by reference because the
  // widgets made here are stored straight into the calling cell's fields; the card owns them as
  // their parent.
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(scaledPoints(12), scaledPoints(8), scaledPoints(12), scaledPoints(8));
  image = new ImageView(card, scaledPoints(32));
  auto* texts = new QVBoxLayout;
  title = new TavrineLabel(card);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  // In a narrow column the title takes a second line rather than losing its end.
  title->setWordWrap(true);
  body = new TavrineLabel(card);
  body->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(body);
  row->addWidget(image, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
}

// The asset of that name, else the system symbol of that name (or nothing).
void showAssetOrSymbol(ImageView* view, const std::string& name) {
  // The asset is tried first, so it hides a system symbol of the same name. A symbol is drawn at
  // the view's own side length. When neither exists the view is cleared, so a reused cell does not
  // keep its previous picture.
  if (hasAssetImage(name)) view->setImageName(name);
  else if (platform::ui::hasSymbol(name)) view->setImage(platform::ui::renderSymbol(name, view->side()));
  else view->clearImage();
}

void fillCreateNew(const AddEntityViewModel& model, ImageView* image, TavrineLabel* title, TavrineLabel* body,
                   bool& ephemeral) {
  showAssetOrSymbol(image, model.addNewEntityIconName);
  title->setText(qs(model.addNewEntityTitle));
  body->setText(qs(model.addNewEntityDescription));
  // Kept by the cell until the click, when reportCreateNew uses it to choose the delegate's
  // method.
  ephemeral = model.isEphemeral;
}

void clearCreateNew(ImageView* image, TavrineLabel* title, TavrineLabel* body) {
  // Clears only what is shown; the ephemeral flag keeps its value until the next fillCreateNew.
  image->clearImage();
  title->clear();
  body->clear();
}

void reportCreateNew(const std::weak_ptr<CreateNewEntityDelegate>& delegate, bool ephemeral) {
  auto d = delegate.lock();
  if (!d) return;
  // Exactly one of the two requests is sent for a click, by the flag of the last configured model.
  if (ephemeral) d->didRequestToCreateEphemeralEntity();
  else d->didRequestToCreateNewEntity();
}

}  // namespace

void CreateNewCCell::buildLayout() {
  // The card fills the cell's width: its list's insets place it, as they place the cards above it.
  auto* pin = new QHBoxLayout(this);
  pin->setContentsMargins(0, scaledPoints(4), 0, scaledPoints(4));
  createNewButtonContainer = new TavrineView(this);
  createNewButtonContainer->setCornerRadius(8);
  createNewButtonContainer->setBorderWidth(1);
  createNewButtonContainer->setBorderColor(kitColor("color_label_border"));
  createNewButtonContainer->setBackgroundColor(kitColor("color_card_background"));
  createNewButtonContainer->applyStyle();
  pin->addWidget(createNewButtonContainer);
  buildCreateNewCard(createNewButtonContainer, createNewImage, createNewTitle, createNewBody);
  drawsSelection = false;
}

void CreateNewCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // The handler is given by name as a string, which the compiler does not check: renaming the
  // method means changing this text too.
  addTapGesture(createNewButtonContainer, this, "didClickOnCreateNewButton");
}

void CreateNewCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  clearCreateNew(createNewImage, createNewTitle, createNewBody);
}

void CreateNewCCell::configure(const AddEntityViewModel& model) {
  fillCreateNew(model, createNewImage, createNewTitle, createNewBody, isEntityEphemeral);
}

void CreateNewCCell::didClickOnCreateNewButton() { reportCreateNew(delegate, isEntityEphemeral); }

void CreateNewTCell::buildLayout() {
  auto* pin = new QHBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  contentView = new QWidget(this);
  pin->addWidget(contentView);
  // The same card as in the collection variant, but without a border or background of its own.
  buildCreateNewCard(contentView, createNewImage, createNewTitle, createNewBody);
  drawsSelection = false;
}

void CreateNewTCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  addTapGesture(contentView, this, "didTapToCreateNewEntity");
}

void CreateNewTCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  clearCreateNew(createNewImage, createNewTitle, createNewBody);
}

void CreateNewTCell::configure(const AddEntityViewModel& model) {
  fillCreateNew(model, createNewImage, createNewTitle, createNewBody, isEntityEphemeral);
}

void CreateNewTCell::didTapToCreateNewEntity() { reportCreateNew(delegate, isEntityEphemeral); }

void MiniAddAnotherCell::buildLayout() {
  auto* pin = new QHBoxLayout(this);
  pin->setContentsMargins(scaledPoints(4), scaledPoints(2), scaledPoints(4), scaledPoints(2));
  buttonContainer = new TavrineView(this);
  buttonContainer->setBackgroundColor(kitColor("color_pale_blue"));
  auto* row = new QHBoxLayout(buttonContainer);
  row->setContentsMargins(scaledPoints(8), scaledPoints(4), scaledPoints(10), scaledPoints(4));
  addButtonImage = new ImageView(buttonContainer, scaledPoints(18));
  addNewLabel = new TavrineLabel(buttonContainer);
  row->addWidget(addButtonImage);
  row->addWidget(addNewLabel);
  pin->addWidget(buttonContainer);
  // The stretch takes the spare width, so the button stays as wide as its content at the leading
  // edge.
  pin->addStretch(1);
  drawsSelection = false;
}

void MiniAddAnotherCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  buttonContainer->setCornerRadius(8);
  buttonContainer->applyStyle();
  addTapGesture(buttonContainer, this, "didRequestToAddAnother");
}

void MiniAddAnotherCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  addButtonImage->clearImage();
  addNewLabel->clear();
}

void MiniAddAnotherCell::configure(const AddEntityViewModel& model, std::weak_ptr<AddAnotherDelegate> d) {
  // Only assets are looked up here, with no fallback to system symbols as in showAssetOrSymbol.
  if (hasAssetImage(model.addNewEntityIconName)) addButtonImage->setImageName(model.addNewEntityIconName);
  else addButtonImage->clearImage();
  const QString title = qs(model.addNewEntityTitle);
  // The spoken name falls back to the visible title when the model gives none.
  const QString name = model.accessibleName.empty() ? title : qs(model.accessibleName);
  // Must be worked out before the texts are overwritten below, since it compares the new title and
  // name with those still on the card.
  const bool renamed = addNewLabel->text() != title || (buttonContainer && buttonContainer->accessibleName() != name);
  addNewLabel->setText(title);
  if (buttonContainer) buttonContainer->setAccessibleName(model.accessibleName.empty() ? QString() : name);
  // The card is named by its title: a screen reader keeps the name it was last told of
  // ("Add languages" on a card that now reads "Add another").
  if (renamed && buttonContainer) {
    QAccessibleEvent named(buttonContainer, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
  }
  entityType = model.entityType;
  delegate = std::move(d);
  requester = model.requester;
}

void MiniAddAnotherCell::didRequestToAddAnother() {
  // Passes the entity type and requester of the last configure, and the cell itself as the place
  // where a menu can open.
  if (auto d = delegate.lock()) d->didRequestToAddAnother(entityType, requester, this);
}

// ---- colours

void ColorCardCell::buildLayout() {
  auto* pin = new QHBoxLayout(this);
  // This margin is where paintEvent draws the focus ring; without it the ring would lie under the
  // colour, which is a child widget painted on top.
  pin->setContentsMargins(scaledPoints(3), scaledPoints(3), scaledPoints(3), scaledPoints(3));
  cardColor = new TavrineView(this);
  cardColor->setCornerRadius(6);
  cardColor->applyStyle();
  pin->addWidget(cardColor);
  drawsSelection = true;
  // The swatch as a whole takes the keyboard (its colour takes the clicks).
  setFocusPolicy(Qt::StrongFocus);
}

void ColorCardCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  cardColor->setBackgroundColor(systemBackgroundColor());
  // Drops the tap with the old colour, so a recycled swatch does not respond until configure
  // attaches a new one.
  removeAllGestureRecognizers(cardColor);
  // Filled again it is heard as it then reads, not as a tick that changed.
  setTick(std::nullopt);
}

void ColorCardCell::configure(const ColorCardViewModel& model, std::weak_ptr<ColorPickerReceiver> d) {
  cardColor->setBackgroundColor(model.color);
  // A swatch shows no text: a screen reader names it by its colour.
  const QString name = QStringLiteral("Color %1").arg(model.color.name());
  cardColor->setAccessibleName(name);
  setAccessibleName(name);
  removeAllGestureRecognizers(cardColor);  // filled again without reuse: still one tap
  if (model.userInteractionStatus == UserInteractionStatus::interactionEnabled) {
    addTapGesture(cardColor, this, "didTapColor");
    // The swatch is the keyboard's stop, not its colour inside it.
    cardColor->setFocusPolicy(Qt::NoFocus);
  }
  // Stored before the refresh below, which reads the colour from viewModel to set the tick and the
  // Tab stop and returns early when there is none.
  viewModel = model;
  delegate = std::move(d);
  if (PaletteChoice* choice = PaletteChoice::of(this)) choice->refresh(*this);
}

void ColorCardCell::didTapColor() {
  // Both checks come before the tick, so a swatch that is not filled, or whose receiver has gone,
  // does not look chosen when nobody was told.
  if (!viewModel) return;
  auto d = delegate.lock();
  if (!d) return;
  // Ticked at once, before the form's rows follow the pick.
  if (PaletteChoice* choice = PaletteChoice::of(this)) choice->choose(viewModel->color);
  d->didPickColor(viewModel->color);
}

namespace {

// The keypad flag is ignored because the numeric pad's Enter carries it. Shift, Control and the
// like still make a key not plain, so Shift+Left is left to the base class.
bool isPlainKey(const QKeyEvent* key) { return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

bool isSwatchKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    default: return false;
  }
}

platform::ui::CollectionView* listHolding(const QWidget* row) {
  // Relies on the widget chain cell, viewport, CollectionView. A swatch inside ColorPickerCell has
  // a plain widget as parent, so the result is null there and it takes no part in any
  // PaletteChoice.
  QWidget* viewport = row->parentWidget();
  return viewport ? qobject_cast<platform::ui::CollectionView*>(viewport->parentWidget()) : nullptr;
}

std::optional<platform::ui::IndexPath> pathOf(const platform::ui::CollectionView& list, const ColorCardCell& swatch) {
  if (!swatch.viewModel) return std::nullopt;
  // The swatch is found by the value of its model, not by its widget, so the model must equal the
  // item in the list's snapshot.
  return list.snapshot().indexPathOf(platform::ui::AnyHashable(*swatch.viewModel));
}

}  // namespace

bool ColorCardCell::event(QEvent* event) {
  // Its keys are the swatch's own, before any shortcut of the window (a form's Return).
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (isPlainKey(key) && isSwatchKey(key->key())) {
      // Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
      // keyPressEvent instead of triggering a shortcut.
      event->accept();
      return true;
    }
  }
  return BaseCollectionViewCell::event(event);
}

void ColorCardCell::keyPressEvent(QKeyEvent* event) {
  if (!isPlainKey(event) || !isSwatchKey(event->key())) {
    BaseCollectionViewCell::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Repeats are ignored, so holding Return picks once. A swatch without permission still
      // swallows the key.
      if (!event->isAutoRepeat() && viewModel && viewModel->userInteractionStatus == UserInteractionStatus::interactionEnabled)
        didTapColor();
      break;
    default:
      // At the palette's edge the key does nothing: the list would otherwise scroll.
      moveKeyboard(event->key());
      break;
  }
  event->accept();
}

// Moves focus by one place in the grid and returns false when there is nowhere to go. With 10
// swatches at 4 per line the lines hold 4, 4 and 2. Down from item 7 would be 11, past the end,
// but a line follows, so it lands on 9. Right from item 3 stays put, because rows do not wrap, and
// Up from item 5 gives 1.
bool ColorCardCell::moveKeyboard(int key) {
  platform::ui::CollectionView* list = listHolding(this);
  const auto at = list ? pathOf(*list, *this) : std::nullopt;
  if (!at) return false;
  const int count = list->numberOfItems(at->section);
  // The swatches that stand on the first line make a line's length.
  const int firstTop = list->rectForItem({at->section, 0}).top();
  // Starts at 1, so the divisions below are valid even if no second swatch shares the first line.
  int perLine = 1;
  while (perLine < count && list->rectForItem({at->section, perLine}).top() == firstTop) ++perLine;
  const int item = at->item, line = item / perLine, column = item % perLine, lastLine = (count - 1) / perLine;
  int to = -1;
  switch (key) {
    case Qt::Key_Left: to = column > 0 ? item - 1 : -1; break;
    case Qt::Key_Right: to = column + 1 < perLine && item + 1 < count ? item + 1 : -1; break;
    case Qt::Key_Up: to = line > 0 ? item - perLine : -1; break;
    case Qt::Key_Down:
      // Onto the last swatch of a shorter line below.
      to = item + perLine < count ? item + perLine : (line < lastLine ? count - 1 : -1);
      break;
    default: break;
  }
  if (to < 0) return false;
  const platform::ui::IndexPath next{at->section, to};
  // Scroll before asking for the cell: the list may hold none for an item out of view. If there is
  // still none, focus stays where it is.
  list->scrollToItem(next);
  CollectionViewCell* swatch = list->cellForItem(next);
  if (!swatch) return false;
  swatch->setFocus(Qt::OtherFocusReason);
  return true;
}

void ColorCardCell::mousePressEvent(QMouseEvent* event) {
  // The press has given the swatch the keyboard; the list behind it would take it away.
  event->accept();
}

void ColorCardCell::focusInEvent(QFocusEvent* event) {
  BaseCollectionViewCell::focusInEvent(event);
  // The whole palette is refreshed, not just this cell, because the focused swatch becomes the Tab
  // stop and the others must give it up.
  if (PaletteChoice* choice = PaletteChoice::of(this)) choice->refresh();
}

void ColorCardCell::focusOutEvent(QFocusEvent* event) {
  BaseCollectionViewCell::focusOutEvent(event);
  // Once focus has left the palette, the Tab stop goes back to the ticked swatch, or to the first
  // if none is chosen.
  if (PaletteChoice* choice = PaletteChoice::of(this)) choice->refresh();
}

void ColorCardCell::paintEvent(QPaintEvent* event) {
  BaseCollectionViewCell::paintEvent(event);
  if (!hasFocus()) return;
  // The keyboard's swatch: a ring in the margin around its colour, edged inside in the
  // base colour so that it shows on a swatch of the ring's own colour too.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 2 wide pen centred 1 in from the edge covers 0 to 2, and the 1 wide pen centred at 2.5
  // covers 2 to 3. Together they fill three units, matching the layout's margin before scaling.
  p.setPen(QPen(palette().color(QPalette::Highlight), 2));
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
  p.setPen(QPen(palette().color(QPalette::Base), 1));
  p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
}

// Being the list's child ties its life to the list, and refresh relies on that parent being a
// CollectionView.
PaletteChoice::PaletteChoice(QWidget* list) : QObject(list) { setObjectName(QStringLiteral("paletteChoice")); }

PaletteChoice* PaletteChoice::of(QWidget* row) {
  platform::ui::CollectionView* list = row ? listHolding(row) : nullptr;
  if (!list) return nullptr;
  // The existing child is looked up first, so all swatches of a list share one choice; it is
  // created on the first request. A swatch not yet placed in a list gets null, which callers must
  // check.
  for (QObject* child : list->children())
    if (auto* choice = qobject_cast<PaletteChoice*>(child)) return choice;
  return new PaletteChoice(list);
}

// Compares 8-bit RGBA values, so two colours that differ only in how QColor stores them, such as
// HSV and RGB, still match. Alpha counts. With nothing chosen no colour matches.
bool PaletteChoice::isChosen(const QColor& color) const { return chosen_ && chosen_->rgba() == color.rgba(); }

void PaletteChoice::choose(const std::optional<QColor>& color) {
  // Equal means both empty, or both set with the same RGBA. The first test guarantees that chosen_
  // has a value whenever color has one, so it can be dereferenced.
  const bool same = chosen_.has_value() == color.has_value() && (!color || chosen_->rgba() == color->rgba());
  if (same) return;
  chosen_ = color;
  refresh();
}

void PaletteChoice::refresh() {
  auto* list = static_cast<platform::ui::CollectionView*>(parent());
  // Only visible items are visited; a swatch that comes into view later gets its state from its
  // own configure.
  for (const auto& path : list->indexPathsForVisibleItems())
    if (auto* swatch = qobject_cast<ColorCardCell*>(list->cellForItem(path))) refresh(*swatch);
}

// Sets one swatch's tick and whether Tab stops on it. The stop goes to the swatch holding the
// keyboard; failing that, to the ticked one; failing that, to the first of a section with no
// chosen colour. This way Tab enters a palette at one swatch and the arrow keys do the rest.
void PaletteChoice::refresh(ColorCardCell& swatch) const {
  auto* list = static_cast<platform::ui::CollectionView*>(parent());
  if (!swatch.viewModel) return;
  const bool ticked = isChosen(swatch.viewModel->color);
  swatch.setTick(ticked);
  // The window's focus, which stays put while another window is in front.
  QWidget* focus = list->window()->focusWidget();
  auto* keyboard = qobject_cast<ColorCardCell*>(focus);
  // Focus on a swatch of another list says nothing about this one, so it is treated as no focus
  // here.
  if (keyboard && listHolding(keyboard) != list) keyboard = nullptr;
  bool stop = false;
  if (keyboard) {
    stop = keyboard == &swatch;
  } else if (ticked) {
    stop = true;
  } else if (const auto at = pathOf(*list, swatch); at && at->item == 0) {
    // The first swatch, while none of its palette is the chosen colour.
    stop = true;
    // Goes through the list's items rather than its cells, so a chosen colour that is scrolled out
    // of view still counts.
    for (int i = 0, n = list->numberOfItems(at->section); i < n && stop; ++i) {
      const auto item = list->itemIdentifier({at->section, i});
      if (const auto* card = item ? item->as<ColorCardViewModel>() : nullptr; card && isChosen(card->color)) stop = false;
    }
  }
  // Both policies accept clicks, but only StrongFocus also accepts Tab.
  swatch.setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
}

namespace {

// A click on a swatch of the palette selects its item.
class SwatchSelection : public QObject {
 public:
  // Parented to the swatch it watches, so it is destroyed with it and needs no other owner.
  SwatchSelection(QWidget* swatch, std::function<void()> select) : QObject(swatch), select_(std::move(select)) {
    swatch->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->rect().contains(e->position().toPoint()))
        select_();
    }
    // The event is only observed, so the swatch still receives its release.
    return false;
  }

 private:
  std::function<void()> select_;
};

}  // namespace

// Shares the space left on a line among the gaps, counting one before the first item and one after
// the last. For a line of 320 and items of 50, 6 fit and the remaining 20 is split into 7 gaps of
// about 2.86. It is 0 when not even one item fits or the item width is not positive.
double CollectionViewItemSpacerImpl::spacing(double itemWidth, double lineWidth) const {
  const int n = itemWidth > 0 ? static_cast<int>(std::floor(lineWidth / itemWidth)) : 0;
  return n >= 1 ? (lineWidth - itemWidth * n) / (n + 1) : 0;
}

void ColorPickerCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  colorPicker = new QWidget(this);
  footNote = new TavrineLabel(this);
  footNote->setWordWrap(true);
  column->addWidget(colorPicker, 1);
  column->addWidget(footNote);
  drawsSelection = false;
}

void ColorPickerCell::awakeFromNib() { BaseTableViewCell::awakeFromNib(); }

void ColorPickerCell::setViewModel(const ColorPickerViewModel& model) {
  // Stored first, since reloadPalette reads the count and the colours from it.
  viewModel = model;
  footNote->setText(qs(model.footNote));
  reloadPalette();
}

int ColorPickerCell::numberOfItems() const {
  // The codes set the count while the colours are what is drawn, so colorPalette must have at
  // least as many entries as colorPaletteInHex.
  return viewModel ? static_cast<int>(viewModel->colorPaletteInHex.size()) : 0;
}

void ColorPickerCell::didSelectItem(int row) {
  if (row < 0 || row >= numberOfItems()) return;
  // The old swatch is released before the new one is marked, which also works when the same row is
  // picked again; that pick is still reported.
  if (selectedRow >= 0 && selectedRow < static_cast<int>(swatches.size())) swatches[selectedRow]->setSelected(false);
  selectedRow = row;
  swatches[row]->setSelected(true);
  if (auto d = delegate.lock(); d && viewModel) d->didPickColor(viewModel->colorPalette[row]);
}

double ColorPickerCell::itemSpacing() const {
  auto spacer = collectionViewItemSpacer.lock();
  // Without a spacer the swatches stand edge to edge.
  return spacer ? spacer->spacing(ColorCardCell::cardWidth, colorPicker->width()) : 0;
}

void ColorPickerCell::reloadPalette() {
  for (auto& s : swatches) delete s.data();
  swatches.clear();
  // The old index would point into the new palette, so a reload starts with nothing selected and
  // reports nothing.
  selectedRow = -1;
  for (int row = 0; row < numberOfItems(); ++row) {
    auto* swatch = loadCellFromNib<ColorCardCell>();
    // setParent hides a widget, hence the show() at the end of the loop.
    swatch->setParent(colorPicker);
    swatch->cardColor->setBackgroundColor(viewModel->colorPalette[row]);
    // The row is captured by value and stays right because every reload builds both swatches and
    // watchers anew.
    new SwatchSelection(swatch, [this, row] { didSelectItem(row); });
    swatches.emplace_back(swatch);
    swatch->show();
  }
  // New swatches have no position yet, and the cell's size may not change, so the layout is run by
  // hand with an event of unchanged size.
  QResizeEvent e(size(), size());
  resizeEvent(&e);
}

void ColorPickerCell::resizeEvent(QResizeEvent* event) {
  BaseTableViewCell::resizeEvent(event);
  const double s = itemSpacing();
  const int w = ColorCardCell::cardWidth, h = ColorCardCell::cardHeight;
  const int perLine = std::max(1, static_cast<int>((colorPicker->width() - s) / (w + s)));
  for (int row = 0; row < static_cast<int>(swatches.size()); ++row) {
    const int line = row / perLine, column = row % perLine;
    swatches[row]->setGeometry(static_cast<int>(std::lround(s + column * (w + s))), line * (h + 4), w, h);
  }
  // Rounds up to whole lines: 14 swatches at 6 per line give (14 + 5) / 6 = 3. The minimum height
  // keeps the last line from being cut off.
  colorPicker->setMinimumHeight(swatches.empty() ? 0 : ((numberOfItems() + perLine - 1) / perLine) * (h + 4));
}

// ---- side menu

void TavrineLogoCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(8), scaledPoints(15), scaledPoints(8));
  logoView = new ImageView(this, scaledPoints(40));
  logoView->setImageName("icon_app_logo");
  row->addWidget(logoView);
  // Keeps the logo at the leading edge whatever the menu's width.
  row->addStretch(1);
  drawsSelection = false;
}

}  // namespace tavrine
