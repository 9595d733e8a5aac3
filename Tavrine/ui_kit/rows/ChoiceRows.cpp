/*
 * Builds and drives the rows in which a user picks among a few options: pairs of radio marks,
 * segmented controls and an all-or-none button, plus a plain reminder row. Labels and the initial
 * selection are set from outside without telling the delegate; a tap or a segment change runs a
 * did... handler, which reports to a weakly held delegate if that is still alive. The radio
 * widgets share helpers that build an option and paint both marks from one selected index, where
 * -1 means no choice. In the cells, buildLayout creates the child widgets, so it has to run before
 * awakeFromNib and configure, which use them unchecked.
 */
#include "Tavrine/ui_kit/rows/ChoiceRows.h"

#include <QBoxLayout>
#include <QLocale>
#include <QResizeEvent>
#include <QToolButton>
#include <cmath>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {


QString localizedQ(const char* key) { return qs(platform::strings::localized(key)); }

// Makes one tappable area with a radio mark and its label. The area is a child of parent and the
// returned pointers don't own anything. Both options of a row are added with stretch 1, so they
// share the free width evenly.
RadioOptionParts makeRadioOption(QWidget* parent, QBoxLayout* into) {
  RadioOptionParts parts;
  parts.area = new TavrineView(parent);
  auto* row = new QHBoxLayout(parts.area);
  row->setContentsMargins(scaledPoints(4), scaledPoints(4), scaledPoints(8), scaledPoints(4));
  parts.radio = new ImageView(parts.area, scaledPoints(22));
  parts.label = new TavrineLabel(parts.area);
  row->addWidget(parts.radio);
  row->addWidget(parts.label, 1);
  into->addWidget(parts.area, 1);
  return parts;
}

// The marks, and the options' checked states a screen reader hears.
void showRadios(QWidget* firstOption, ImageView* first, QWidget* secondOption, ImageView* second, int selected) {
  // The two marks are compared with the index separately, so -1, or any other value outside 0 and
  // 1, turns both off.
  first->setImageName(selected == 0 ? kRadioOn : kRadioOff);
  second->setImageName(selected == 1 ? kRadioOn : kRadioOff);
  setTapTargetChoice(firstOption, selected == 0);
  setTapTargetChoice(secondOption, selected == 1);
}

// Whitespace counts as blank: a title of two spaces hides the title row just as an empty one does.
bool isBlank(const std::string& s) { return QString::fromStdString(s).trimmed().isEmpty(); }

// Fill ends in an empty flag set, which a Qt box layout takes as leave to stretch the widget over
// its whole cell. Any other result keeps the widget at its preferred size along the aligned axis.
Qt::Alignment qtAlignment(ViewAlignment a) {
  switch (stackAlignment(a)) {
    case StackAlignment::leading: return Qt::AlignLeading;
    case StackAlignment::trailing: return Qt::AlignTrailing;
    case StackAlignment::center: return Qt::AlignHCenter;
    case StackAlignment::top: return Qt::AlignTop;
    case StackAlignment::bottom: return Qt::AlignBottom;
    case StackAlignment::fill: break;
  }
  return {};
}

// Works from the button's width at the moment of the call, so the button needs its size first: a
// width of 30 gives an icon of 30 - 8 = 22 on each side. A later resize doesn't change the icon.
void setInfoImageInsets(TavrineButton* info) {
  const int side = info->width() - 2 * 4;  // 4 points of image inset on every side
  info->setIconSize(QSize(side, side));
}

}  // namespace

// Everything after the first character is lowered as well, so "ALL ITEMS" becomes "All items" and
// "API key" becomes "Api key". Case rules come from the default locale.
QString capitalized(const QString& text) {
  if (text.isEmpty()) return text;
  const QLocale locale;
  return locale.toUpper(text.left(1)) + locale.toLower(text.mid(1));
}

// ---- the list header's two filtering methods

