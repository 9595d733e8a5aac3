/*
 * Implements two rows of the key form: the key's name and the bar that switches between the form's
 * pages. The name row holds both an input field and a read-only label and shows one of them, as
 * the model allows. User actions go out through delegates held weakly, so once a delegate is gone
 * they do nothing; the menu's copy entry is the exception and writes to the pasteboard itself.
 * buildLayout must run before awakeFromNib, configure or prepareForReuse, as these use the widgets
 * unchecked.
 */
#include "Tavrine/modules/keylist/screens/KeyFormCells.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "platform/strings/Strings.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace {

QString formCellText(const char* key) { return QString::fromStdString(platform::strings::localized(key)); }

// A page's number is also its segment's index: buildSegments casts the page to an index and
// didChangeSegment casts it back. The pages must therefore be listed in ascending order from 0,
// without gaps, for each segment to land at its own index.
constexpr UpdateKeyPage kPages[] = {UpdateKeyPage::basics, UpdateKeyPage::tags, UpdateKeyPage::advanced,
                                    UpdateKeyPage::screenshots, UpdateKeyPage::conversation};

}  // namespace

// ---- TranslationKeyNameCell

void TranslationKeyNameCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(10), scaledPoints(15), scaledPoints(10));
  column->setSpacing(scaledPoints(6));
  keyTitle = new QLabel(this);
  QFont small = keyTitle->font();
  small.setBold(true);
  keyTitle->setFont(small);
  column->addWidget(keyTitle);
  auto* row = new QHBoxLayout;
  keyName = new QLineEdit(this);
  // Its own name, not its title label's, which is empty until the cell is configured.
  keyName->setAccessibleName(formCellText("title_key"));
  row->addWidget(keyName, 1);
  staticKeyNameLabel = new QLabel(this);
  staticKeyNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Field and label have the same stretch; configure hides one, and the other takes the room of
  // both.
  row->addWidget(staticKeyNameLabel, 1);
  copyToClipboardButton = new QToolButton(this);
  copyToClipboardButton->setObjectName("copyToClipboardButton");
  copyToClipboardButton->setIcon(platform::ui::symbolIcon("doc.on.clipboard"));
  copyToClipboardButton->setToolTip(formCellText("title_copy"));
  copyToClipboardButton->setAutoRaise(true);
  row->addWidget(copyToClipboardButton);
  additionalInfo = new QToolButton(this);
  additionalInfo->setIcon(platform::ui::symbolIcon("info.circle"));
  additionalInfo->setAccessibleName(QString::fromStdString(platform::strings::localized("more_info")));
  additionalInfo->setAutoRaise(true);
  row->addWidget(additionalInfo);
  column->addLayout(row);
  column->addStretch(1);
  // Each edit reports the field's whole text.
  connect(keyName, &QLineEdit::textEdited, this, [this] { didChangeKeyName(keyName); });
  connect(additionalInfo, &QToolButton::clicked, this, [this] { didClickAdditionalInfo(); });
  connect(copyToClipboardButton, &QToolButton::clicked, this, [this] { didClickOnCopyToClipboard(); });
}

void TranslationKeyNameCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // The menu opens on the static name only.
  staticKeyNameLabel->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(staticKeyNameLabel, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu is a child of the cell, so without the unique_ptr each right click would leave one
    // more menu alive until the cell goes.
    std::unique_ptr<QMenu> menu(makeCopyMenu(this));
    menu->exec(staticKeyNameLabel->mapToGlobal(at));
  });
  // The inset comes off both sides of the icon. Where scaledPoints leaves numbers as they are,
  // that is 24 - 2 * 4 = 16 with runningInMac set and 24 - 2 * 6 = 12 without.
  const int inset = scaledPoints(runningInMac ? 4 : 6);
  additionalInfo->setIconSize(QSize(scaledPoints(24) - 2 * inset, scaledPoints(24) - 2 * inset));
}

QMenu* TranslationKeyNameCell::makeCopyMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("copy key name");
  auto* copy = menu->addAction(formCellText("title_copy"));
  copy->setShortcut(QKeySequence::Copy);
  connect(copy, &QAction::triggered, this, [this] { didRightClickCopyFromContextMenu(); });
  return menu;
}

void TranslationKeyNameCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  keyTitle->clear();
  keyName->clear();
  staticKeyNameLabel->clear();
}

