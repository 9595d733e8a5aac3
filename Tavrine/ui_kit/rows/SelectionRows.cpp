/*
 * Builds the rows of choice lists and carries a tap or key press from them to a delegate. Each row
 * class creates its widgets in buildLayout, is filled by a configure or setViewModel call that
 * stores the model and delegate, and turns a tap into a call by method name. The handler changes
 * the row's own mark first and then reports, holding the delegate weakly, so a row whose delegate
 * has gone still redraws. Role rows also act as one keyboard group: helpers find the sibling rows
 * through the enclosing list, keep a single Tab stop among them and let the arrows move and
 * choose.
 */
#include "Tavrine/ui_kit/rows/SelectionRows.h"

#include <QFontMetrics>
#include <algorithm>
#include <optional>
#include <vector>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVariant>
#include <QVBoxLayout>

#include "Tavrine/shared/coded/CapitalizationOptionNames.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableSnapshot.h"

namespace tavrine {

namespace {


// The card: check box, name and info button on a rounded background.
void buildCard(QWidget* owner, QWidget* card, QPointer<ImageView>& checkmark, QPointer<TavrineLabel>& label,
               QPointer<TavrineButton>& info) {
  // The QPointer arguments are references that this function fills, so the owner's fields are null
  // until it returns. The label alone has a stretch factor and takes the width left by the check
  // box and the info button, wrapping inside it.
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(scaledPoints(10), scaledPoints(4), scaledPoints(6), scaledPoints(4));
  checkmark = new ImageView(card, scaledPoints(22));
  label = new TavrineLabel(card);
  label->setWordWrap(true);
  info = makeInfoButton(card);
  row->addWidget(checkmark);
  row->addWidget(label, 1);
  row->addWidget(info);
  // The slot is looked up by its text at run time, so an owner must declare didClickOnLearnMore as
  // Q_INVOKABLE, and a rename there has to be repeated here. Passing the owner as context ends the
  // connection when the owner is destroyed.
  QObject::connect(info, &QPushButton::clicked, owner, [owner] {
    QMetaObject::invokeMethod(owner, "didClickOnLearnMore");
  });
}

// Flips the check box, then tells the delegate which way it went.
void toggleOption(bool& selected, ImageView* checkmark, const std::weak_ptr<IdentifiableOptionWithNameDelegate>& delegate,
                  const IdentifiableOptionWithName& option) {
  // The caller's flag changes through the reference before anything is reported, so a delegate
  // that reads the row back sees the new state. With the delegate gone the flip still stands and
  // is drawn. The stored model keeps the isSelected it was configured with; the flag is the live
  // state.
  selected = !selected;
  checkmark->setImageName(selected ? kSquareOn : kSquareOff);
  auto d = delegate.lock();
  if (!d) return;
  if (selected) d->didSelectOption(option);
  else d->didDeselectOption(option);
}

void setInfoInsets(TavrineButton* info, int inset) {
  // The icon shrinks by the inset on both sides: a button 28 wide with an inset of 4 gets an icon
  // of 28 - 2 * 4 = 20. The lower bound of 1 keeps the size positive when the inset eats the whole
  // width. The width is read now, so the button must already have its size.
  const int side = std::max(1, info->width() - 2 * inset);
  info->setIconSize(QSize(side, side));
}

QWidget* separatorUnder(QWidget* owner, QVBoxLayout* column) {
  QWidget* line = makeSeparatorLine(owner);
  column->addWidget(line);
  return line;
}

// Radio, label and separator under a clickable row.
void buildRadioRow(QWidget* owner, QWidget* area, QPointer<ImageView>& radio, QPointer<TavrineLabel>& label,
                   QPointer<QWidget>& separator) {
  // The side margins belong to the owner and the top and bottom ones to the area, so the clickable
  // part reaches up to the row's top edge and down to the separator. The area takes the spare
  // height, which keeps the separator at the bottom.
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, scaledPoints(6), 0, scaledPoints(6));
  radio = new ImageView(area, scaledPoints(22));
  label = new TavrineLabel(area);
  label->setWordWrap(true);
  row->addWidget(radio);
  row->addWidget(label, 1);
  column->addWidget(area, 1);
  separator = separatorUnder(owner, column);
}

}  // namespace