TwoChoiceRadioButton::TwoChoiceRadioButton(QWidget* parent) : QWidget(parent) {
  // The visible parts sit in contentView, which a layout without margins pins to the edges of this
  // widget.
  contentView = new QWidget(this);
  auto* pin = new QVBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  pin->addWidget(contentView);
  auto* column = new QVBoxLayout(contentView);
  column->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  auto* row = new QHBoxLayout;
  column->addLayout(row);
  RadioOptionParts a = makeRadioOption(contentView, row), b = makeRadioOption(contentView, row);
  option1 = a.area, option1Label = a.label, option1RadioButton = a.radio;
  option2 = b.area, option2Label = b.label, option2RadioButton = b.radio;
  clearButton = new TavrineButton2(contentView);
  row->addWidget(clearButton);
  multiSelectionReminder = new TavrineLabel(contentView);
  multiSelectionReminder->setWordWrap(true);
  column->addWidget(multiSelectionReminder);
  connect(clearButton, &QPushButton::clicked, this, [this] { didClearSelections(); });
  // As woken from its nib.
  addTapGesture(option1, this, "didSelectOption1");
  // Handlers are passed by name as text, so renaming one means changing its string too; the
  // compiler won't point it out.
  addTapGesture(option2, this, "didSelectOption2");
  multiSelectionReminder->setText(localizedQ("macos_multi_select_reminder"));
  multiSelectionReminder->show();
  clearButton->setText(localizedQ("common_clear"));
  // Comes last because it paints the marks, and both options must exist by then.
  clearSelection();
}

// Replaces the pair of methods and their titles but leaves selectedIndex and the marks alone. Call
// showFilteringMethod after this, not before, so that the current method is matched against the
// new pair.
void TwoChoiceRadioButton::setFilteringMethods(FilteringMethod first, const std::string& firstTitle,
                                               FilteringMethod second, const std::string& secondTitle) {
  option1FilteringMethod = first;
  option2FilteringMethod = second;
  option1Label->setText(qs(firstTitle));
  option2Label->setText(qs(secondTitle));
}

// Silent, like the two select methods below: only the did... handlers tell the delegate, so code
// can set the state without causing a report.
void TwoChoiceRadioButton::clearSelection() {
  selectedIndex = -1;
  showRadios(option1, option1RadioButton, option2, option2RadioButton, selectedIndex);
}

void TwoChoiceRadioButton::selectFirstOption() {
  selectedIndex = 0;
  showRadios(option1, option1RadioButton, option2, option2RadioButton, selectedIndex);
}

void TwoChoiceRadioButton::selectSecondOption() {
  selectedIndex = 1;
  showRadios(option1, option1RadioButton, option2, option2RadioButton, selectedIndex);
}

// Matches a method to an option. The first option wins if both hold the same method, and a method
// that belongs to neither clears the marks.
void TwoChoiceRadioButton::showFilteringMethod(FilteringMethod method) {
  if (method == option1FilteringMethod) selectFirstOption();
  else if (method == option2FilteringMethod) selectSecondOption();
  else clearSelection();
}

// The mark moves before the report, so a delegate that looks at this widget sees the new state.
// The mark also moves if the delegate is gone, and a tap on the option already chosen is reported
// again.
void TwoChoiceRadioButton::didSelectOption1() {
  selectFirstOption();
  if (auto d = delegate.lock()) d->didSelectFilteringMethod(option1FilteringMethod);
}

void TwoChoiceRadioButton::didSelectOption2() {
  selectSecondOption();
  if (auto d = delegate.lock()) d->didSelectFilteringMethod(option2FilteringMethod);
}

// Clearing has its own delegate call, because there is no method to pass along with it.
void TwoChoiceRadioButton::didClearSelections() {
  clearSelection();
  if (auto d = delegate.lock()) d->didClearFilteringMethod();
}

// ---- two options of a view model

