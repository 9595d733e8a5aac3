#include "Tavrine/ui_kit/controls/KeysInScopeView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

namespace tavrine {

namespace {
void paintScopeBackground(QWidget& view, const QColor& color) {
  view.setAutoFillBackground(true);
  QPalette p = view.palette();
  p.setColor(QPalette::Window, color);
  view.setPalette(p);
}
}  // namespace

KeysInScopeView::KeysInScopeView(QWidget* parent) : QWidget(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  contentView = new QWidget(this);
  contentView->setObjectName(QStringLiteral("keysInScopeContent"));
  outer->addWidget(contentView);
  auto* row = new QHBoxLayout(contentView);
  const int margin = scaledPoints(10);
  row->setContentsMargins(margin, scaledPoints(6), margin, scaledPoints(6));
  scopeNotice = new TavrineLabel(contentView);
  scopeNotice->setObjectName(QStringLiteral("scopeNotice"));
  scopeNotice->setTextFormat(Qt::PlainText);
  scopeNotice->setWordWrap(true);
  row->addWidget(scopeNotice, 1);
  loadingIndicator = new ActivityIndicator(contentView);
  loadingIndicator->setFixedSize(scaledPoints(20), scaledPoints(20));
  loadingIndicator->hide();
  row->addWidget(loadingIndicator);
  contentView->setCursor(Qt::PointingHandCursor);
  contentView->setAttribute(Qt::WA_Hover);
  contentView->installEventFilter(this);
  setFocusPolicy(Qt::TabFocus);
  paintScopeBackground(*contentView, systemBackgroundColor());
}

void KeysInScopeView::setScopeNotice(const std::string& text, bool loading) {
  scopeNotice->setText(QString::fromStdString(text));
  if (loading) {
    loadingIndicator->show();
    loadingIndicator->startAnimating();
  } else {
    loadingIndicator->stopAnimating();
    loadingIndicator->hide();
  }
}

void KeysInScopeView::didTapScopeNotice() {
  if (auto d = delegate.lock()) d->didClickOnScopeNotice();
}

void KeysInScopeView::didHoverOverScopeNotice(bool began) {
  paintScopeBackground(*contentView, began ? kitColor("color_highlighted_cell")
                                      : newBackgroundColor.value_or(systemBackgroundColor()));
}

bool KeysInScopeView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == contentView) {
    switch (event->type()) {
      case QEvent::HoverEnter: didHoverOverScopeNotice(true); break;
      case QEvent::HoverLeave: didHoverOverScopeNotice(false); break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) didTapScopeNotice();
        return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void KeysInScopeView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    didTapScopeNotice();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace tavrine
