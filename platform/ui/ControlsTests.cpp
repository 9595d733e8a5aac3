/*
 * Drives the controls with real Qt widgets, key presses and clicks, and checks what a user would
 * notice: which button answers, when a notice leaves, where a title is cut. Focus, timers and
 * layout settle only while the event loop runs, so many checks poll a condition with a time limit
 * instead of reading it at once. The progress HUD, the current banner and the file picker's
 * responder are shared by the whole program, so a test that changes a setting on them has to put
 * it back before the next one runs.
 */
#include <QMainWindow>
#include <QToolBar>
#include <QPointer>
#include <gtest/gtest.h>

#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QUrl>
#include <QAbstractButton>

#include <QAccessible>
#include <QLabel>

#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BannerPresenter.h"
#include "platform/ui/DropInteraction.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MenuPresenter.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ReadablePalette.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SymbolImage.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

using namespace platform::ui;

namespace {
// Keeps the order of the actions, so that one vector comparison checks both which buttons there
// are and how they are arranged.
std::vector<std::string> titles(const std::vector<AlertAction>& actions) {
  std::vector<std::string> t;
  for (const auto& a : actions) t.push_back(a.title);
  return t;
}
}  // namespace

TEST(AlertController, OrdersCancelByLayoutAndRunsTheHandlerAfterDismissing) {
  using S = AlertAction::Style;
  // Two buttons put cancel first although it was added last. The three-button alert below does the
  // reverse: cancel is added first and shown last, while actions() still gives the order of
  // adding.
  AlertController two("t", "m");
  two.addAction({"OK", S::defaultStyle, {}});
  two.addAction({"Cancel", S::cancel, {}});
  EXPECT_EQ(titles(two.displayedActions()), (std::vector<std::string>{"Cancel", "OK"}));
  AlertController three("t", std::nullopt);
  three.addAction({"Cancel", S::cancel, {}});
  three.addAction({"Save", S::defaultStyle, {}});
  three.addAction({"Discard", S::destructive, {}});
  EXPECT_EQ(titles(three.displayedActions()), (std::vector<std::string>{"Save", "Discard", "Cancel"}));
  EXPECT_EQ(titles(three.actions()), (std::vector<std::string>{"Cancel", "Save", "Discard"}));

  auto base = std::make_shared<ViewController>();
  Window window(base);
  window.makeKeyAndVisible();
  auto alert = std::make_shared<AlertController>("Delete?", "It goes for good.");
  // Starts as true so that the check after the click fails in two cases: the handler never ran, or
  // it ran while the alert was still presented.
  bool presentedWhenRun = true;
  alert->addAction({"Delete", S::destructive, [&](const AlertAction&) { presentedWhenRun = base->presentedViewController(); }});
  alert->addAction({"Cancel", S::cancel, {}});
  alert->addTextField([](QLineEdit& f) { f.setPlaceholderText("name"); });
  base->present(alert);
  ASSERT_EQ(alert->textFields().size(), 1u);
  QTest::mouseClick(alert->buttonFor("Delete"), Qt::LeftButton);
  EXPECT_FALSE(presentedWhenRun);
  EXPECT_FALSE(base->presentedViewController());
  // A title that belongs to no action is answered with false, so a caller can tell a missed tap
  // from one that ran.
  EXPECT_FALSE(alert->tapAction("Missing"));
}