void TranslationKeyNameCell::configure(const TranslationKeyIdViewModel& model,
                                       std::weak_ptr<EntityNameDelegate> formDelegate,
                                       std::weak_ptr<CopyToClipboardDelegate> copyDelegate) {
  keyTitle->setText(QString::fromStdString(model.keyTitle));
  // Reads keyTitle back, so the title must be set first. An empty title would leave the field
  // nameless for a screen reader, hence the fallback.
  keyName->setAccessibleName(model.keyTitle.empty() ? formCellText("title_key") : keyTitle->text());
  // setText does not emit textEdited, so filling the row is not reported to the form as an edit.
  keyName->setText(QString::fromStdString(model.keyId));
  staticKeyNameLabel->setText(QString::fromStdString(model.keyId));
  const bool editable = model.doesAllowNameChange;
  keyName->setVisible(editable);
  keyName->setEnabled(editable);
  staticKeyNameLabel->setVisible(!editable);
  copyToClipboardButton->setVisible(!editable);
  additionalInfo->setVisible(!editable);
  additionalInfo->setEnabled(!editable);
  // Heard by the row it informs about, with what it tells as its description.
  additionalInfo->setAccessibleName(infoButtonName(model.keyTitle));
  // With an empty usage description the joining space is left at the end, and trimmed() takes it
  // off.
  additionalInfo->setAccessibleDescription(
      QString::fromStdString(platform::strings::localized("key_value_cannot_be_changed") + " " + model.keyUsageDescription)
          .trimmed());
  delegate = std::move(formDelegate);
  copyToClipboardDelegate = std::move(copyDelegate);
}

void TranslationKeyNameCell::didChangeKeyName(QObject* sender) { didChangeKeyNameText(qobject_cast<QLineEdit*>(sender)); }

void TranslationKeyNameCell::didChangeKeyNameText(QLineEdit* sender) {
  auto d = delegate.lock();
  if (!d) return;
  // A sender that is not a QLineEdit arrives as null from qobject_cast and is reported as an empty
  // name.
  d->didChangeName(sender ? sender->text().toStdString() : std::string(), TextFieldPurpose::name);
}

void TranslationKeyNameCell::didClickAdditionalInfo(QObject*) {
  if (auto d = delegate.lock()) d->didRequestAdditionalInfo(TextFieldPurpose::name);
}

void TranslationKeyNameCell::didClickOnCopyToClipboard(QObject*) { copyKeyName(); }

void TranslationKeyNameCell::copyKeyName() {
  if (auto d = copyToClipboardDelegate.lock()) d->copyToClipboard(staticKeyNameLabel->text().toStdString());
}

void TranslationKeyNameCell::didRightClickCopyFromContextMenu(QObject*) {
  platform::ui::Pasteboard::setString(staticKeyNameLabel->text().toStdString());
}

// ---- KeySegmentCell

void KeySegmentCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(6), scaledPoints(15), scaledPoints(6));
  segmentedControl = new SegmentedControl(this);
  row->addWidget(segmentedControl);
  row->addStretch(1);
  connect(segmentedControl, &SegmentedControl::valueChanged, this, [this] { didChangeSegment(); });
}

void KeySegmentCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  buildSegments();
}

const char* KeySegmentCell::imageName(UpdateKeyPage page) {
  switch (page) {
    case UpdateKeyPage::basics: return "icon_page_basics";
    case UpdateKeyPage::tags: return "icon_page_tags";
    case UpdateKeyPage::advanced: return "icon_page_advanced";
    case UpdateKeyPage::screenshots: return "icon_page_screenshots";
    case UpdateKeyPage::conversation: return "icon_page_discuss";
  }
  // Reached only by a value that has no case above. As there is no default label, a compiler can
  // warn when a page is added without an image name.
  return "";
}

QPixmap KeySegmentCell::segmentImage(const QPixmap& image, int width) {
  if (image.isNull() || image.width() <= 0) return {};
  // Keeps the proportions: an image of 40 by 30 at width 20 gets the height 30 * 20 / 40 = 15. One
  // of 100 by 1 would round to 0, and max makes it 1, since a pixmap without height is null. The
  // check above rules out dividing by zero.
  const int height = static_cast<int>(std::lround(static_cast<double>(image.height()) * width / image.width()));
  QPixmap out(width, std::max(1, height));
  // A new QPixmap starts with undefined pixels, which would show through the transparent parts of
  // the image.
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(out.rect(), image);
  return out;
}

void KeySegmentCell::buildSegments() {
  // Lets the method run again without doubling the segments.
  segmentedControl->removeAllSegments();
  const int width = scaledPoints(20);
  for (UpdateKeyPage page : kPages) {
    const int index = static_cast<int>(page);
    segmentedControl->insertSegment(QString(), index);
    if (!hasAssetImage(imageName(page))) continue;  // the segment stays, without an image
    const QPixmap image = segmentImage(assetImage(imageName(page), width * 2), width);
    if (auto* button = segmentedControl->segmentButton(index)) {
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
      button->setIcon(QIcon(image));
      button->setIconSize(image.size());
    }
  }
  segmentedControl->setSelectedSegmentIndex(0);
}

void KeySegmentCell::didChangeSegment() {
  const int index = segmentedControl->selectedSegmentIndex();
  // The check comes before the cast, so an index without a page, such as a negative one, does not
  // reach the delegate. It relies on conversation having the highest number of the pages.
  if (index < 0 || index > static_cast<int>(UpdateKeyPage::conversation)) return;
  if (auto d = delegate.lock()) d->didSelectPage(static_cast<UpdateKeyPage>(index));
}

}  // namespace tavrine