TwoChoiceRadioButton2::TwoChoiceRadioButton2(QWidget* parent) : QWidget(parent) {
  // The options have no text until setViewModel is called, and taps before that are ignored by the
  // handlers.
  contentView = new QWidget(this);
  auto* pin = new QVBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  pin->addWidget(contentView);
  auto* row = new QHBoxLayout(contentView);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  RadioOptionParts a = makeRadioOption(contentView, row), b = makeRadioOption(contentView, row);
  option1 = a.area, option1Label = a.label, option1RadioButton = a.radio;
  option2 = b.area, option2Label = b.label, option2RadioButton = b.radio;
  // The first option gets its recogniser here too, so both options can be picked.
  addTapGesture(option1, this, "didSelectOption1");
  addTapGesture(option2, this, "didSelectOption2");
}

// Keeps the whole model, because a later tap reports the identifier stored in it. The selected
// index is taken as it comes: 0 or 1 marks an option, anything else leaves both off. The delegate
// isn't told.
void TwoChoiceRadioButton2::setViewModel(const TwoChoiceViewModel& model) {
  viewModel = model;
  option1Label->setText(qs(model.choice0Text));
  option2Label->setText(qs(model.choice1Text));
  selectedIndex = model.selectedChoiceIndex;
  showRadios(option1, option1RadioButton, option2, option2RadioButton, selectedIndex);
}

void TwoChoiceRadioButton2::selectFirstOption() {
  selectedIndex = 0;
  showRadios(option1, option1RadioButton, option2, option2RadioButton, selectedIndex);
}

void TwoChoiceRadioButton2::selectSecondOption() {
  selectedIndex = 1;
  showRadios(option1, option1RadioButton, option2, option2RadioButton, selectedIndex);
}

void TwoChoiceRadioButton2::didSelectOption1() {
  // Without a model there is no identifier to report, so the tap leaves the marks unchanged too.
  if (!viewModel) return;
  selectFirstOption();
  // selectedIndex was set to 0 on the line above, so index and identifier name the same option.
  if (auto d = delegate.lock()) d->didSelectChoice(selectedIndex, viewModel->choice0Identifier);
}

void TwoChoiceRadioButton2::didSelectOption2() {
  if (!viewModel) return;
  selectSecondOption();
  if (auto d = delegate.lock()) d->didSelectChoice(selectedIndex, viewModel->choice1Identifier);
}

// ---- the radio row of forms

void TwoChoiceRadioButtonCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  auto* row = new QHBoxLayout;
  column->addLayout(row);
  RadioOptionParts a = makeRadioOption(this, row), b = makeRadioOption(this, row);
  option0 = a.area, option0Label = a.label, option0RadioButton = a.radio;
  option1 = b.area, option1Label = b.label, option1RadioButton = b.radio;
  // The reminder gets a layout of its own so that its left margin can change without moving the
  // options above it.
  reminderRow_ = new QHBoxLayout;
  multiSelectionReminder = new TavrineLabel(this);
  multiSelectionReminder->setWordWrap(true);
  reminderRow_->addWidget(multiSelectionReminder);
  column->addLayout(reminderRow_);
  drawsSelection = false;
}

// Reads the margin back from the layout, so it gives 15 after awakeFromNib and 0 once a model
// without the reminder has been configured.
int TwoChoiceRadioButtonCell::reminderLeadingSpace() const { return reminderRow_->contentsMargins().left(); }

void TwoChoiceRadioButtonCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  addTapGesture(option0, this, "didSelectOption0");
  addTapGesture(option1, this, "didSelectOption1");
  multiSelectionReminder->setText(localizedQ("macos_multi_select_reminder"));
  reminderRow_->setContentsMargins(15, 0, 0, 0);
  option0Label->clear();
  option1Label->clear();
}