// ---- check box cards

int OptionWCheckmarkCell::preferredWidth(bool horizontallyRegular) { return scaledPoints(horizontallyRegular ? 375 : 320); }

void OptionWCheckmarkCell::buildLayout() {
  auto* pin = new QHBoxLayout(this);
  pin->setContentsMargins(scaledPoints(15), scaledPoints(3), scaledPoints(15), scaledPoints(3));
  cardBackground = new TavrineView(this);
  cardBackground->setCornerRadius(6);
  cardBackground->setBorderWidth(1);
  cardBackground->setBorderColor(kitColor("color_label_border"));
  cardBackground->applyStyle();
  pin->addWidget(cardBackground);
  buildCard(this, cardBackground, checkmark, optionLabel, infoButton);
  drawsSelection = false;
}

// Needs buildLayout to have run, because it uses the info button and the card. The focus proxy
// passes keyboard focus given to the cell on to the card, the part that also carries the tap and
// the spoken tick.
void OptionWCheckmarkCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  setInfoInsets(infoButton, 4);
  setFocusProxy(cardBackground);
}

namespace {
// The one place that maps state and kind of choice to an image. Selected gives a filled radio for
// a single choice and a ticked square otherwise.
const char* markOf(bool selected, bool singleChoice) {
  if (singleChoice) return selected ? kRadioOn : kRadioOff;
  return selected ? kSquareOn : kSquareOff;
}
}  // namespace

// A reused cell falls back to a check box, so an owner that wants a radio mark has to set
// singleChoice again after every reuse.
void OptionWCheckmarkCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  checkmark->clearImage();
  optionLabel->clear();
  isCellSelected = false;
  singleChoice = false;
}

// Reads singleChoice and reachedWhenReadOnly, so both must be set before this call; setting them
// later changes neither the mark nor the tap until the next fill. The old tap is removed before
// one is added, so filling the same cell twice does not make one press toggle twice.
void OptionWCheckmarkCell::configure(const SelectableOptionViewModel& model,
                                     std::weak_ptr<IdentifiableOptionWithNameDelegate> d) {
  optionLabel->setText(qs(model.option.name));
  nameInfoButton(infoButton, model.option.name);
  isCellSelected = model.isSelected;
  checkmark->setImageName(markOf(isCellSelected, singleChoice));
  infoButton->setVisible(!model.option.description.empty());
  removeAllGestureRecognizers(cardBackground);
  // A read-only card may still get the tap, which makes it reachable. The handler checks
  // allowsSelection again, so a press there toggles nothing.
  if (model.allowsSelection || reachedWhenReadOnly) addTapGesture(cardBackground, this, "didClickOnOption");
  delegate = std::move(d);
  viewModel1 = model;
  showTickTold();
}

void OptionWCheckmarkCell::showTickTold() {
  if (singleChoice) setTapTargetChoice(cardBackground, isCellSelected);
  else setTapTargetTick(cardBackground, isCellSelected);
}

// The id is the raw value written in decimal, so a raw value of 3 gives "3". It is the part that
// depends on the add-on, so a delegate must tell add-ons apart by id and not by name.
IdentifiableOptionWithName orderAddonOption(OrderAddon addon) {
  return {std::to_string(toRaw(addon)), platform::strings::localized("order_addon_pro_level"),
          platform::strings::localized("order_addon_pro_level_description")};
}

void OptionWCheckmarkCell::configure(const StatefulOrderAddon& addon,
                                     std::weak_ptr<IdentifiableOptionWithNameDelegate> d) {
  optionLabel->setText(qs(platform::strings::localized("order_addon_pro_level")));
  nameInfoButton(infoButton, platform::strings::localized("order_addon_pro_level"));
  isCellSelected = addon.state.selected;
  checkmark->setImageName(isCellSelected ? kSquareOn : kSquareOff);
  removeAllGestureRecognizers(cardBackground);
  addTapGesture(cardBackground, this, "didClickOnOption");
  delegate = std::move(d);
  viewModel4 = addon;
  showTickTold();
}