// Escape closes every alert and sheet: through its cancel button, its only
// button, or with no answer when it has several and none cancels.
TEST(AlertController, EscapeClosesEveryAlertAndSheet) {
  using S = AlertAction::Style;
  auto base = std::make_shared<ViewController>();
  Window window(base);
  window.makeKeyAndVisible();
  struct Case {
    std::vector<std::pair<std::string, S>> buttons;
    std::string answered;
  };
  // In the second case the destructive button comes first and also gets the focus below. An Escape
  // that merely pressed the focused button would answer "Delete" and fail, so the case proves that
  // the cancel style decides.
  const Case cases[] = {
      {{{"OK", S::defaultStyle}}, "OK"},
      {{{"Delete", S::destructive}, {"Cancel", S::cancel}}, "Cancel"},
      {{{"Save", S::defaultStyle}, {"Discard", S::destructive}}, ""},
  };
  for (const auto& c : cases) {
    auto alert = std::make_shared<AlertController>("Results", "3 keys imported.");
    // Declared inside the loop so that no answer carries over from the case before. The handlers
    // hold a reference to it, which is valid only until this pass ends; the alert has to be closed
    // by then.
    std::string answered;
    for (const auto& [title, style] : c.buttons)
      alert->addAction({title, style, [&answered](const AlertAction& a) { answered = a.title; }});
    base->present(alert);
    ASSERT_TRUE(base->presentedViewController());
    // Only the first case has a single button, so the picture is written once.
    if (c.buttons.size() == 1) tavrine::test::saveScreenshot(*alert->view()->window(), "alert-one-button.png");
    // The key goes to the focused button, as a user's would.
    QWidget* focused = alert->buttonFor(c.buttons.front().first);
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_FALSE(base->presentedViewController()) << c.buttons.front().first;
    EXPECT_EQ(answered, c.answered);
  }
  // A sheet whose screen takes no keys of its own.
  auto sheet = std::make_shared<ViewController>();
  sheet->modalPresentationStyle = PresentationStyle::formSheet;
  base->present(sheet);
  ASSERT_TRUE(base->presentedViewController());
  // The key is sent to the sheet's plain view, which has no buttons at all, so the closing cannot
  // come from an alert's choice of answer.
  QTest::keyClick(sheet->view(), Qt::Key_Escape);
  EXPECT_FALSE(base->presentedViewController());
}

// The answer an alert starts the keyboard on shows its ring before any Tab.
TEST(AlertController, TheAnswerTheKeyboardStartsOnIsRingedBeforeAnyTab) {
  using S = AlertAction::Style;
  auto base = std::make_shared<ViewController>();
  Window window(base);
  window.makeKeyAndVisible();
  // Qt reports hasFocus() only for a widget in the active window, so without this wait the focus
  // check below could time out for reasons that have nothing to do with the alert.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Clears the window's mark that focus last moved by keyboard. If the mark is found set later,
  // presenting the alert set it and not some earlier key press.
  window.setAttribute(Qt::WA_KeyboardFocusChange, false);
  auto alert = std::make_shared<AlertController>("Leave without saving?", "What you typed is lost.");
  alert->addAction({"Cancel", S::cancel, {}});
  alert->addAction({"Save", S::defaultStyle, {}});
  alert->addAction({"Leave", S::destructive, {}});
  base->present(alert);
  auto* save = qobject_cast<QPushButton*>(alert->buttonFor("Save"));
  ASSERT_TRUE(save);
  // Focus is expected on the default-style answer, which sits between the cancelling and the
  // destructive one in the order of adding. It may arrive only once events are handled, hence the
  // polling.
  ASSERT_TRUE(QTest::qWaitFor([&] { return save->hasFocus(); }, 3000));
  QStyleOptionButton option;
  // initFrom() reads the focus state from the button and the keyboard mark from its window, the
  // same source a style option is filled from when the button is painted. The two flags are
  // therefore checked without comparing pixels.
  option.initFrom(save);
  EXPECT_TRUE(option.state & QStyle::State_HasFocus);
  EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange) << "Qt's style draws no ring without it";
  tavrine::test::saveScreenshot(*save->window(), "alert-answer-ringed.png");
  alert->dismiss(false);
}