// Both branches set the reminder's text and margin, and the selection is set or cleared in every
// case, so nothing of an earlier model shows through. The identifiers are copied out because the
// cell doesn't keep the model itself.
void TwoChoiceRadioButtonCell::configure(const TwoChoiceViewModel& model, std::weak_ptr<MultiChoiceDelegate> d) {
  option0Label->setText(qs(model.choice0Text));
  option1Label->setText(qs(model.choice1Text));
  choice0Identifier = model.choice0Identifier;
  choice1Identifier = model.choice1Identifier;
  if (model.macOsMultiSelectReminderApplicable) {
    multiSelectionReminder->setText(localizedQ("macos_multi_select_reminder"));
    reminderRow_->setContentsMargins(15, 0, 0, 0);
  } else {
    multiSelectionReminder->clear();
    reminderRow_->setContentsMargins(0, 0, 0, 0);
  }
  // Visibility follows the text and not the model's flag, so a reminder whose localized text is
  // empty is hidden as well.
  multiSelectionReminder->setVisible(!multiSelectionReminder->text().isEmpty());
  if (model.selectedChoiceIndex == 0) selectFirstChoice();
  else if (model.selectedChoiceIndex == 1) selectSecondChoice();
  else clearSelection();
  delegate = std::move(d);
}

void TwoChoiceRadioButtonCell::selectFirstChoice() {
  selectedIndex = 0;
  showRadios(option0, option0RadioButton, option1, option1RadioButton, selectedIndex);
}

void TwoChoiceRadioButtonCell::selectSecondChoice() {
  selectedIndex = 1;
  showRadios(option0, option0RadioButton, option1, option1RadioButton, selectedIndex);
}

void TwoChoiceRadioButtonCell::clearSelection() {
  selectedIndex = -1;
  showRadios(option0, option0RadioButton, option1, option1RadioButton, selectedIndex);
}

// The identifiers are type-erased, and as gives null when one holds something other than a
// FilteringMethod. If either is absent or of another type, the marks stay as they are; only a real
// mismatch, with two methods that both differ from the argument, clears them.
void TwoChoiceRadioButtonCell::selectChoice(FilteringMethod method) {
  if (!choice0Identifier || !choice1Identifier) return;
  const auto* first = choice0Identifier->as<FilteringMethod>();
  const auto* second = choice1Identifier->as<FilteringMethod>();
  if (!first || !second) return;
  if (method == *first) selectFirstChoice();
  else if (method == *second) selectSecondChoice();
  else clearSelection();
}

// The mark moves on any tap, while the report needs both an identifier and a live delegate. The
// index sent is a literal 0, matching choice0Identifier.
void TwoChoiceRadioButtonCell::didSelectOption0() {
  selectFirstChoice();
  auto d = delegate.lock();
  if (choice0Identifier && d) d->didSelectChoice(0, *choice0Identifier);
}

void TwoChoiceRadioButtonCell::didSelectOption1() {
  selectSecondChoice();
  auto d = delegate.lock();
  if (choice1Identifier && d) d->didSelectChoice(1, *choice1Identifier);
}

// ---- segmented choice rows

void SegmentedControlCCell::buildLayout() {
  mainContainer = new QVBoxLayout(this);
  mainContainer->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  // Title and info button share this container, so hiding it for a blank title removes both and
  // their space in one step.
  segmentedControlContainer = new QWidget(this);
  auto* titleRow = new QHBoxLayout(segmentedControlContainer);
  titleRow->setContentsMargins(0, 0, 0, 0);
  segmentedControlTitle = new TavrineLabel(segmentedControlContainer);
  infoButton = makeInfoButton(segmentedControlContainer);
  titleRow->addWidget(segmentedControlTitle);
  titleRow->addWidget(infoButton);
  titleRow->addStretch(1);
  segmentedControl = new SegmentedControl(this);
  mainContainer->addWidget(segmentedControlContainer);
  mainContainer->addWidget(segmentedControl);
  connect(segmentedControl, &SegmentedControl::valueChanged, this, [this] { didChangeSegment(); });
  connect(infoButton, &QPushButton::clicked, this, [this] { didTapOnInfoButton(); });
  drawsSelection = false;
}

void SegmentedControlCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // Two untitled segments are put in here because the two-choice configure only sets titles at 0
  // and 1 and doesn't insert any.
  segmentedControl->insertSegment({}, 0);
  segmentedControl->insertSegment({}, 1);
  setInfoImageInsets(infoButton);
}