// The spoken tick is set again even when nothing was toggled, so a press on a read-only card
// leaves it heard as it is drawn.
void OptionWCheckmarkCell::didClickOnOption() {
  if (viewModel1 && viewModel1->allowsSelection) toggleOption(isCellSelected, checkmark, delegate, viewModel1->option);
  if (viewModel4) toggleOption(isCellSelected, checkmark, delegate, orderAddonOption(viewModel4->addon));
  showTickTold();
}

void OptionWCheckmarkCell::didClickOnLearnMore() {
  auto d = delegate.lock();
  if (!d) return;
  if (viewModel1) d->didRequestInfo(viewModel1->option);
  if (viewModel4) d->didRequestInfo(orderAddonOption(viewModel4->addon));
}

// Changes the mark as seen and as heard without telling the delegate. Use it to show a choice made
// elsewhere; didClickOnOption is the path that reports.
void OptionWCheckmarkCell::selectCell() {
  isCellSelected = true;
  checkmark->setImageName(markOf(true, singleChoice));
  showTickTold();
}

void OptionWCheckmarkCell::deselectCell() {
  isCellSelected = false;
  checkmark->setImageName(markOf(false, singleChoice));
  showTickTold();
}

// The tap is attached once here and not at each fill, unlike in the cell. Until setViewModel has
// stored a model, a press only states the current tick again and the info button does nothing.
OptionWCheckmarkView::OptionWCheckmarkView(QWidget* parent) : QWidget(parent) {
  contentView = new QWidget(this);
  auto* pin = new QVBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  pin->addWidget(contentView);
  buildCard(this, contentView, checkmark, optionLabel, infoButton);
  addTapGesture(contentView, this, "didClickOnOption");
}

void OptionWCheckmarkView::setViewModel(const SelectableOptionViewModel& model) {
  viewModel = model;
  optionLabel->setText(qs(model.option.name));
  nameInfoButton(infoButton, model.option.name);
  isSelected = model.isSelected;
  checkmark->setImageName(isSelected ? kSquareOn : kSquareOff);
  infoButton->setVisible(!model.option.description.empty());
  setTapTargetTick(contentView, isSelected);
}

void OptionWCheckmarkView::didClickOnOption() {
  if (viewModel) toggleOption(isSelected, checkmark, delegate, viewModel->option);
  setTapTargetTick(contentView, isSelected);
}

void OptionWCheckmarkView::didClickOnLearnMore() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didRequestInfo(viewModel->option);
}

// ---- radio rows

void RadioButtonCCell::buildLayout() {
  clickableArea = new TavrineView(this);
  buildRadioRow(this, clickableArea, radioButton, optionLabel, cellSeperator);
  drawsSelection = false;
}

void RadioButtonCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  radioButton->clearImage();
  optionLabel->clear();
  cellSeperator->hide();
  removeAllGestureRecognizers(clickableArea);
}

// The separator is hidden here whatever the model says; the record and tappable fills are the ones
// that can show it. The delegate goes to a different field from the one record rows use, and the
// tap handler chosen here decides which field is read.
void RadioButtonCCell::configure(const SelectableOptionViewModel& model,
                                 std::weak_ptr<IdentifiableOptionWithNameDelegate> d) {
  removeAllGestureRecognizers(clickableArea);  // a second fill must not stack a second tap
  if (model.allowsSelection) addTapGesture(clickableArea, this, "didSelectEnumAsDataSource");
  optionLabel->setText(qs(model.option.name));
  isRadioButtonSelected = model.isSelected;
  radioButton->setImageName(isRadioButtonSelected ? kRadioOn : kRadioOff);
  markChoice(isRadioButtonSelected);
  cellSeperator->hide();
  selectableOptionViewModel = model;
  identifiableOptionWithNameDelegate = std::move(d);
}

