// What assistive programs are told beyond Qt's own events: secret fields' text
// as masks, a keyboard left on a control that went given to the next one, and
// notices heard as they show.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ui/AccessibleNotices.h"
#include "platform/ui/BannerPresenter.h"
#include "platform/ui/KeyboardConventions.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

using namespace platform::ui;
using tavrine::test::AccessibleEventLog;
using tavrine::test::waitUntil;

namespace {

// Every text a field's events carried, in order.
QStringList textsTold(const AccessibleEventLog& log, const QWidget* field) {
  QStringList texts;
  for (QAccessible::Event type : {QAccessible::TextInserted, QAccessible::TextRemoved, QAccessible::TextUpdated})
    for (const auto& told : log.others(type))
      if (told.object == field) texts << told.text;
  return texts;
}

void showActive(QWidget& window) {
  window.resize(320, 200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

}  // namespace

// Typed, deleted, replaced and set: a secret field tells only masks, or nothing when it
// echoes nothing; a plain field, for contrast, tells its text.
TEST(AccessibleBus, ASecretFieldsTextReachesItAsMasksOnly) {
  installKeyboardConventions();
  struct Case {
    QLineEdit::EchoMode mode;
    bool masks;  // false: the typed text is told (a plain field)
    bool none;   // no text event at all
  };
  for (const Case& c : {Case{QLineEdit::Password, true, false}, Case{QLineEdit::PasswordEchoOnEdit, true, false},
                        Case{QLineEdit::NoEcho, true, true}, Case{QLineEdit::Normal, false, false}}) {
    SCOPED_TRACE(int(c.mode));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setEchoMode(c.mode);
    layout->addWidget(field);
    ASSERT_NO_FATAL_FAILURE(showActive(window));
    field->setFocus();
    AccessibleEventLog log;
    guardSecretText();  // in front of the log: it hears what the bus would
    QTest::keyClicks(field, QStringLiteral("Sec ret!"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("x"));
    field->setText(QStringLiteral("hunter2"));
    field->clear();
    const QStringList texts = textsTold(log, field);
    if (c.none) {
      EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    } else if (c.masks) {
      EXPECT_FALSE(texts.isEmpty()) << "each change is still told, as masks";
      for (const QString& text : texts) EXPECT_EQ(text, QString(text.size(), '*')) << text.toStdString();
    } else {
      EXPECT_TRUE(texts.contains("S") && texts.contains("hunter2")) << texts.join('|').toStdString();
    }
    if (c.mode == QLineEdit::Password) tavrine::test::saveScreenshot(window, "secret-field-typed.png");
  }
}

// The keyboard on a control that goes while its screen stays: to the next control at once
// when there is one (heard), else to the first one that shows; a screen that goes as a
// whole keeps it for the screen that comes.
TEST(KeyboardRescue, AControlHiddenOrDisabledWithTheKeyboardHandsItToTheScreensNextControl) {
  installKeyboardConventions();
  enum class Goes { hidden, disabled, screenHidden };
  for (Goes goes : {Goes::hidden, Goes::disabled, Goes::screenHidden}) {
    SCOPED_TRACE(int(goes));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* screen = new QWidget(&window);
    auto* screenLayout = new QVBoxLayout(screen);
    auto* stop = new QPushButton(QStringLiteral("Stop"), screen);
    auto* result = new QPushButton(QStringLiteral("Browse files"), screen);
    screenLayout->addWidget(stop);
    screenLayout->addWidget(result);
    layout->addWidget(screen);
    result->hide();
    ASSERT_NO_FATAL_FAILURE(showActive(window));
    stop->setFocus();
    window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    ASSERT_EQ(QApplication::focusWidget(), stop);
    AccessibleEventLog log;
    if (goes == Goes::hidden) stop->hide();
    if (goes == Goes::disabled) stop->setEnabled(false);
    if (goes == Goes::screenHidden) screen->hide();
    QTest::qWait(30);
    // No control could take it at that moment: the result's button does as it shows.
    if (goes == Goes::screenHidden) screen->show();
    result->show();
    if (goes == Goes::screenHidden) {
      QTest::qWait(100);
      EXPECT_NE(QApplication::focusWidget(), result) << "the screen that comes places the keyboard";
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == result; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(log.lastFocusSpoken(), QStringLiteral("%1 Browse files").arg(int(QAccessible::Button)));
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "its focus ring shows";
    tavrine::test::saveScreenshot(window, "keyboard-after-a-control-went.png");
    // Return acts on it: the keyboard is alive.
    bool clicked = false;
    QObject::connect(result, &QPushButton::clicked, [&] { clicked = true; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(clicked);
  }
}

// A toast is heard as a notification as it shows; a notice whose text changes while it
// stands is told again with its new text; one hidden is not told.
TEST(Notices, AreToldShownWithANotificationOrAlertRoleAndTheirText) {
  installKeyboardConventions();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* error = new QLabel(&window);
  auto* hiddenNotice = new QLabel(QStringLiteral("Never shown"), &window);
  layout->addWidget(error);
  layout->addWidget(hiddenNotice);
  hiddenNotice->hide();
  ASSERT_NO_FATAL_FAILURE(showActive(window));
  AccessibleEventLog log;
  BannerCard card;
  card.title = "Your sign-in will not be remembered";
  card.body = "Sign in again at the next start.";
  QWidget* toast = BannerPresenter::show(card, 2, &window);
  ASSERT_TRUE(waitUntil([&] { return toast->isVisible(); }));
  error->setText(QStringLiteral("The password is wrong."));
  announceNotice(error, NoticeKind::problem);
  error->setText(QStringLiteral("The password is <b>still</b> wrong."));
  announceNotice(error, NoticeKind::problem);
  announceNotice(hiddenNotice);
  QTest::qWait(20);
  tavrine::test::saveScreenshot(window, "notices-told.png");
  const QString notification = QString::number(int(QAccessible::Notification));
  const QString alert = QString::number(int(QAccessible::AlertMessage));
  EXPECT_EQ(log.noticesShown(),
            (QStringList{notification + " Your sign-in will not be remembered Sign in again at the next start.",
                         alert + " The password is wrong.", alert + " The password is still wrong."}));
}

// On a main window a banner takes a row at its foot, which goes with the card; a window closed
// while the banner shows takes both with it (the sanitizers see the row touched by its card no
// more once it is being taken down).
TEST(Notices, AMainWindowsBannerRowGoesWithTheCardOrTheWindow) {
  for (const bool windowFirst : {false, true}) {
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QWidget);
    window->resize(400, 300);
    ASSERT_NO_FATAL_FAILURE(showActive(*window));
    BannerCard card;
    card.title = "Saved";
    QPointer<QWidget> toast = BannerPresenter::show(card, 30, window.get());
    QPointer<QWidget> row = window->findChild<QWidget*>(QStringLiteral("bannerRow"));
    ASSERT_TRUE(toast && row && waitUntil([&] { return row->isVisible(); }));
    if (windowFirst) {
      window.reset();
      EXPECT_TRUE(!toast && !row);
    } else {
      delete toast.data();
      EXPECT_TRUE(waitUntil([&] { return !row; })) << "the row goes with its card";
    }
  }
}

// A menu opened by a key starts on its first item, which is heard; one opened by the
// mouse starts on none, as Qt's do.
TEST(KeyboardMenus, AMenuOpenedByAKeyStartsOnItsFirstItemHeard) {
  installKeyboardConventions();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new QPushButton(QStringLiteral("Filter"), &window);
  layout->addWidget(button);
  QMenu menu;
  menu.addAction(QStringLiteral("All keys"));
  menu.addAction(QStringLiteral("Untranslated keys"));
  button->setMenu(&menu);
  ASSERT_NO_FATAL_FAILURE(showActive(window));
  button->setFocus();
  AccessibleEventLog log;
  QAction* active = nullptr;
  QString heard;
  QTimer::singleShot(300, &menu, [&] {
    active = menu.activeAction();
    heard = log.lastFocusSpoken();
    tavrine::test::saveScreenshot(menu, "menu-opened-by-a-key.png");
    menu.close();
  });
  QTest::keyClick(button, Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return !menu.isVisible(); }));
  EXPECT_EQ(active, menu.actions().front());
  EXPECT_EQ(heard, QStringLiteral("%1 All keys").arg(int(QAccessible::MenuItem)));

  active = menu.actions().front();
  QTimer::singleShot(300, &menu, [&] {
    active = menu.activeAction();
    menu.close();
  });
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !menu.isVisible(); }));
  EXPECT_EQ(active, nullptr);
}

