/*
 * Builds and fills one row of the key list. buildLayout makes the widgets once; configure then
 * copies a payload into them and keeps the key, so that a later click or menu choice can hand it
 * to onSelect or onDelete. A recycled row goes through resetContent, which drops the key and both
 * callbacks, so the owner must set them again before the row can report anything. The tag chips
 * are thrown away and rebuilt with each configure.
 */
#include "Tavrine/modules/keylist/screens/KeyCell.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "Tavrine/modules/keylist/screens/StyledAttributedText.h"
#include "Tavrine/translations/settings/screens/StatusTagCells.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

QString localizedText(const char* key) { return QString::fromStdString(platform::strings::localized(key)); }

template <typename T>
std::vector<T> sortedByName(std::vector<T> list) {
  // Ignoring case puts "apple" before "Banana", and the stable sort keeps names that differ only
  // in case in the order they came. The list is taken by value, so the caller's order is
  // untouched.
  std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) {
    return QString::fromStdString(a.name).compare(QString::fromStdString(b.name), Qt::CaseInsensitive) < 0;
  });
  return list;
}

// The caller owns the chip until it calls release(); from then on the parent widget does. A chip
// made without a parent must stay in its unique_ptr to be freed.
std::unique_ptr<MiniTagCell> makeTagChip(const TagViewModel& tag, const UiState& state, QWidget* parent) {
  auto chip = std::make_unique<MiniTagCell>(parent);
  chip->configure(tag, state);
  return chip;
}

}  // namespace

int KeyCell::rowHeight() {
  // Measures a throwaway cell with its real fonts and margins. The tag line is hidden when built,
  // and layouts leave hidden widgets out, so it adds nothing to the height.
  std::unique_ptr<KeyCell> sample(loadCellFromNib<KeyCell>());
  sample->translationKey->setText(QStringLiteral("Ag"));
  sample->translationValue->setText(QStringLiteral("Ag"));
  return sample->sizeHint().height();
}

KeyCell::KeyCell(QWidget* parent) : BaseCollectionViewCell(parent) {}

void KeyCell::buildLayout() {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(scaledPoints(15), scaledPoints(10), scaledPoints(15), scaledPoints(10));
  clickableAreaContainer = new QWidget(this);
  auto* column = new QVBoxLayout(clickableAreaContainer);
  column->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  notification0 = new QLabel(clickableAreaContainer);
  notification0->setFixedSize(10, 10);
  translationKey = new ElidingRichLabel(clickableAreaContainer);
  translationKey->setTextFormat(Qt::RichText);
  QFont bold = translationKey->font();
  bold.setBold(true);
  translationKey->setFont(bold);
  top->addWidget(notification0);
  top->addWidget(translationKey, 1);
  for (auto& icon : platformIcons) {
    icon = new QLabel(clickableAreaContainer);
    icon->setFixedSize(18, 18);
    icon->setScaledContents(true);
    top->addWidget(icon);
  }
  platformMore = new QLabel(clickableAreaContainer);
  top->addWidget(platformMore);
  column->addLayout(top);
  translationValue = new ElidingRichLabel(clickableAreaContainer);
  translationValue->setTextFormat(Qt::RichText);
  // A row is as tall as what it shows: the phrase takes up to two lines (a longer one ends in an
  // ellipsis), and the tag line is there only when the key has tags.
  translationValue->setMaximumLines(kPhraseLines);
  column->addWidget(translationValue);
  tagsContainer = new QWidget(clickableAreaContainer);
  tagsLayout = new QHBoxLayout(tagsContainer);
  tagsLayout->setContentsMargins(0, 0, 0, 0);
  tagsLayout->setSpacing(6);
  // The stretch keeps the chips together at the leading edge and must stay the last item:
  // applyTags removes everything before it and inserts new chips in front of it.
  tagsLayout->addStretch(1);
  // Measured and looked up once: every row is made alike, and a first screen makes a dozen.
  static const int chipHeight = [] {
    TagViewModel sample;
    sample.name = "Ag";
    UiState withColor{};
    withColor.displayTagColor = true;
    UiState without{};
    without.displayTagColor = false;
    // The taller of the two kinds of chip counts, so the tag line has one height with or without
    // tag colors.
    return std::max(makeTagChip(sample, withColor, nullptr)->sizeHint().height(),
                    makeTagChip(sample, without, nullptr)->sizeHint().height());
  }();
  tagsContainer->setFixedHeight(chipHeight);
  tagsContainer->hide();
  column->addWidget(tagsContainer);
  column->addStretch(1);
  outer->addWidget(clickableAreaContainer, 1);
  // An icon, not a text button: in the narrow navigation panel a "Delete" text took the room of the key's name.
  deleteButton = new QToolButton(this);
  static const QIcon trashIcon = QIcon::fromTheme(QStringLiteral("edit-delete"), style()->standardIcon(QStyle::SP_TrashIcon));
  deleteButton->setIcon(trashIcon);
  deleteButton->setToolTip(localizedText("common_delete"));
  deleteButton->setAccessibleName(localizedText("common_delete"));
  deleteButton->setAutoRaise(true);
  deleteButton->setFocusPolicy(Qt::NoFocus);
  connect(deleteButton, &QToolButton::clicked, this, [this] { didClickOnDeleteKey(); });
  outer->addWidget(deleteButton, 0, Qt::AlignTop);
  setAutoFillBackground(true);
}

void KeyCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  resetContent();
  notificationStackTopMargin = -15;
}

void KeyCell::prepareForReuse() { resetContent(); }

void KeyCell::resetContent() {
  // The widgets are null until buildLayout makes them, all in one go, so testing one pointer tells
  // whether any exist.
  if (!translationKey) return;
  translationKey->clear();
  translationKey->setToolTip({});
  setAccessibleName({});
  deleteButton->setAccessibleName(localizedText("common_delete"));
  translationValue->clear();
  for (auto& icon : platformIcons) {
    icon->clear();
    icon->hide();
  }
  platformMore->clear();
  notification0->clear();
  notification0->hide();
  setBackground(false);
  viewModel.reset();
  onSelect = nullptr;
  onDelete = nullptr;
  deletable = false;
  sortedTags.clear();
}

void KeyCell::setBackground(bool selected) {
  QPalette p = palette();
  const QColor pale = tintForPalette(namedColor("color_pale_blue").value_or(QColor(220, 234, 255)));
  // The Window role is what setAutoFillBackground in buildLayout paints; without that call a
  // selected row would look like the others.
  p.setColor(QPalette::Window, selected ? pale : QPalette().color(QPalette::Base));
  setPalette(p);
}

void KeyCell::configure(const UpdateSingleKeyPayload2& payload) {
  if (payload.hasNotifications) {
    notificationStackTopMargin = 5;
    QPixmap dot(10, 10);
    dot.fill(Qt::transparent);
    // The label is 10 by 10 pixels, so a radius of 5 turns the red square into a dot.
    notification0->setStyleSheet("background-color:#ff3b30;border-radius:5px;");
    notification0->show();
  } else {
    notificationStackTopMargin = 0;
    notification0->setStyleSheet({});
    notification0->hide();
  }
  translationKey->setText(attributedTextHtml(payload.key.key));
  translationKey->setToolTip(QString::fromStdString(payload.key.key.string));
  // A screen reader hears the row as the key, and its trash button as deleting that key.
  setAccessibleName(QString::fromStdString(payload.key.key.string));
  deleteButton->setAccessibleName(localizedText("common_delete") + QLatin1Char(' ') +
                                  QString::fromStdString(payload.key.key.string));
  translationValue->setText(attributedTextHtml(payload.key.basePhrase));
  const auto platforms = sortedByName(payload.key.platforms());
  // The loop runs over the five icon slots, not over the platforms, so slots the former key used
  // are emptied and hidden. A platform whose image is missing or can't be loaded keeps its place
  // as an empty slot with its name as tooltip.
  for (std::size_t i = 0; i < platformIcons.size(); ++i) {
    auto& icon = platformIcons[i];
    icon->clear();
    if (i < platforms.size() && platforms[i].iconFullLocalUrl) {
      QPixmap pixmap(QString::fromStdString(*platforms[i].iconFullLocalUrl));
      if (!pixmap.isNull()) icon->setPixmap(pixmap);
    }
    icon->setVisible(i < platforms.size());
    if (i < platforms.size()) icon->setToolTip(QString::fromStdString(platforms[i].name));
  }
  // Up to five platforms leave the note empty; six put 1 into it, eight put 3.
  if (platforms.size() < 6)
    platformMore->clear();
  else
    platformMore->setText(QString::fromStdString(
        platform::strings::localizedFormat("plus_n_more", {static_cast<int>(platforms.size()) - 5})));
  sortedTags = sortedByName(payload.key.tags());
  setBackground(payload.uiState.selected);
  deletable = payload.deletable;
  deleteButton->setVisible(deletable && payload.uiState.workflow == ViewWorkflow::manageEntity &&
                           payload.uiState.userInteractionStatus == UserInteractionStatus::interactionEnabled);
  viewModel = payload.key;
  applyTags();
}