int SegmentedControlCCell::segmentedControlMinWidth() const { return minWidth_; }

void SegmentedControlCCell::setAlignment(ViewAlignment alignment) {
  mainContainer->setAlignment(segmentedControl, qtAlignment(alignment));
  mainContainer->setAlignment(segmentedControlContainer, qtAlignment(alignment));
}

// Scales the width of one segment and multiplies by the count, so three segments in a regular
// width need 3 * scaledPoints(120). It has to run after segments are added or removed, since it
// reads their number from the control.
void SegmentedControlCCell::updateMinimumWidth() {
  const int perSegment = scaledPoints(horizontallyRegular ? 120 : 90);
  minWidth_ = perSegment * segmentedControl->numberOfSegments();
  segmentedControl->setMinimumWidth(minWidth_);
}

void SegmentedControlCCell::configure(const TwoChoiceViewModel& model, ViewAlignment alignment,
                                      std::weak_ptr<MultiChoiceDelegate> d) {
  if (isBlank(model.title)) {
    segmentedControlContainer->hide();
  } else {
    segmentedControlTitle->setText(qs(model.title));
    nameInfoButton(infoButton, model.title);
    segmentedControlContainer->show();
  }
  segmentedControl->setTitle(qs(model.choice0Text), 0);
  segmentedControl->setTitle(qs(model.choice1Text), 1);
  setAlignment(alignment);
  // Only 1 selects the second segment; any other index, -1 included, falls back to the first, so
  // one of the two is selected after this call.
  segmentedControl->setSelectedSegmentIndex(model.selectedChoiceIndex == 1 ? 1 : 0);
  updateMinimumWidth();
  viewModel1 = model;
  delegate = std::move(d);
}

void SegmentedControlCCell::configure(const ThreeChoiceViewModel& model, ViewAlignment alignment,
                                      std::weak_ptr<MultiChoiceDelegate> d) {
  if (isBlank(model.title)) {
    segmentedControlContainer->hide();
  } else {
    segmentedControlTitle->setText(qs(model.title));
    nameInfoButton(infoButton, model.title);
    segmentedControlContainer->show();
    // Matters only while the title is shown: with a blank title the container is hidden and the
    // button with it, whatever infoButtonText holds.
    infoButton->setVisible(model.infoButtonText.has_value());
  }
  const std::string* texts[] = {&model.choice0Text, &model.choice1Text, &model.choice2Text};
  for (int i = 0; i < 3; ++i) {
    // Segments that exist are retitled and missing ones inserted. With the two from awakeFromNib,
    // 0 and 1 get titles and 2 is added; a second call with a three-choice model finds all three
    // and only retitles them.
    if (i < segmentedControl->numberOfSegments()) segmentedControl->setTitle(qs(*texts[i]), i);
    else segmentedControl->insertSegment(qs(*texts[i]), i);
  }
  setAlignment(alignment);
  const int sel = model.selectedChoiceIndex;
  segmentedControl->setSelectedSegmentIndex(sel == 2 ? 2 : sel == 1 ? 1 : 0);
  updateMinimumWidth();
  viewModel2 = model;
  delegate = std::move(d);
}

void SegmentedControlCCell::configure(const SegmentedChoiceViewModel& model, ViewAlignment alignment,
                                      std::weak_ptr<MultiChoiceDelegate> d) {
  setAlignment(alignment);
  // The number of segments comes from the model here, so the old ones are dropped and the new ones
  // inserted from index 0 up. An image takes precedence over a title for the same segment.
  segmentedControl->removeAllSegments();
  for (int i = 0; i < static_cast<int>(model.buttonGroup.size()); ++i) {
    const SegmentedControlConfig& c = model.buttonGroup[i];
    if (c.image) segmentedControl->insertImageSegment(*c.image, i);
    else segmentedControl->insertSegment(qs(c.title()), i);
  }
  updateMinimumWidth();
  if (model.title) {
    segmentedControlTitle->setText(qs(*model.title));
    nameInfoButton(infoButton, *model.title);
    segmentedControlTitle->show();
    infoButton->setVisible(model.infoButtonDescription.has_value());
    segmentedControlContainer->show();
  } else {
    segmentedControlContainer->hide();
  }
  // Follows the loop because the segment has to exist before it can be selected.
  segmentedControl->setSelectedSegmentIndex(model.selectedChoiceIndex);
  segmentedControl->setEnabled(model.userInteractionStatus == UserInteractionStatus::interactionEnabled);
  viewModel3 = model;
  delegate = std::move(d);
}