// Logs that overlap end in any order: whichever ends first, the others go on hearing,
// and once the last ends the handler and the platform's state are as before, so the
// next log (the next test's) hears too and nothing is left pointing at a log gone.
TEST(AccessibleEventLogs, EndInAnyOrderAndLeaveNothingBehind) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new QPushButton(QStringLiteral("Save"), &window);
  layout->addWidget(button);
  ASSERT_NO_FATAL_FAILURE(showActive(window));
  const auto tell = [&] {
    QAccessibleEvent focus(button, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  };
  const auto heard = [](const AccessibleEventLog& log) { return log.focusEvents().size(); };
  QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(nullptr);
  QAccessible::installUpdateHandler(before);
  const bool wasActive = QAccessible::isActive();

  auto first = std::make_unique<AccessibleEventLog>();
  auto second = std::make_unique<AccessibleEventLog>();
  tell();
  EXPECT_EQ(heard(*first), 1u);
  EXPECT_EQ(heard(*second), 1u);
  first.reset();  // the first made ends first
  tell();
  EXPECT_EQ(heard(*second), 2u) << "the one left still hears";
  auto third = std::make_unique<AccessibleEventLog>();
  second.reset();
  tell();
  EXPECT_EQ(heard(*third), 1u);
  third.reset();

  QAccessible::UpdateHandler after = QAccessible::installUpdateHandler(before);
  EXPECT_EQ(after, before) << "the handler found is put back";
  EXPECT_EQ(QAccessible::isActive(), wasActive);
  tell();  // heard by no log, and reaching none gone
  AccessibleEventLog next;
  tell();
  EXPECT_EQ(heard(next), 1u);
  EXPECT_EQ(next.lastFocusSpoken(), QStringLiteral("%1 Save").arg(int(QAccessible::Button)));
}