void KeyCell::applyTags() {
  // Stops at the one remaining item, the stretch: three chips make a count of 4 and three rounds.
  // takeAt gives back only the layout item, so the chip widget must be deleted too, or it would
  // live on in tagsContainer.
  while (tagsLayout->count() > 1) {
    auto* item = tagsLayout->takeAt(0);
    delete item->widget();
    delete item;
  }
  for (std::size_t i = 0; i < sortedTags.size(); ++i) {
    auto chip = makeTagChip(sortedTags[i], uiState, tagsContainer);
    // Chip i goes in at position i, ahead of the stretch. release() leaves the chip to its parent,
    // tagsContainer; without it the unique_ptr would delete the chip at the end of the round.
    tagsLayout->insertWidget(static_cast<int>(i), chip.release());
  }
  tagsContainer->setVisible(!sortedTags.empty());
  // A reused row, hidden until placed, keeps the sizes its layouts measured for the key it
  // showed before: measured again, a row that gained a tag line is not cut.
  clickableAreaContainer->layout()->invalidate();
  clickableAreaContainer->updateGeometry();
}

void KeyCell::requestSelection() {
  if (viewModel && onSelect) onSelect(*viewModel);
}

void KeyCell::requestDeletion() {
  if (viewModel && onDelete) onDelete(*viewModel);
}

// The delete button and the menu entry both end here, so a deletion takes one path, through
// onDelete, and the row itself removes nothing.
void KeyCell::didClickOnDeleteKey() { requestDeletion(); }

// Changes only the color: no callback runs, so marking a row does not set off another selection.
void KeyCell::markSelected() { setBackground(true); }

void KeyCell::deselectCell() { setBackground(false); }

std::vector<QString> KeyCell::contextMenuTitles() const {
  if (!deletable || uiState.userInteractionStatus != UserInteractionStatus::interactionEnabled) return {};
  return {localizedText("common_delete")};
}

void KeyCell::contextMenuEvent(QContextMenuEvent* event) {
  // pos() and the area's geometry are both in this cell's coordinates, so they compare directly.
  // Over the margins or the delete button no menu opens.
  if (!clickableAreaContainer || !clickableAreaContainer->geometry().contains(event->pos())) return;
  QMenu menu(this);
  for (const auto& title : contextMenuTitles()) menu.addAction(title, this, [this] { didClickOnDeleteKey(); });
  if (!menu.isEmpty()) menu.exec(event->globalPos());
  event->accept();
}

}  // namespace tavrine