// Turns the selected segment into the identifier of the stored model and calls whichever delegate
// method was passed in. Taking a member pointer lets segment changes and info taps share one
// mapping; info only alters what the segmented model sends.
void SegmentedControlCCell::reportForStoredModels(
    void (MultiChoiceDelegate::*report)(int, const platform::ui::AnyHashable&), bool info) {
  const int i = segmentedControl->selectedSegmentIndex();
  auto d = delegate.lock();
  // The locked pointer is held until the function returns, so the delegate can't be destroyed
  // between the calls below.
  if (!d) return;
  auto send = [&](int index, const platform::ui::AnyHashable& id) { ((*d).*report)(index, id); };
  if (viewModel1 && (i == 0 || i == 1)) send(i, i == 1 ? viewModel1->choice1Identifier : viewModel1->choice0Identifier);
  if (viewModel2 && i >= 0 && i <= 2) {
    // The order of this array is the mapping from segment to identifier, and the test on i keeps
    // the index within its three entries.
    const platform::ui::AnyHashable* ids[] = {&viewModel2->choice0Identifier, &viewModel2->choice1Identifier,
                                              &viewModel2->choice2Identifier};
    send(i, *ids[i]);
  }
  if (!viewModel3) return;
  // A segment reports its whole configuration; its info button, the model's selection.
  if (info && i >= 0 && i <= 2) send(i, viewModel3->selectedChoiceIndex);
  // The payload's type depends on the event: a SegmentedControlConfig for a segment change, an int
  // for an info tap. A receiver has to unwrap it accordingly. An index of -1 fails both tests and
  // sends nothing.
  if (!info && i >= 0 && i < static_cast<int>(viewModel3->buttonGroup.size())) send(i, viewModel3->buttonGroup[i]);
}

void SegmentedControlCCell::didChangeSegment() { reportForStoredModels(&MultiChoiceDelegate::didSelectChoice, false); }

void SegmentedControlCCell::didTapOnInfoButton() { reportForStoredModels(&MultiChoiceDelegate::didTapOnInfo, true); }

void SegmentedControlCCell2::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  auto* header = new QHBoxLayout;
  titleLabel = new TavrineLabel(this);
  infoButton = makeInfoButton(this);
  header->addWidget(titleLabel);
  header->addWidget(infoButton);
  header->addStretch(1);
  segmentedControl = new SegmentedControl(this);
  footerLabel = new TavrineLabel(this);
  footerLabel->setWordWrap(true);
  column->addLayout(header);
  column->addWidget(segmentedControl);
  column->addWidget(footerLabel);
  connect(segmentedControl, &SegmentedControl::valueChanged, this, [this] { didChangeSegment(); });
  connect(infoButton, &QPushButton::clicked, this, [this] { didTapOnInfoButton(); });
  drawsSelection = false;
}

void SegmentedControlCCell2::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  segmentedControl->removeSegment(1);
  segmentedControl->removeSegment(0);
}

