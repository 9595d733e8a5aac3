#include "Tavrine/shared/ui/ViewExtensions.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "Tavrine/shared/ui/AppColors.h"

namespace tavrine {

namespace {

class TapRecognizer : public QObject {
 public:
  TapRecognizer(QWidget* view, QObject* target, const char* member)
      : QObject(view), target_(target ? target : view), member_(member) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      auto* view = static_cast<QWidget*>(watched);
      if (mouse->button() == Qt::LeftButton && view->rect().contains(mouse->position().toPoint()) && target_) {
        QMetaObject::invokeMethod(target_, member_.constData());
      }
    }
    return false;
  }

 private:
  QPointer<QObject> target_;
  QByteArray member_;
};

class HoverRecognizer : public QObject {
 public:
  explicit HoverRecognizer(QWidget* view) : QObject(view) { view->setAttribute(Qt::WA_Hover); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* view = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::HoverEnter:
      case QEvent::HoverMove:
        if (auto color = namedColor("color_highlighted_cell")) setBackground(view, *color);
        break;
      case QEvent::HoverLeave:
        setBackground(view, view->palette().color(QPalette::Window));
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static void setBackground(QWidget* view, const QColor& color) {
    QPalette palette = view->palette();
    palette.setColor(view->backgroundRole(), color);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
  }
};

bool isInside(QWidget* view, QWidget* container) { return view && container && container->isAncestorOf(view); }

QGridLayout* gridOf(QWidget* container) {
  if (auto* grid = qobject_cast<QGridLayout*>(container->layout())) return grid;
  if (container->layout()) return nullptr;
  auto* grid = new QGridLayout(container);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  return grid;
}

}  // namespace

void addTapGesture(QWidget* view, QObject* target, const char* member) {
  auto* recognizer = new TapRecognizer(view, target, member);
  view->setEnabled(true);
  view->installEventFilter(recognizer);
}

void addTapAndHoverGestures(QWidget* view, QObject* target, const char* member) {
  addTapGesture(view, target, member);
  view->installEventFilter(new HoverRecognizer(view));
}

void removeAllGestureRecognizers(QWidget* view) {
  const QObjectList children = view->children();
  for (QObject* child : children) {
    if (dynamic_cast<TapRecognizer*>(child) || dynamic_cast<HoverRecognizer*>(child)) {
      view->removeEventFilter(child);
      delete child;
    }
  }
}

QImage renderedImage(QWidget* view) { return view->grab().toImage(); }

void pinToEdges(QWidget* view, QWidget* container) {
  if (auto* grid = gridOf(container)) grid->addWidget(view, 0, 0);
}

void pinToEdgesWithVisualFormat(QWidget* view, QWidget* container) {
  if (isInside(view, container)) pinToEdges(view, container);
}

void centerInContainer(QWidget* view, QWidget* container) {
  if (!isInside(view, container)) return;
  if (auto* grid = gridOf(container)) grid->addWidget(view, 0, 0, Qt::AlignCenter);
}

}  // namespace tavrine