// The same tap handler serves this fill and the generic one, and it tells them apart by which
// stored model is present. Without enabled interaction no tap is attached, while the radio still
// shows the state.
void RadioButtonCCell::configure(const StatefulCapitalizationOption& option,
                                 std::weak_ptr<IdentifiableOptionWithNameDelegate> d) {
  removeAllGestureRecognizers(clickableArea);
  optionLabel->setText(qs(name(option.option)));
  isRadioButtonSelected = option.state.selected;
  radioButton->setImageName(isRadioButtonSelected ? kRadioOn : kRadioOff);
  markChoice(isRadioButtonSelected);
  if (option.state.userInteractionStatus == UserInteractionStatus::interactionEnabled)
    addTapGesture(clickableArea, this, "didSelectEnumAsDataSource");
  cellSeperator->hide();
  statefulCapitalizationOption = option;
  identifiableOptionWithNameDelegate = std::move(d);
}

void RadioButtonCCell::configure(const SelectableEntityViewModel& model, std::weak_ptr<EntitySelectionDelegate> d) {
  removeAllGestureRecognizers(clickableArea);
  if (model.allowsSelection) addTapGesture(clickableArea, this, "didSelectEntity");
  optionLabel->setText(qs(model.displayName));
  isRadioButtonSelected = model.isSelected;
  radioButton->setImageName(isRadioButtonSelected ? kRadioOn : kRadioOff);
  markChoice(isRadioButtonSelected);
  cellSeperator->setVisible(model.shouldShowCellSeparator);
  singleSelectionEntityViewModel = model;
  entitySelectionDelegate = std::move(d);
}

// Sizes the tiles in two steps, growing first and capping second. With a tile width of 200, a
// widest text of 150 and scaledPoints(95) giving 95, the tile becomes 245; if the view has room
// for only 230, it ends at 230. The cap comes last so that it wins over the text, and long labels
// then wrap. The text is measured in the view's font, and a count of 0 leaves only the fixed
// allowance to compare.
void widenTilesToText(platform::ui::SectionLayout& layout, const platform::ui::CollectionView& view, int count,
                      const std::function<std::string(int)>& textOfItem) {
  const QFontMetrics metrics(view.font());
  int widest = 0;
  for (int i = 0; i < count; ++i)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(textOfItem(i))));
  // Room for the radio or the colour mark and the selection circle beside the text.
  layout.tileWidth = std::max(layout.tileWidth, widest + scaledPoints(95));
  // A view that has no usable width yet gives zero or less here. The cap is then skipped, since
  // applying it would collapse the tiles.
  const int room = view.viewport()->width() - layout.contentInsets.left - layout.contentInsets.right;
  if (room > 0) layout.tileWidth = std::min(layout.tileWidth, room);
}

// Items are named by position, so a row whose content changed keeps its name and the snapshot
// alone shows no difference; reload says which sections need redrawing. With counts of 2 and 1 and
// reload {1}, the items are "0/0", "0/1" and "1/0", and only "1/0" is marked. A reload number
// outside the sections marks nothing, yet still prevents the full redraw at the end.
void applyRowCounts(platform::ui::CollectionView& view, int sections, const std::function<int(int)>& countOf,
                    const std::vector<int>& reload) {
  namespace ui = platform::ui;
  auto snapshot = std::make_shared<ui::DiffableSnapshot>();
  std::vector<ui::AnyHashable> changed;
  for (int s = 0; s < sections; ++s) snapshot->appendSections({ui::AnyHashable(s)});
  for (int s = 0; s < sections; ++s) {
    std::vector<ui::AnyHashable> items;
    // Asked once per section, so the names and the number of items come from the same answer.
    const int count = countOf(s);
    const bool redraw = std::find(reload.begin(), reload.end(), s) != reload.end();
    for (int i = 0; i < count; ++i) {
      items.emplace_back(std::to_string(s) + "/" + std::to_string(i));
      if (redraw) changed.push_back(items.back());
    }
    snapshot->appendItems(items, ui::AnyHashable(s));
  }
  if (!changed.empty()) snapshot->reloadItems(changed);
  view.applySnapshot(snapshot);
  // Runs after the snapshot is applied, so the full redraw works on the new counts.
  if (reload.empty()) view.reloadData();
}