TEST(ProgressHUD, FlashCallsItsCompletionOnceAfterTheDelay) {
  QWidget host;
  host.resize(300, 200);
  host.show();
  auto& hud = ProgressHUD::shared();
  int calls = 0;
  // A finished call adds 1 and an unfinished one 100, so the single number tells the outcomes
  // apart: 1 is one finished call, 2 is two of them, 100 is one that was cut short.
  hud.flash({HUDContent::Kind::success, "Saved"}, 0.05, &host, [&](bool finished) { calls += finished ? 1 : 100; });
  EXPECT_TRUE(hud.isOnScreen());
  EXPECT_EQ(hud.hostView(), &host);
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls != 0; }, 3000));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(hud.isOnScreen());

  hud.gracePeriod = 0.2;  // hidden within the grace period: never on screen
  hud.show({HUDContent::Kind::labeledProgress, "Loading"}, &host);
  EXPECT_FALSE(hud.isOnScreen());
  hud.hide();
  // Waits 250 ms, longer than the grace period of 200 ms. A delayed appearance that hide() had
  // failed to cancel would have happened by now and would be seen in the next check.
  QTest::qWait(250);
  EXPECT_FALSE(hud.isOnScreen());
  // The HUD is one shared object, so a grace period left at 0.2 would also delay it for whatever
  // shows it next.
  hud.gracePeriod = 0;
}

TEST(BannerPresenter, ShowsTheCardForItsDurationOnly) {
  QWidget host;
  host.resize(500, 400);
  host.show();
  BannerCard card;
  card.body = "Copied";
  card.symbolName = "doc.on.clipboard";
  QWidget* w = BannerPresenter::show(card, 0.05, &host);
  EXPECT_EQ(BannerPresenter::current(), w);
  EXPECT_EQ(w->parentWidget(), &host);
  // Asks the presenter and not w, because the card is deleted when its time is over and the raw
  // pointer would then be left dangling.
  EXPECT_TRUE(QTest::qWaitFor([] { return BannerPresenter::current() == nullptr; }, 3000));
}

// A card without a container is drawn on the program's main window, in a row
// of its own at the window's foot (so it covers none of the window's controls,
// and the content keeps its place while it shows), also while another window has the
// focus or none is shown yet; never as a window of its own at the screen's corner.
TEST(BannerPresenter, ACardWithoutAContainerIsDrawnOnTheMainWindowOverNoControl) {
  QMainWindow main;
  main.addToolBar(new QToolBar(&main));
  auto* content = new QWidget(&main);
  auto* topButton = new QPushButton(QStringLiteral("Translations"), content);
  topButton->move(300, 0);  // the content's first row of controls, as a key editor's page buttons
  main.setCentralWidget(content);
  main.resize(700, 500);
  QWidget other;  // another window, in front
  other.resize(200, 100);
  BannerCard card;
  card.title = "Your sign-in will not be remembered";
  card.body = "Sign in again at the next start.";
  // Before any window is shown, the card waits for one.
  QPointer<QWidget> early = BannerPresenter::show(card, 5);
  // A QPointer becomes null by itself when its widget is deleted. That lets the checks below see a
  // card being replaced or running out without touching a dead object.
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->isVisible());
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // Measured after the window is exposed, when the layout has given the content its size, and
  // before waiting for the card, whose row takes height away from the content.
  const int contentTop = content->y();
  const int contentHeight = content->height();
  ASSERT_TRUE(QTest::qWaitFor([&] { return early && early->isVisible(); }, 3000));
  EXPECT_EQ(early->window(), &main);
  other.show();
  other.activateWindow();
  // Called without a container just after another window was brought to the front, so the card
  // must find the main window by some way other than the current focus.
  QPointer<QWidget> w = BannerPresenter::show(card, 0.3);
  ASSERT_TRUE(w);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !early; }, 1000)) << "a new card replaces the one shown";
  // Being visible is not enough here: the content may be given its smaller height a little later
  // than the card is shown, and the position checks below need both to have settled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w && w->isVisible() && content->height() < contentHeight; }, 1000))
      << "the content makes room for the card";
  EXPECT_EQ(content->y(), contentTop) << "at its foot: the content keeps its place";
  // The content's last pixel row is y + height - 1. With y at 30 and a height of 400 that is row
  // 429, so the card may begin at row 430 at the earliest.
  EXPECT_GT(w->mapTo(&main, QPoint(0, 0)).y(), content->y() + content->height() - 1) << "the card is below the content";
  EXPECT_EQ(w->window(), &main);
  EXPECT_FALSE(w->isWindow());
  // The card and the controls have different parents, so their positions are mapped to the main
  // window's coordinates before they are compared.
  const QRect drawn(w->mapTo(&main, QPoint(0, 0)), w->size());
  EXPECT_TRUE(main.rect().contains(drawn));
  for (QWidget* control : main.findChildren<QWidget*>()) {
    // Leaves out what may rightly share the card's area: hidden widgets, the card itself, the
    // widgets inside it and the containers that hold it.
    if (!control->isVisible() || control == w || w->isAncestorOf(control) || control->isAncestorOf(w)) continue;
    // Of the rest, only widgets a user can act on count. Plain containers and labels that take no
    // focus are passed over, but a button is kept even when it refuses focus.
    if (control->focusPolicy() == Qt::NoFocus && !qobject_cast<QAbstractButton*>(control)) continue;
    EXPECT_FALSE(drawn.intersects(QRect(control->mapTo(&main, QPoint(0, 0)), control->size())))
        << control->metaObject()->className() << " is covered";
  }
  tavrine::test::saveScreenshot(main, "banner-on-the-main-window.png");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }, 3000)) << "the card goes after its time";
  EXPECT_TRUE(QTest::qWaitFor([&] { return content->height() == contentHeight; }, 1000)) << "and its row with it";
  // Searches by object name, so the unnamed tool bar that the test added itself does not count as
  // a leftover row.
  EXPECT_TRUE(main.findChildren<QToolBar*>(QStringLiteral("bannerRow")).isEmpty());
  QTest::qWait(50);
  tavrine::test::saveScreenshot(main, "banner-gone.png");
}