// Typed, deleted, replaced and undone in a text area, a plain text area and a line field: what a
// screen reader keeps of the text, following the text events alone, is the field's text after
// each key; every removal names the text it removed, never the spaces a text area's events carry
// in its place, and a line field's undo is told, where it told nothing.
TEST(AccessibleBus, ATextAreasRemovalsAndUndoTellTheTextTheyRemoved) {
  installKeyboardConventions();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* rich = new QTextEdit(&window);
  auto* plain = new QPlainTextEdit(&window);
  auto* line = new QLineEdit(&window);
  layout->addWidget(rich);
  layout->addWidget(plain);
  layout->addWidget(line);
  ASSERT_NO_FATAL_FAILURE(showActive(window));
  const auto textOf = [](QWidget* area) {
    if (auto* edit = qobject_cast<QTextEdit*>(area)) return edit->toPlainText();
    if (auto* field = qobject_cast<QLineEdit*>(area)) return field->text();
    return static_cast<QPlainTextEdit*>(area)->toPlainText();
  };
  for (QWidget* area : {static_cast<QWidget*>(rich), static_cast<QWidget*>(plain), static_cast<QWidget*>(line)}) {
    SCOPED_TRACE(area->metaObject()->className());
    area->setFocus();
    AccessibleEventLog log;
    guardSecretText();  // in front of the log: it hears what the bus would
    QString kept;
    const auto step = [&](const char* what, const std::function<void()>& keys) {
      log.clear();
      keys();
      QCoreApplication::processEvents();
      for (const auto& t : log.textEvents(area)) {
        EXPECT_EQ(kept.mid(t.position, t.removed.size()), t.removed) << what;
        kept.replace(t.position, t.removed.size(), t.type == QAccessible::TextRemoved ? QString() : t.text);
      }
      EXPECT_EQ(kept, textOf(area)) << what;
    };
    step("typed", [&] { QTest::keyClicks(area, QStringLiteral("Otter Bay")); });
    step("Backspace", [&] { QTest::keyClick(area, Qt::Key_Backspace); });
    step("a word deleted", [&] { QTest::keyClick(area, Qt::Key_Backspace, Qt::ControlModifier); });
    step("all replaced", [&] {
      QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(area, QStringLiteral("x"));
    });
    for (int i = 0; i < 4; ++i) step("undone", [&] { QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier); });
    step("redone", [&] { QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    step("cleared", [&] {
      QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(area, Qt::Key_Delete);
    });
  }
}
