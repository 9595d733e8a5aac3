// Compiled once here rather than in each of the thirty-odd widget test units
// that include the header.
#include "testsupport/QtTestSupport.h"

#include "testsupport/AccessibilityWalk.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QColor>
#include <cmath>
#include <QList>
#include <QVariant>

// Qt hands accessibility events to an update handler only while its platform's
// accessibility is active, which on the offscreen platform (no assistive program
// listening) it never is. The platform's accessibility object is Qt's own, reached
// through its platform interface as an assistive program's bridge would turn it on;
// only these three names of it are declared here.
class QPlatformAccessibility {
 public:
  // Declared just far enough to link with Qt's own symbols. The real members are left out, so such
  // an object may be called through the pointer Qt hands out but must not be created, copied or
  // measured here.
  void setActive(bool active);
};
class QPlatformIntegration {
 public:
  QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
 public:
  static QPlatformIntegration* platform_integration;
};

namespace tavrine::test {

bool setPlatformAccessibilityActive(bool active) {
  // Null until a QGuiApplication has started its platform; a call made before that returns false.
  QPlatformIntegration* platform = QGuiApplicationPrivate::platform_integration;
  QPlatformAccessibility* accessibility = platform ? platform->accessibility() : nullptr;
  if (!accessibility) return false;
  accessibility->setActive(active);
  return true;
}

// Lists each root, then its descendants, in the order first met. Two unnamed widgets of one class
// give a single line, even under different roots.
void recordPicturedScreens(const QList<QWidget*>& roots, const QString& picturePath) {
  QSet<QString> seen;
  QString lines;
  auto add = [&](const QObject* object) {
    const QString line = QString::fromLatin1(object->metaObject()->className()) + '\t' + object->objectName();
    if (!seen.contains(line)) {
      seen.insert(line);
      lines += line + '\n';
    }
  };
  for (QWidget* root : roots) {
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
      // isVisibleTo asks whether the widget would show if the root did, so a root that is not on
      // screen still yields its contents. The root itself is taken whatever its state or size.
      if (w != root && (!w->isVisibleTo(root) || w->size().isEmpty())) continue;
      // The controller platform/ui's ViewController names on its view.
      if (auto* controller = w->property("platform.ui.controller").value<QObject*>()) add(controller);
      if (QByteArray(w->metaObject()->className()).contains("::")) add(w);
    }
  }
  const QFileInfo picture(picturePath);
  QFile list(picture.dir().filePath(picture.completeBaseName() + ".screens"));
  if (list.open(QIODevice::WriteOnly | QIODevice::Truncate)) list.write(lines.toUtf8());
}

void everyShownListNamed(QWidget& widget, const char* where) {
  EXPECT_EQ(unnamedLists(&widget).join("; ").toStdString(), "") << where << ": a list without a name";
}

void saveScreenshot(QWidget& widget, const char* name) {
  // Every screen pictured is walked as a screen reader would enter its lists.
  everyShownListNamed(widget, name);
  const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR");
  if (!dir) return;
  QDir().mkpath(dir);
  // Leaves the event loop time for pending layout and paint work, so that the grab shows the
  // widget settled.
  QTest::qWait(50);
  const QString path = QDir(dir).filePath(name);
  EXPECT_TRUE(widget.grab().save(path));
  recordPicturedScreens({&widget}, path);
}

QPalette darkDesktopPalette() {
  // This constructor derives the roles from the button colour; a role not set below, such as Mid,
  // keeps its derived shade.
  QPalette p(QColor(0x31, 0x36, 0x3b));
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, QColor(0x31, 0x36, 0x3b));
    p.setColor(group, QPalette::WindowText, QColor(0xef, 0xf0, 0xf1));
    p.setColor(group, QPalette::Base, QColor(0x1b, 0x1e, 0x20));
    p.setColor(group, QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    p.setColor(group, QPalette::Text, QColor(0xfc, 0xfc, 0xfc));
    p.setColor(group, QPalette::ButtonText, QColor(0xef, 0xf0, 0xf1));
    p.setColor(group, QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3b));
    p.setColor(group, QPalette::ToolTipText, QColor(0xef, 0xf0, 0xf1));
    p.setColor(group, QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
    p.setColor(group, QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(group, QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc));
    p.setColor(group, QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    p.setColor(group, QPalette::LinkVisited, QColor(0x9b, 0x59, 0xb6));
  }
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x71, 0x75));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x65, 0x67, 0x68));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x72, 0x76, 0x79));
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x1b, 0x1e, 0x20));
  return p;
}

// before_ is filled ahead of the body's setPalette; read any later it would hold the new palette.
// Nested objects must end in reverse order, as scopes do, for the first palette to come back.
ApplicationPalette::ApplicationPalette(const QPalette& palette) : before_(QApplication::palette()) {
  QApplication::setPalette(palette);
}

