// Compiled once here rather than in each of the thirty-odd widget test units
// that include the header.
#include "testsupport/QtTestSupport.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

// Qt hands accessibility events to an update handler only while its platform's
// accessibility is active, which on the offscreen platform (no assistive program
// listening) it never is. The platform's accessibility object is Qt's own, reached
// through its platform interface as an assistive program's bridge would turn it on;
// only these three names of it are declared here.
class QPlatformAccessibility {
 public:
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
  QPlatformIntegration* platform = QGuiApplicationPrivate::platform_integration;
  QPlatformAccessibility* accessibility = platform ? platform->accessibility() : nullptr;
  if (!accessibility) return false;
  accessibility->setActive(active);
  return true;
}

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

void saveScreenshot(QWidget& widget, const char* name) {
  const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR");
  if (!dir) return;
  QDir().mkpath(dir);
  QTest::qWait(50);
  const QString path = QDir(dir).filePath(name);
  EXPECT_TRUE(widget.grab().save(path));
  recordPicturedScreens({&widget}, path);
}

}  // namespace tavrine::test