void RadioButtonCCell::configureTappable(const std::string& text, bool isSelected, bool showsSeparator,
                                         bool allowsSelection, std::function<void()> onTap) {
  removeAllGestureRecognizers(clickableArea);
  if (allowsSelection) addTapGesture(clickableArea, this, "didTapRow");
  optionLabel->setText(qs(text));
  isRadioButtonSelected = isSelected;
  radioButton->setImageName(isRadioButtonSelected ? kRadioOn : kRadioOff);
  markChoice(isRadioButtonSelected);
  cellSeperator->setVisible(showsSeparator);
  tapAction = std::move(onTap);
}

// Without an action the tap leaves the radio alone, so the row does not look chosen when nothing
// was done. Otherwise the mark is set first, and the action finds the row already selected.
void RadioButtonCCell::didTapRow() {
  if (!tapAction) return;
  selectCell();
  tapAction();
}

// A capitalisation row marks itself at once and reports an option built on the spot, with an empty
// description. A generic row reports its stored option and leaves the mark to the next fill.
void RadioButtonCCell::didSelectEnumAsDataSource() {
  if (statefulCapitalizationOption) {
    selectCell();
    const CapitalizationOption option = statefulCapitalizationOption->option;
    if (auto d = identifiableOptionWithNameDelegate.lock())
      d->didSelectOption({std::string(optionId(option)), name(option), {}});
  }
  // A generic option's radio stays as configured: the list reloads the row from the new model.
  if (!selectableOptionViewModel) return;
  if (auto d = identifiableOptionWithNameDelegate.lock()) d->didSelectOption(selectableOptionViewModel->option);
}

// Selects and never toggles, so a second tap keeps the mark and reports again. Clearing the mark
// of the row chosen before is not done here.
void RadioButtonCCell::didSelectEntity() {
  if (!singleSelectionEntityViewModel) return;
  selectCell();
  if (auto d = entitySelectionDelegate.lock())
    d->didSelectEntity(*singleSelectionEntityViewModel, singleSelectionEntityViewModel->entityType, this);
}

void RadioButtonCCell::markChoice(bool selected) {
  setTick(selected);
  // The keyboard is on the row's clickable part: that is what a screen reader hears checked.
  setTapTargetChoice(clickableArea, selected);
}

void RadioButtonCCell::selectCell() {
  isRadioButtonSelected = true;
  radioButton->setImageName(kRadioOn);
  markChoice(true);
}

void RadioButtonCCell::deselectCell() {
  isRadioButtonSelected = false;
  radioButton->setImageName(kRadioOff);
  markChoice(false);
}