// Rebuilds the segments from the model, then selects one and shows its footer. Title and info
// button are shown independently here: a model with a description but no title still gets its
// button. A title that is present but empty counts as present.
void SegmentedControlCCell2::configure(const SegmentedChoiceViewModel& model, std::weak_ptr<ButtonGroupDelegate> d) {
  titleLabel->setText(qs(model.title.value_or("")));
  nameInfoButton(infoButton, model.title.value_or(""));
  titleLabel->setVisible(model.title.has_value());
  infoButton->setVisible(model.infoButtonDescription.has_value());
  segmentedControl->removeAllSegments();
  for (int i = 0; i < static_cast<int>(model.buttonGroup.size()); ++i) {
    const SegmentedControlConfig& c = model.buttonGroup[i];
    if (c.image) segmentedControl->insertImageSegment(*c.image, i);
    else segmentedControl->insertSegment(qs(c.title()), i);
  }
  segmentedControl->setSelectedSegmentIndex(model.selectedChoiceIndex);
  segmentedControl->setEnabled(model.userInteractionStatus == UserInteractionStatus::interactionEnabled);
  const int i = model.selectedChoiceIndex;
  // The range test covers an index of -1 and an empty group, both of which give an empty footer.
  // With three buttons, 0 to 2 show their own description and 3 shows none.
  footerLabel->setText(i >= 0 && i < static_cast<int>(model.buttonGroup.size())
                           ? qs(model.buttonGroup[i].footerDescription.value_or(""))
                           : QString());
  viewModel = model;
  delegate = std::move(d);
}

// Passes on the selected segment's configuration and brings the footer in line with it. The footer
// changes even if no delegate is left, and an index outside the stored group does neither.
void SegmentedControlCCell2::didChangeSegment() {
  const int i = segmentedControl->selectedSegmentIndex();
  if (!viewModel || i < 0 || i >= static_cast<int>(viewModel->buttonGroup.size())) return;
  const SegmentedControlConfig& c = viewModel->buttonGroup[i];
  if (auto d = delegate.lock()) d->didSelectSegment(i, c);
  footerLabel->setText(qs(c.footerDescription.value_or("")));
}

// Reports the description text itself, so the receiver needs no index or model to show it.
void SegmentedControlCCell2::didTapOnInfoButton() {
  if (!viewModel || !viewModel->infoButtonDescription) return;
  if (auto d = delegate.lock()) d->didTapOnInfoDescription(*viewModel->infoButtonDescription);
}

// The height is scaled once, on the first call, and kept for the life of the process; a later
// change of scale has no effect on it.
int SegmentedControlTCell::rowHeight() {
  static const int height = scaledPoints(45);
  return height;
}

void SegmentedControlTCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  segmentedControl = new SegmentedControl(this);
  // Placeholders, inserted here because configure retitles segments 0 and 1 without adding them.
  segmentedControl->insertSegment({}, 0);
  segmentedControl->insertSegment({}, 1);
  row->addWidget(segmentedControl);
  connect(segmentedControl, &SegmentedControl::valueChanged, this, [this] { didChangeSegment(); });
  drawsSelection = false;
}

void SegmentedControlTCell::configure(const TwoChoiceViewModel& model, std::weak_ptr<MultiChoiceDelegate> d) {
  segmentedControl->setTitle(qs(model.choice0Text), 0);
  segmentedControl->setTitle(qs(model.choice1Text), 1);
  segmentedControl->setSelectedSegmentIndex(model.selectedChoiceIndex == 1 ? 1 : 0);
  segmentedControl->setEnabled(model.userInteractionStatus == UserInteractionStatus::interactionEnabled);
  viewModel = model;
  delegate = std::move(d);
}

void SegmentedControlTCell::didChangeSegment() {
  if (!viewModel) return;
  const int i = segmentedControl->selectedSegmentIndex();
  auto d = delegate.lock();
  if (!d) return;
  // The two tests leave out any other index, so a control with no segment selected reports
  // nothing.
  if (i == 1) d->didSelectChoice(1, viewModel->choice1Identifier);
  else if (i == 0) d->didSelectChoice(0, viewModel->choice0Identifier);
}

// ---- all or none

