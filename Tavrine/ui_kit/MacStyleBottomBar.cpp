/*
 * Lays out a bottom bar with a thin separator above a row of buttons, split into a leading and a
 * trailing group. Construction leaves the buttons disabled, and a screen then enables and shows
 * what it needs. Each resize feeds the actual width into the size that intrinsicContentSize
 * reports.
 */
#include "Tavrine/ui_kit/MacStyleBottomBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Tavrine/ui_kit/BaseCells.h"
#include "platform/strings/Strings.h"
#include "Tavrine/shared/ui/ScaledPoints.h"

#include "platform/ui/SymbolImage.h"

namespace tavrine {

MacStyleBottomBar::MacStyleBottomBar(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  separatorLine = new QWidget(this);
  separatorLine->setFixedHeight(1);
  // A plain child widget paints no background of its own, so without this the line would be
  // invisible.
  separatorLine->setAutoFillBackground(true);
  separatorLine->setBackgroundRole(QPalette::Mid);
  column->addWidget(separatorLine);
  auto* row = new QHBoxLayout;
  column->addLayout(row);
  row->setContentsMargins(12, 4, 12, 4);
  leadingInfoButton = new QToolButton(this);
  leadingInfoButton->setIcon(platform::ui::symbolIcon("info.circle"));
  leadingInfoButton->setAccessibleName(QString::fromStdString(platform::strings::localized("more_info")));
  leadingInfoButton->hide();
  deleteButton = new QPushButton(this);
  deleteButton->hide();
  cancelButton = new QPushButton(this);
  cancelButton->hide();
  primaryButton = new QPushButton(this);
  primaryButton->setDefault(true);
  primaryButton->hide();
  trailingInfoButton = new QToolButton(this);
  trailingInfoButton->setIcon(platform::ui::symbolIcon("questionmark"));
  trailingInfoButton->setAccessibleName(QString::fromStdString(platform::strings::localized("more_info")));
  trailingInfoButton->hide();
  options1Button = new QPushButton(this);
  leadingButtonsContainer = new QWidget(this);
  auto* leading = new QHBoxLayout(leadingButtonsContainer);
  leading->setContentsMargins(0, 0, 0, 0);
  // Adding a button to this layout makes the container its parent, so hiding the container hides
  // the whole group.
  leading->addWidget(leadingInfoButton);
  leading->addWidget(deleteButton);
  leading->addWidget(options1Button);
  trailingButtonsContainer = new QWidget(this);
  auto* trailing = new QHBoxLayout(trailingButtonsContainer);
  trailing->setContentsMargins(0, 0, 0, 0);
  trailing->addWidget(cancelButton);
  trailing->addWidget(primaryButton);
  trailing->addWidget(trailingInfoButton);
  row->addWidget(leadingButtonsContainer);
  // The stretch takes up the spare width and pushes the two groups to opposite edges.
  row->addStretch(1);
  row->addWidget(trailingButtonsContainer);
  // As woken from its nib: only the primary button shows, disabled, until a screen
  // turns on the buttons it uses.
  for (QPushButton* b : {primaryButton.data(), cancelButton.data(), deleteButton.data(), options1Button.data()})
    b->setEnabled(false);
  // The casts give the list a single element type, which the mix of push and tool buttons lacks.
  for (QWidget* b : {static_cast<QWidget*>(cancelButton.data()), static_cast<QWidget*>(deleteButton.data()),
                     static_cast<QWidget*>(leadingInfoButton.data()), static_cast<QWidget*>(trailingInfoButton.data()),
                     static_cast<QWidget*>(options1Button.data())})
    b->hide();
  // Reverses the earlier hide(); an explicitly hidden child would stay hidden when the bar is
  // shown.
  primaryButton->show();
}

void MacStyleBottomBar::describeInfo(QToolButton* button, const std::string& subject, const std::string& sentence) {
  // A null button is ignored.
  if (!button) return;
  button->setAccessibleName(infoButtonName(subject));
  button->setAccessibleDescription(QString::fromStdString(sentence));
}

QSize MacStyleBottomBar::intrinsicContentSize() const {
  // The width is rounded to the nearest pixel, so 319.6 gives 320.
  return {static_cast<int>(std::lround(preferredMaxLayoutWidth)), scaledPoints(44)};
}

void MacStyleBottomBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  preferredMaxLayoutWidth = width();
  // Tells the parent layout that the size information has changed.
  updateGeometry();
}

void MacStyleBottomBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Paints the bar's own background, as otherwise the parent's would show through.
  p.fillRect(rect(), palette().color(QPalette::Window));
}

}  // namespace tavrine