// A main window closed while its notice shows takes the notice with it.
TEST(BannerPresenter, AWindowClosedUnderItsNoticeTakesItAlong) {
  // Made on the heap so that the test can delete it while the card, due to stay for 5 seconds, is
  // still up. Qt deletes children with their parent; the presenter must notice this too, or
  // current() would return a pointer to a deleted card.
  auto* main = new QMainWindow;
  main->setCentralWidget(new QWidget(main));
  main->show();
  BannerCard card;
  card.body = "The team server refused a change";
  QPointer<QWidget> w = BannerPresenter::show(card, 5, main);
  ASSERT_TRUE(w);
  delete main;
  EXPECT_FALSE(w);
  EXPECT_EQ(BannerPresenter::current(), nullptr);
}

TEST(SearchBar, ReportsEditsAtOnceAndTheDebouncedTextOnce) {
  SearchBar bar;
  bar.show();
  std::vector<std::string> edits, debounced;
  bar.textDidChange = [&](const std::string& t) { edits.push_back(t); };
  bar.debouncedTextDidChange = [&](const std::string& t) { debounced.push_back(t); };
  // Three key presses give three immediate reports, but the debounced one is to come only after 60
  // ms of quiet, so "a" and "ab" are never delivered through it.
  bar.setDebounceMs(60);
  int searches = 0;
  bar.searchButtonClicked = [&] { ++searches; };
  QTest::keyClicks(bar.field(), "abc");
  EXPECT_EQ(edits.size(), 3u);
  EXPECT_TRUE(debounced.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !debounced.empty(); }, 3000));
  EXPECT_EQ(debounced, (std::vector<std::string>{"abc"}));
  QTest::keyClick(bar.field(), Qt::Key_Return);
  EXPECT_EQ(searches, 1);
}

TEST(Pasteboard, RoundTripsText) {
  // The line break has to come back unchanged, not as a space or another line ending.
  Pasteboard::setString("Title\nBody");
  EXPECT_EQ(Pasteboard::string(), "Title\nBody");
}

