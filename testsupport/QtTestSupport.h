#pragma once
// Helpers of the tests that drive Qt widgets: waiting on the event loop for a
// condition, Tab by Tab through a window, and keeping a widget's picture in
// TAVRINE_SCREENSHOT_DIR.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tavrine::test {

// Runs the event loop until `done` holds, five seconds at most.
template <class Done>
bool waitUntil(Done done) {
  for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
  return done();
}

// True while the keyboard focus is on `widget` or inside it.
inline bool focusIsWithin(const QWidget* widget) {
  QWidget* focus = QApplication::focusWidget();
  return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

// Tab from the focused control (else from `window`) until `reached` holds, `limit`
// keys at most; the classes of the controls passed go to `passed`, for a failure's message.
template <class Reached>
bool tabUntil(QWidget& window, Reached reached, int limit, QStringList& passed) {
  for (int i = 0; i < limit && !reached(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    passed << (focus ? focus->metaObject()->className() : "nothing");
    QTest::keyClick(focus ? focus : &window, Qt::Key_Tab);
  }
  return reached();
}

// Beside the picture `picturePath` ("a.png"), "a.screens" lists what it shows
// of the program's own: one line "class<TAB>object name" for the controller of
// every visible view and for every visible widget of a class of ours (Qt's own
// classes have no namespace). The tour maps the lines to the factory's screens.
inline void recordPicturedScreens(const QList<QWidget*>& roots, const QString& picturePath) {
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

// Saves a picture of `widget` as `name` when TAVRINE_SCREENSHOT_DIR names a
// folder, with the list of the screens it shows beside it.
inline void saveScreenshot(QWidget& widget, const char* name) {
  const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR");
  if (!dir) return;
  QDir().mkpath(dir);
  QTest::qWait(50);
  const QString path = QDir(dir).filePath(name);
  EXPECT_TRUE(widget.grab().save(path));
  recordPicturedScreens({&widget}, path);
}

}  // namespace tavrine::test