namespace {

// The role rows of one section, in order, of the list `cell` stands in.
std::vector<RadioButtonTCell*> roleRowsWith(const RadioButtonTCell* cell) {
  // Climbs the parents to the nearest collection view, as the cell may sit several widgets below
  // it. A cell outside any list counts as a group of one, so it still becomes a Tab stop.
  platform::ui::CollectionView* list = nullptr;
  for (QWidget* p = cell->parentWidget(); p && !list; p = p->parentWidget())
    list = qobject_cast<platform::ui::CollectionView*>(p);
  if (!list) return {const_cast<RadioButtonTCell*>(cell)};
  // Only rows the list currently shows belong to the result. They are sorted because the arrow
  // handling uses a row's place in the vector as its place on screen. If the list does not show
  // the cell itself, no section is found and the result is empty, which callers must accept.
  std::vector<platform::ui::IndexPath> shown = list->indexPathsForVisibleItems();
  std::sort(shown.begin(), shown.end());
  std::optional<int> section;
  for (const auto& path : shown)
    if (list->cellForItem(path) == cell) section = path.section;
  std::vector<RadioButtonTCell*> rows;
  for (const auto& path : shown)
    if (section && path.section == *section)
      if (auto* row = dynamic_cast<RadioButtonTCell*>(list->cellForItem(path))) rows.push_back(row);
  return rows;
}

// Name of the dynamic property on the list that holds the content view last focused. It lives on
// the list because the rows share it. The stored pointer is only compared with those of present
// rows, never followed.
constexpr const char* kRowStoodOn = "tavrine.roleRowStoodOn";

// The list the rows of `cell` stand in, which keeps the row the keyboard last stood on.
QWidget* listOf(const RadioButtonTCell* cell) {
  for (QWidget* p = cell->parentWidget(); p; p = p->parentWidget())
    if (auto* list = qobject_cast<platform::ui::CollectionView*>(p)) return list;
  return nullptr;
}

// Tab stops at one row alone: the rows are one group. While the keyboard is in the group that is
// the row it stands on (Tab from a row the arrows moved to leaves the group, as from any row);
// out of it, the row the keyboard left, as a list keeps its current row; else the chosen row,
// else the first.
void placeGroupsTabStop(const RadioButtonTCell* cell) {
  // With rows A, B and C, B chosen and no focus so far, B gets StrongFocus and the others
  // ClickFocus, which takes them out of the Tab chain but leaves them to the mouse. After the
  // arrows move to C and Tab leaves the group, C is the remembered row and becomes the stop, even
  // ahead of a chosen one.
  const auto rows = roleRowsWith(cell);
  const QWidget* focus = cell->window() ? cell->window()->focusWidget() : nullptr;
  QWidget* list = listOf(cell);
  auto stands = std::find_if(rows.begin(), rows.end(), [focus](const RadioButtonTCell* r) {
    return focus && r->contentView && r->contentView.data() == focus;
  });
  if (stands != rows.end() && list) {
    list->setProperty(kRowStoodOn, QVariant::fromValue(static_cast<QObject*>((*stands)->contentView.data())));
  } else if (list) {
    const QObject* left = list->property(kRowStoodOn).value<QObject*>();
    stands = std::find_if(rows.begin(), rows.end(), [left](const RadioButtonTCell* r) {
      return left && r->contentView && r->contentView.data() == left;
    });
  }
  if (stands == rows.end())
    stands = std::find_if(rows.begin(), rows.end(), [](const RadioButtonTCell* r) { return r->isRadioButtonSelected; });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool stop = stands != rows.end() ? rows[i] == *stands : i == 0;
    if (rows[i]->contentView) rows[i]->contentView->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

// The arrows move the keyboard along the group's rows and choose the row they reach, as a radio
// group does, passing over rows that cannot be chosen while any can; at either end it stays. No
// arrow reaches the list behind.
class RoleRowArrows final : public QObject {
 public:
  // Parented to the cell, so the filter is destroyed with it and cell_ needs no guard of its own.
  explicit RoleRowArrows(RadioButtonTCell* cell) : QObject(cell), cell_(cell) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // Focus events are only observed: they fall through to the return of false below, and the
    // widget still handles them.
    if (event->type() == QEvent::FocusIn) placeGroupsTabStop(cell_);
    // Once the focus has gone on: out of the group the stop is the row it left.
    if (event->type() == QEvent::FocusOut) QTimer::singleShot(0, cell_, [cell = cell_] { placeGroupsTabStop(cell); });
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored because arrow keys can carry it, as on macOS. Arrows with Shift,
    // Ctrl or another modifier are passed on unhandled.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    int step = 0;
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Left: step = -1; break;
      case Qt::Key_Down:
      case Qt::Key_Right: step = 1; break;
      default: return false;
    }
    const auto rows = roleRowsWith(cell_);
    const auto at = std::find(rows.begin(), rows.end(), cell_);
    // Returning true swallows the arrow even when there is nowhere to go, here and at the ends of
    // the group; otherwise the list would receive it and could scroll.
    if (at == rows.end()) return true;
    const auto choosable = [](const RadioButtonTCell* r) { return r->viewModel && r->viewModel->allowsSelection; };
    // Where nothing can be chosen (no right to change the role) the arrows still read the rows.
    const bool anyChoosable = std::any_of(rows.begin(), rows.end(), choosable);
    // Signed, because a step up from the first row gives -1. With four rows of which the third
    // cannot be chosen, Down on the second goes from index 2 on to 3. If no choosable row follows,
    // the index runs past the end and the focus stays where it is.
    long index = (at - rows.begin()) + step;
    while (index >= 0 && index < static_cast<long>(rows.size()) && anyChoosable && !choosable(rows[index])) index += step;
    if (index < 0 || index >= static_cast<long>(rows.size()) || !rows[index]->contentView) return true;
    RadioButtonTCell* next = rows[index];
    next->contentView->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The test for an already selected row is needed because didSelectEntity toggles: without it,
    // arriving at the chosen row would clear its mark and report it.
    if (choosable(next) && !next->isRadioButtonSelected) next->didSelectEntity();
    return true;
  }