TEST(DropInteraction, TakesImageFilesAsImagesAndOtherFilesAsFiles) {
  QWidget area;
  DropInteraction drop(&area);
  // Attaching the interaction is what makes the widget accept drops; the test does not switch it
  // on itself.
  EXPECT_TRUE(area.acceptDrops());
  auto dir = tavrine::test::makeTempDir();
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  const QString png = QString::fromStdString((dir / "icon.png").string());
  ASSERT_TRUE(img.save(png));
  const QString strings = QString::fromStdString((dir / "Localizable.strings").string());
  QFile f(strings);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\"a\" = \"b\";");
  f.close();

  std::string imageName;
  std::vector<DroppedFile> files;
  // The name is recorded only for an image that is not null, so the match on "icon.png" below also
  // shows that the file was really read as a picture.
  drop.imageDropped = [&](const QImage& i, const std::string& name) { imageName = i.isNull() ? "" : name; };
  drop.filesDropped = [&](const std::vector<DroppedFile>& list) { files = list; };
  QMimeData image, text, none;
  image.setUrls({QUrl::fromLocalFile(png)});
  text.setUrls({QUrl::fromLocalFile(strings)});
  none.setText("plain text");
  drop.performDrop(image);
  EXPECT_EQ(imageName, "icon.png");
  drop.performDrop(text);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "Localizable.strings");
  EXPECT_FALSE(drop.canHandle(none));
  // Turns off only the general files. An image takes its own route and must still be accepted,
  // while a payload without file URLs is refused even with files allowed.
  drop.acceptsFiles = false;
  EXPECT_FALSE(drop.canHandle(text));
  EXPECT_TRUE(drop.canHandle(image));
}

TEST(FilePicker, AsksTheResponderInPlaceOfAPanel) {
  FilePickerRequest seen;
  // The responder stays installed beyond a single request and refers to the local variable seen.
  // It has to be removed before the test ends, also because the next test needs the real panel.
  FilePicker::setResponder([&](const FilePickerRequest& r) {
    seen = r;
    return std::vector<std::string>{"/tmp/a.png"};
  });
  std::vector<std::string> got;
  // With a responder the answer comes before present() returns: got is compared below without
  // running the event loop in between.
  FilePicker::present(nullptr, {FilePickerRequest::Mode::openFiles, "Choose", {"png"}, false, {}, {}, {}},
                      [&](const std::vector<std::string>& p) { got = p; });
  FilePicker::setResponder(nullptr);
  EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a.png"}));
  EXPECT_EQ(seen.allowedExtensions, (std::vector<std::string>{"png"}));
}