AllOrNoneCompoundButton2::AllOrNoneCompoundButton2(QWidget* parent) : QWidget(parent) {
  contentView = new QWidget(this);
  auto* pin = new QVBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  pin->addWidget(contentView);
  auto* column = new QVBoxLayout(contentView);
  column->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  buttonStack = new QWidget(contentView);
  auto* stack = new QHBoxLayout(buttonStack);
  stack->setContentsMargins(0, 0, 0, 0);
  segmentedControl = new SegmentedControl(buttonStack);
  segmentedControl->insertSegment({}, 0);
  segmentedControl->insertSegment({}, 1);
  singleButton = new TavrineButton2(buttonStack);
  stack->addWidget(segmentedControl);
  stack->addWidget(singleButton);
  stack->addStretch(1);
  buttonStackInstructions = new TavrineLabel(contentView);
  buttonStackInstructions->setWordWrap(true);
  column->addWidget(buttonStack);
  column->addWidget(buttonStackInstructions);
  connect(segmentedControl, &SegmentedControl::valueChanged, this, [this] { segmentButtonValueChanged(); });
  connect(singleButton, &QPushButton::clicked, this, [this] { singleButtonClicked(); });
  // Fixed in height, so a parent layout keeps to the hinted height instead of stretching the
  // widget.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Needs the two segments inserted above, as it only sets their titles and widths.
  setUpDefaultChoices();
}

// The state before any configure call: All and None segments with the multi-select reminder below,
// and the single button hidden.
void AllOrNoneCompoundButton2::setUpDefaultChoices() {
  segmentedControl->setTitle(capitalized(localizedQ("common_all")), 0);
  segmentedControl->setTitle(capitalized(localizedQ("common_none")), 1);
  segmentedControl->setWidth(scaledPoints(120), 0);
  segmentedControl->setWidth(scaledPoints(120), 1);
  segmentedControl->show();
  singleButton->hide();
  buttonStackInstructions->setText(localizedQ("macos_multi_select_reminder"));
  buttonStackInstructions->show();
}

// The second title decides the form: with it the two segments are shown, without it a single
// button carrying the first title. The other control is hidden in each case, so repeated calls can
// switch back and forth. Absent instructions hide the label but leave its old text in place.
void AllOrNoneCompoundButton2::configure(const std::string& title, const std::optional<std::string>& secondTitle,
                                         const std::optional<std::string>& instructions) {
  if (secondTitle) {
    segmentedControl->setTitle(qs(title), 0);
    segmentedControl->setTitle(qs(*secondTitle), 1);
    segmentedControl->show();
    singleButton->hide();
  } else {
    singleButton->setText(qs(title));
    segmentedControl->hide();
    singleButton->show();
  }
  if (instructions) {
    buttonStackInstructions->setText(qs(*instructions));
    buttonStackInstructions->show();
  } else {
    buttonStackInstructions->hide();
  }
}

void AllOrNoneCompoundButton2::segmentButtonValueChanged() {
  // Only index 0 means all; every other index is reported as none.
  const AllOrNoneAction action = segmentedControl->selectedSegmentIndex() == 0 ? AllOrNoneAction::all
                                                                                : AllOrNoneAction::none;
  if (auto d = delegate.lock()) d->didSelectAllOrNoneAction(action);
}

void AllOrNoneCompoundButton2::singleButtonClicked() {
  // The single button reports clear whatever title configure gave it.
  if (auto d = delegate.lock()) d->didSelectAllOrNoneAction(AllOrNoneAction::clear);
}

QSize AllOrNoneCompoundButton2::intrinsicContentSize() const {
  return {scaledPoints(preferredMaxLayoutWidth), scaledPoints(60)};
}

void AllOrNoneCompoundButton2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Stored before updateGeometry, so that intrinsicContentSize already works from the new width
  // when the layout asks again.
  preferredMaxLayoutWidth = event->size().width();
  updateGeometry();
}

void MultiSelectReminderCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  reminderLabel = new TavrineLabel(this);
  reminderLabel->setWordWrap(true);
  row->addWidget(reminderLabel);
  drawsSelection = false;
}

void MultiSelectReminderCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // The text is looked up once, at wake-up, and the row takes no model or delegate.
  reminderLabel->setText(localizedQ("macos_multi_select_reminder"));
}

}  // namespace tavrine
