#pragma once
// Helpers of the tests that drive Qt widgets: waiting on the event loop for a
// condition, Tab by Tab through a window, and keeping a widget's picture in
// TAVRINE_SCREENSHOT_DIR.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>

#include "testsupport/EventLoopWait.h"

namespace tavrine::test {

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
void recordPicturedScreens(const QList<QWidget*>& roots, const QString& picturePath);

// Fails the test for each shown list under `widget` that has no accessible name.
void everyShownListNamed(QWidget& widget, const char* where);

// Saves a picture of `widget` as `name` when TAVRINE_SCREENSHOT_DIR names a
// folder, with the list of the screens it shows beside it; first fails the test
// for a shown list that has no name.
void saveScreenshot(QWidget& widget, const char* name);

// The palette a dark desktop theme hands the program: Qt's palette of a dark
// button colour (light text; its shades, Mid among them, darker than the button)
// with the theme's own base, alternate base, accent and link colours.
QPalette darkDesktopPalette();

// The application's palette, set as a desktop theme switch sets it, for the
// life of the object; the one before comes back after.
class ApplicationPalette {
 public:
  explicit ApplicationPalette(const QPalette& palette);
  ~ApplicationPalette();
  ApplicationPalette(const ApplicationPalette&) = delete;
  ApplicationPalette& operator=(const ApplicationPalette&) = delete;

 private:
  QPalette before_;
};

// The contrast ratio of two colours' relative luminance: 1 (alike) to 21.
double luminanceContrast(const QColor& a, const QColor& b);

// How many pixels of `image` in `area` stand out from `background` by `ratio` at least.
// `area` is in the grabbed widget's own (logical) pixels, as mapTo gives them; a grab at a
// scale factor holds that many device pixels per logical one.
int pixelsStandingOut(const QImage& image, const QRect& area, const QColor& background, double ratio);
// The colour of the grabbed `image` at the logical point `at`.
QColor pixelAt(const QImage& image, const QPoint& at);

// The shown widgets under `root` that draw a frame around nothing (an empty progress bar, a
// framed label without text or picture, a frame with nothing shown in it), each as its
// class and object name: what a page should hide until it has something to show.
QStringList emptyFrames(QWidget& root);

// What the next file dialog went through, answered by typeIntoNextFileDialog.
struct TypedFileDialog {
  int shown = 0;            // file dialogs seen
  bool listOpened = false;  // the typed name's completion list came up over it
  bool answered = false;    // Return was pressed
};

// The next file dialog shown (with the keyboard in it) answered as a user types:
// `path` keyed in through the window system, so that the name field's completion
// list takes the keys while it is open, then `returns` times Return. While the
// answer is held, any later file dialog is counted in `shown` and closed.
std::shared_ptr<TypedFileDialog> typeIntoNextFileDialog(const QString& path, int returns = 1);

}  // namespace tavrine::test