// The real panel by keys, waited for and not: a whole path typed (the name's
// completion list opens over the panel), then Return, twice for a folder, whose list
// takes the first. The answer is the path, and the window the panel was opened over is
// the active one again, its control focused, so that the next key acts there.
TEST(FilePicker, APathTypedAndReturnAnswerAndGiveTheWindowBack) {
  const auto dir = tavrine::test::makeTempDir("file-picker-typed");
  std::filesystem::create_directory(dir / "folder");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a panel can list it.
  std::ofstream(dir / "notes.txt") << "notes";
  QWidget window;
  auto* opener = new QPushButton("Open", &window);
  window.resize(400, 300);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  struct Case {
    FilePickerRequest::Mode mode;
    const char* name;
    bool waited;
  };
  using M = FilePickerRequest::Mode;
  for (const Case& c : {Case{M::openFiles, "notes.txt", true}, Case{M::openFiles, "notes.txt", false},
                        Case{M::openFolder, "folder", true}}) {
    const std::string path = (dir / c.name).string();
    SCOPED_TRACE(path + (c.waited ? " waited" : " answered later"));
    opener->setFocus();
    // Has to be arranged before the panel opens, because choose() returns only once there is an
    // answer and nothing after it could type. The last argument is the number of Return presses,
    // two for the folder.
    const auto typed = tavrine::test::typeIntoNextFileDialog(QString::fromStdString(path), c.mode == M::openFolder ? 2 : 1);
    FilePickerRequest request;
    request.mode = c.mode;
    // An optional keeps "not answered yet" apart from an answer without paths; the wait below
    // depends on that difference.
    std::optional<std::vector<std::string>> answer;
    if (c.waited) {
      answer = FilePicker::choose(&window, request);
    } else {
      FilePicker::present(&window, request, [&](const std::vector<std::string>& paths) { answer = paths; });
    }
    ASSERT_TRUE(tavrine::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(typed->listOpened);
    EXPECT_EQ(*answer, std::vector<std::string>{path});
    // The window system hands activation back in its own time, so this is polled. The focused
    // control is checked afterwards, since there is no focus widget to speak of until a window is
    // active.
    EXPECT_TRUE(tavrine::test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_EQ(QApplication::focusWidget(), opener);
  }
}

TEST(MenuAndSymbols, MenusKeepTheirStructureAndSymbolsDraw) {
  int ran = 0;
  Menu menu;
  menu.add(MenuAction{"Edit", "pencil", false, false, false, [&] { ++ran; }});
  Menu more{"More", "", false, {}};
  more.add(MenuAction{"Delete", "trash", true, false, false, {}});
  menu.add(more);
  QWidget parent;
  QMenu* q = buildMenu(menu, &parent);
  // The submenu counts as one entry of its parent: two actions at the top, and "Delete" reached
  // through the second one's own menu.
  ASSERT_EQ(q->actions().size(), 2);
  EXPECT_EQ(q->actions()[1]->menu()->actions()[0]->text(), "Delete");
  q->actions()[0]->trigger();
  EXPECT_EQ(ran, 1);

  for (const char* name : {"chevron.left", "questionmark", "sidebar.left", "arrow.triangle.2.circlepath",
                           "doc.on.clipboard", "plus"}) {
    QImage img = renderSymbol(name, 24, Qt::black);
    ASSERT_FALSE(img.isNull()) << name;
    // An image can be valid and still blank, so pixels with any opacity are counted. More than 10
    // of the 24 x 24 = 576 must be inked.
    int inked = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) inked += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(inked, 10) << name;
  }
  EXPECT_TRUE(symbolIcon("no.such.symbol").isNull());

  // A filled disc's mark reads on a light tint (a dark palette's) as on a dark one: cut out of the disc.
  struct Mark {
    const char* name;
    QPoint onMark, onDisc;  // in a 48-pixel picture
  };
  // Each symbol is sampled at two points. For the cross, (24, 24) is the centre, where its strokes
  // meet, and (24, 10) lies 14 pixels above it on the bare disc.
  for (const Mark& m : {Mark{"checkmark.circle.fill", {22, 31}, {12, 24}}, Mark{"xmark.circle.fill", {24, 24}, {24, 10}}})
    for (const QColor tint : {QColor(Qt::black), QColor(0xef, 0xf0, 0xf1)}) {
      SCOPED_TRACE(::testing::Message() << m.name << " tinted " << tint.name().toStdString());
      const QImage img = renderSymbol(m.name, 48, tint);
      EXPECT_EQ(qAlpha(img.pixel(m.onDisc)), 255);
      // An alpha below 64 of 255 leaves room for softened edges, yet rules out a mark painted in a
      // solid colour. Such a mark could match one of the two tints and disappear.
      EXPECT_LT(qAlpha(img.pixel(m.onMark)), 64) << "the mark shows what lies behind the disc";
    }
}

// A dark palette as a desktop theme can hand it: the placeholder left black at half
// strength, made for a light field. The fields' placeholders are made readable from
// the palette's text; a placeholder that reads already is kept.
TEST(ReadablePalette, APlaceholderThatVanishesOnADarkFieldIsMadeFromTheText) {
  // Nothing below refers to it again; it is built for what its constructor sets up, and so comes
  // before the palettes are applied.
  ViewController installs;  // as the program's first screen does
  QPalette dark(QColor(0x31, 0x36, 0x3b));
  dark.setColor(QPalette::Base, QColor(0x23, 0x26, 0x29));
  dark.setColor(QPalette::Text, QColor(0xef, 0xf0, 0xf1));
  // Half-transparent black over the base (35, 38, 41) comes out near (17, 19, 20), almost black on
  // almost black.
  dark.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
  tavrine::test::ApplicationPalette themed(dark);
  QLineEdit field;
  field.setPlaceholderText("Search");
  field.resize(240, 30);
  field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
  const QColor base = field.palette().color(QPalette::Base);
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    // A placeholder colour may be translucent, so contrast is measured on the colour it gives when
    // laid over the field, not on its raw value.
    const QColor shown = drawnOver(field.palette().color(group, QPalette::PlaceholderText), base);
    EXPECT_GE(tavrine::test::luminanceContrast(shown, base), 3.0) << shown.name().toStdString();
    EXPECT_LT(tavrine::test::luminanceContrast(shown, base),
              tavrine::test::luminanceContrast(field.palette().color(QPalette::Text), base))
        << "still dimmer than the text";
  }
  tavrine::test::saveScreenshot(field, "placeholder-dark-palette.png");

  QPalette light(QColor(0xef, 0xef, 0xef));
  // This opaque grey has a contrast of about 5 on a white field, above the 3.0 asked for earlier,
  // so it must come through exactly as given.
  light.setColor(QPalette::PlaceholderText, QColor(0x70, 0x70, 0x70));
  tavrine::test::ApplicationPalette plain(light);
  EXPECT_EQ(QApplication::palette().color(QPalette::PlaceholderText), QColor(0x70, 0x70, 0x70));
}