 private:
  RadioButtonTCell* cell_;
};

}  // namespace

void RadioButtonTCell::buildLayout() {
  contentView = new QWidget(this);
  buildRadioRow(this, contentView, radioButton, optionLabel, cellSeperator);
  // Key and focus events go to the content view, so the filter is installed there and not on the
  // cell. It must be created after the view, and once per cell, or one arrow press would be
  // handled twice.
  contentView->installEventFilter(new RoleRowArrows(this));
  drawsSelection = false;
}

void RadioButtonTCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  radioButton->clearImage();
  optionLabel->clear();
  cellSeperator->hide();
  removeAllGestureRecognizers(contentView);
}

// The model is stored before the mark is shown, since the arrow handling reads allowsSelection
// from it. No delegate call happens during a fill.
void RadioButtonTCell::configure(const SelectableEntityViewModel& model, std::weak_ptr<EntitySelectionDelegate> d) {
  removeAllGestureRecognizers(contentView);
  if (model.allowsSelection) addTapGesture(contentView, this, "didSelectEntity");
  optionLabel->setText(qs(model.displayName));
  viewModel = model;
  showSelected(model.isSelected);
  cellSeperator->setVisible(model.shouldShowCellSeparator);
  delegate = std::move(d);
}

// Used by both the fill and the tap, so the drawn mark, the spoken state and the Tab stop change
// together. The delayed call has the cell as context and is dropped if the cell is destroyed
// first.
void RadioButtonTCell::showSelected(bool selected) {
  isRadioButtonSelected = selected;
  radioButton->setImageName(selected ? kRadioOn : kRadioOff);
  setTick(selected);
  // The keyboard is on the row's clickable part: that is what a screen reader hears checked.
  setTapTargetChoice(contentView, selected);
  // Once the list has placed the row (a row configured is placed after).
  QTimer::singleShot(0, this, [this] { placeGroupsTabStop(this); });
}

// Unlike the collection twin, a tap on a selected row clears its mark, and the report is made
// either way. The delegate gets the stored model, whose isSelected is still the configured value,
// so the new state has to be read from the cell passed along.
void RadioButtonTCell::didSelectEntity() {
  if (!viewModel) return;
  showSelected(!isRadioButtonSelected);
  if (auto d = delegate.lock()) d->didSelectEntity(*viewModel, EntityType::role, this);
}

// The tick is a local because its image is set once and does not change; the layout's parent owns
// it. The row has no tap, model or delegate, so its owner sets optionTitle directly.
void IncludedOptionCCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  auto* tick = new ImageView(this, scaledPoints(18));
  tick->setImageName("icon_selected_square");
  optionTitle = new TavrineLabel(this);
  row->addWidget(tick);
  row->addWidget(optionTitle, 1);
  drawsSelection = false;
}

// Empties the title, so a text set before this call is lost; set it afterwards.
void IncludedOptionCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  optionTitle->clear();
}

}  // namespace tavrine