ApplicationPalette::~ApplicationPalette() { QApplication::setPalette(before_); }

// The brighter colour is divided by the darker, so the order of the arguments does not matter.
// White and black give (1 + 0.05) / (0 + 0.05) = 21. Alpha is ignored.
double luminanceContrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

std::shared_ptr<TypedFileDialog> typeIntoNextFileDialog(const QString& path, int returns) {
  auto seen = std::make_shared<TypedFileDialog>();
  auto* poll = new QTimer(qApp);
  poll->setInterval(20);
  // The timer also fires inside a dialog's own event loop, so a blocking exec gets its answer. It
  // holds the result weakly: once the caller lets go, the next tick deletes the timer, where a
  // strong capture would keep it polling.
  QObject::connect(poll, &QTimer::timeout, poll, [poll, watched = std::weak_ptr(seen), path, returns] {
    const auto seen = watched.lock();
    if (!seen) {
      poll->deleteLater();
      return;
    }
    for (auto* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      QWidget* focus = QApplication::focusWidget();
      // Until the dialog is visible and holds the focus, the tick passes and the next one looks
      // again; keys sent earlier could miss the name field.
      if (!dialog || !dialog->isVisible() || !focus || focus->window() != dialog) continue;
      // Only the first is answered; one opened after it is counted and closed.
      if (seen->shown++ > 0) {
        dialog->reject();
        return;
      }
      // The keys and the wait below run event handlers that may close or delete the dialog; the
      // QPointer then turns null, where the plain pointer would dangle.
      QPointer<QFileDialog> open = dialog;
      for (QChar ch : path) QTest::keyClick(dialog->windowHandle(), ch.toLatin1());
      seen->listOpened = waitUntil([] { return QApplication::activePopupWidget() != nullptr; });
      // A dialog closed by an earlier Return takes no more.
      for (int i = 0; i < returns && open && open->isVisible(); ++i) QTest::keyClick(open->windowHandle(), Qt::Key_Return);
      seen->answered = true;
      return;
    }
  });
  poll->start();
  return seen;
}

namespace {
// Uses the size because QRect's bottomRight lies one pixel short of the edge. toAlignedRect rounds
// outwards: at scale 1.5 the logical pixel (1, 1) spans 1.5 to 3 and becomes 2 by 2 device pixels
// from (1, 1).
QRect inDevicePixels(const QImage& image, const QRect& logical) {
  const qreal scale = image.devicePixelRatio();
  return QRectF(QPointF(logical.topLeft()) * scale, QSizeF(logical.size()) * scale).toAlignedRect();
}
}  // namespace

// At scale 2 the point (3, 4) reads device pixel (6, 8). Nothing is clipped here, so the point
// must lie within the image.
QColor pixelAt(const QImage& image, const QPoint& at) {
  const QRect device = inDevicePixels(image, QRect(at, QSize(1, 1)));
  return image.pixelColor(device.topLeft());
}

// The count is in device pixels: an area at scale 2 holds four times as many as at scale 1, which
// a threshold has to allow for. An area wholly outside the image counts 0.
int pixelsStandingOut(const QImage& image, const QRect& area, const QColor& background, double ratio) {
  int count = 0;
  const QRect inside = inDevicePixels(image, area).intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (luminanceContrast(image.pixelColor(x, y), background) >= ratio) ++count;
  return count;
}

QStringList emptyFrames(QWidget& root) {
  QStringList empty;
  for (QWidget* w : root.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&root) || !root.isVisible()) continue;
    bool hollow = false;
    if (auto* bar = qobject_cast<QProgressBar*>(w)) {
      // A new bar has a value below its minimum and no text, so it is hollow. One at 0 of 100 that
      // shows "0%" is not.
      hollow = bar->value() <= bar->minimum() && (!bar->isTextVisible() || bar->text().isEmpty());
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      // A QLabel is a QFrame too, so it has to be tested first: its text is no child widget, and
      // the branch below would call it hollow.
      hollow = label->frameShape() != QFrame::NoFrame && label->text().isEmpty() && label->pixmap().isNull();
    } else if (auto* frame = qobject_cast<QFrame*>(w); frame && !qobject_cast<QAbstractScrollArea*>(w)) {
      // Lines are separators and enclose nothing, so they do not count as frames.
      hollow = frame->frameShape() != QFrame::NoFrame && frame->frameShape() != QFrame::HLine &&
               frame->frameShape() != QFrame::VLine;
      // One shown direct child is enough, even an empty one; that child is judged on its own turn.
      for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(frame)) hollow = false;
    }
    if (hollow) empty << QStringLiteral("%1 %2").arg(w->metaObject()->className(), w->objectName());
  }
  return empty;
}

}  // namespace tavrine::test