// A column narrower than its title (Manage terms beside the term it edits): the back button
// first gives up its words for the title; narrower still, the title ends in an ellipsis inside
// the bar, the whole title its tool tip and its name.
TEST(NavigationBar, ATitleWiderThanItsColumnEndsInAnEllipsisWithinTheBar) {
  // The bar is handed a plain pointer to the item. Declaring the item first makes it outlive the
  // bar, as locals are destroyed in reverse order.
  NavigationItem item;
  item.setTitle("Manage terms");
  item.setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonItem::SystemItem::add));
  NavigationBar bar;
  bar.setItem(&item, QStringLiteral("Project"));
  bar.resize(180, 36);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QLabel* title = nullptr;
  for (auto* label : bar.findChildren<QLabel*>())
    if (label->text() == "Manage terms") title = label;
  ASSERT_TRUE(title);
  EXPECT_EQ(bar.backButton()->toolButtonStyle(), Qt::ToolButtonIconOnly) << "the back button keeps its words";
  // The words dropped from the button remain available as its tool tip.
  EXPECT_EQ(bar.backButton()->toolTip(), bar.backButton()->text());
  EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text())) << "the title is cut beside a bare chevron";
  // Leaves room for half the title at most. With buttons 30 pixels wide and a title of 80, the bar
  // is 30 + 30 + 40 = 100 pixels wide.
  bar.resize(bar.backButton()->width() + bar.buttonFor(item.rightBarButtonItem().get())->width() +
                 title->fontMetrics().horizontalAdvance(title->text()) / 2,
             36);
  // Lets pending layout work run, so that the geometry read next belongs to the new width.
  QCoreApplication::processEvents();
  EXPECT_LE(title->geometry().right(), bar.buttonFor(item.rightBarButtonItem().get())->geometry().left())
      << "the title runs under the add button";
  EXPECT_GE(title->geometry().left(), bar.backButton()->geometry().right());
  // text() still measures as the whole title while the label is drawn short, so the two widths can
  // be compared.
  EXPECT_LT(title->width(), title->fontMetrics().horizontalAdvance(title->text())) << "the column is narrower";
  EXPECT_EQ(title->toolTip(), "Manage terms");
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(title);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->text(QAccessible::Name), "Manage terms");
  tavrine::test::saveScreenshot(bar, "navigation-bar-narrow-title.png");

  // Widens the same bar again, to check that the cut and its tool tip are undone and do not linger
  // from the narrow state.
  bar.resize(400, 36);
  QCoreApplication::processEvents();
  EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
  EXPECT_TRUE(title->toolTip().isEmpty()) << "a title shown whole needs no tip";
}
