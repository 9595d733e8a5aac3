#include "Tavrine/ui_kit/MacStyleBottomBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "platform/ui/SymbolImage.h"

namespace tavrine {

MacStyleBottomBar::MacStyleBottomBar(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 12, 4);
  leadingInfoButton = new QToolButton(this);
  leadingInfoButton->setIcon(platform::ui::symbolIcon("info.circle"));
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
  trailingInfoButton->hide();
  row->addWidget(leadingInfoButton);
  row->addWidget(deleteButton);
  row->addStretch(1);
  row->addWidget(cancelButton);
  row->addWidget(primaryButton);
  row->addWidget(trailingInfoButton);
}

void MacStyleBottomBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, 0, width(), 0);
}

}  // namespace tavrine
