// The statuses, tags and glossary screens in a window: the statuses list with the
// form it opens and the save it stores, the tags list, and a glossary term's form
// with a translation row per project language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include <unicode/locid.h>

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/key/metadata/TermProvider2.h"
#include "Tavrine/translations/settings/screens/ColorSelectionRows.h"
#include "Tavrine/translations/settings/screens/StatusTagCells.h"
#include "Tavrine/translations/settings/screens/TranslationSettingsScreens.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/settings/screens/EntityCard.h"
#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/ui_kit/controls/PrebuiltColors.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace translation_settings_screens_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;

// What an image view draws: its visible pixels and their colours.
// The stroke of the no-colour mark.
const QColor kNoColourStroke(0xd7, 0x00, 0x15);

// pixels is always the size of colours when drawnIn() fills it: one entry for each visible pixel,
// repeats included.
struct Drawn {
  int pixels = 0;
  std::vector<QColor> colours;
  // Counts pixels near a colour rather than equal to it, since smoothing shifts edge pixels. Each
  // channel may differ by up to 39: for #0ca000, which is 12, 160, 0, a pixel of 30, 140, 20
  // counts, while the no-colour stroke of 215, 0, 21 does not.
  int ofColour(const QColor& c) const {
    return static_cast<int>(std::count_if(colours.begin(), colours.end(), [&](const QColor& p) {
      return std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 && std::abs(p.blue() - c.blue()) < 40;
    }));
  }
};
// Renders the widget and its children onto a transparent canvas. The flags leave out
// DrawWindowBackground, so the window's own background does not count as something drawn.
Drawn drawnIn(QWidget& view) {
  Drawn drawn;
  QPixmap canvas(view.size());
  canvas.fill(Qt::transparent);
  view.render(&canvas, {}, {}, QWidget::DrawChildren);
  const QImage image = canvas.toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (const QColor c = image.pixelColor(x, y); c.alpha() > 128) {
        // Only pixels more than half opaque get here, which leaves out the faint rim of smoothed
        // shapes.
        ++drawn.pixels;
        drawn.colours.push_back(c);
      }
  return drawn;
}

// Runs a screen in a real window against a test backend. Every test gets its own backend, scope,
// permissions and scheduler; the test body builds a provider and an adapter on them, makes the
// screen and passes it to show().
class TranslationSettingsScreens : public ::testing::Test {
 protected:
  // Process-wide setup, done once before the first test. The screens deliver to the main
  // scheduler, so it has to be there before any of them is made. The fixed ICU locale keeps the
  // results from depending on the machine's language.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // The screen becomes the root of a navigation controller, so a form it opens can be found as
  // nav's top controller. The fixed size keeps the screenshots and the number of cards in a line
  // comparable between runs.
  void show(std::shared_ptr<BaseViewController> root) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(760, 640);
    window->makeKeyAndVisible();
  }
  // Builds the adapter of any of the three forms, since they take the same arguments. Both
  // scheduler arguments are the one serial queue, so the form's background work runs in order.
  template <class Form>
  std::shared_ptr<Form> form() {
    return std::make_shared<Form>(generic, generic, permissions, scope, std::make_shared<test::FixedIds>());
  }

  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  // The client is made from the backend, so the backend has to be declared first.
  test::Backend backend;
  test::Client client = backend.client("member");
  // Declared before the window, so it is destroyed after it: members go in reverse order.
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

TEST_F(TranslationSettingsScreens, StatusesListOpensTheFormAndStoresItsSave) {
  auto provider = std::make_shared<StatusProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                    std::make_shared<test::FakeRemoteSync>());
  auto list = std::make_shared<ManageStatusAdapter>(generic, client.networkScheduler, provider, scope, permissions);
  auto screen = makeManageStatusScreen(generic, list, [this] { return form<CreateStatusAdapter>(); });
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  // Section 0 holds the cards and section 1 the create card. The provider starts without statuses,
  // so the create card is the first item to wait for.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(1) == 1; }));
  auto status = StatusViewModel::makeEmpty();
  status.projectId = "p1";
  // Sent as Reviewed, then Needs work; the list shows Needs work first, so index 0 below is not
  // the first one sent.
  for (auto [id, name, colour] : {std::tuple{"s1", "Reviewed", RgbaColor{0.2, 0.6, 0.3, 1}},
                                  std::tuple{"s2", "Needs work", RgbaColor{0.9, 0.4, 0.1, 1}}}) {
    status.id = id;
    status.name = name;
    status.statusColor = colour;
    // Enters through the subject the list listens to for saved records. The result comes back
    // asynchronously, hence the wait for two cards.
    list->entityModificationSubject.onNext(
        entityPayload(ui::AnyHashable(status), EntityType::translationStatus, TransactionMode::createOrUpdate));
  }
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 2; }));
  test::saveSettledScreenshot(*window, "settings-statuses.png");
  {
    // The create card lines up with the status cards above it.
    auto* first = dynamic_cast<StatusCell*>(view->cellForItem({0, 0}));
    auto* create = dynamic_cast<CreateNewCCell*>(view->cellForItem({1, 0}));
    ASSERT_TRUE(first && create);
    // Both frames are brought into the viewport's coordinates, as the two cards have different
    // parents and their own positions could not be compared.
    auto frameOf = [&](QWidget* w) { return QRect(w->mapTo(view->viewport(), QPoint()), w->size()); };
    const QRect card = frameOf(first->cardBackground), add = frameOf(create->createNewButtonContainer);
    EXPECT_EQ(add.left(), card.left());
    EXPECT_EQ(add.width(), card.width());
    EXPECT_GT(add.top(), card.bottom());
  }

  // A card opens its status for editing.
  auto* card = dynamic_cast<StatusCell*>(view->cellForItem({0, 0}));
  ASSERT_TRUE(card);
  // Reports an edit request straight from the card, without clicking its button.
  card->report(CardRequest::edit);
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<SettingsFormViewController*>(nav->topViewController()); }));
  auto* editor = static_cast<SettingsFormViewController*>(nav->topViewController());
  // The static cast relies on this screen having been opened by the list above, whose factory
  // makes CreateStatusAdapter forms.
  auto adapter = std::static_pointer_cast<CreateStatusAdapter>(editor->createEntityAdapter);
  EXPECT_EQ(adapter->formName(), "Needs work");
  ASSERT_TRUE(test::waitUntil([&] { return editor->title() == "Edit status"; }));
  // A colour code typed shows at once in the row's icon and swatch.
  EntityColorSelectionCell* hex = nullptr;
  // The colour row is a cell made by the collection view as it lays out, so it is looked up again
  // until it exists and its field is visible.
  ASSERT_TRUE(test::waitUntil([&] {
    hex = editor->view()->findChild<EntityColorSelectionCell*>();
    return hex && hex->hexColorTextField->isVisible();
  }));
  QTest::mouseClick(hex->hexColorTextField, Qt::LeftButton, {}, hex->hexColorTextField->rect().center());
  hex->hexColorTextField->selectAll();
  // Typed with the leading "#", as a pasted code would have it; the colour has to come out the
  // same as for the six digits alone.
  QTest::keyClicks(hex->hexColorTextField, "#0ca000");
  EXPECT_EQ(hex->entityIcon->tintColor().name().toStdString(), "#0ca000");
  // Grabs the swatch and reads its middle pixel, which shows what is painted and not just the
  // colour that was set.
  EXPECT_EQ(hex->rightInputGroupBackground->grab().toImage().pixelColor(hex->rightInputGroupBackground->rect().center()).name().toStdString(),
            "#0ca000");
  EXPECT_EQ(hex->entityIcon->imageName(), std::optional<std::string>("template_icon_status"));
  // The row changes at once, checked above without waiting, but the form takes the colour
  // asynchronously. It is compared as a name because the channels pass through fractions.
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formColor() && qColorOf(*adapter->formColor()).name() == "#0ca000"; }));
  test::saveSettledScreenshot(*window, "settings-status-form-typed-colour.png");
  // Leaves "0ca00", five digits, which is not a colour: the icon has to change to the mark at
  // once.
  QTest::keyClick(hex->hexColorTextField, Qt::Key_Backspace);
  EXPECT_EQ(hex->entityIcon->imageName(), std::optional<std::string>("icon_missing_color")) << "five digits are no colour";
  {
    // The no-colour mark shows, in its own colours: not in the colour just unmade,
    // in the icon and in the swatch.
    const Drawn drawn = drawnIn(*hex->entityIcon);
    EXPECT_GT(drawn.pixels, 20) << "the no-colour mark draws nothing";
    EXPECT_EQ(drawn.ofColour(QColor("#0ca000")), 0) << "the no-colour mark wears the last colour";
    const Drawn swatch = drawnIn(*hex->rightInputGroupBackground);
    EXPECT_EQ(swatch.ofColour(QColor("#0ca000")), 0) << "the swatch keeps the last colour";
    EXPECT_GT(swatch.ofColour(kNoColourStroke), 0) << "the swatch shows no no-colour mark";
  }
  test::saveSettledScreenshot(*window, "settings-status-form-no-colour.png");
  // The form has to lose its colour too, or a save would store one the row no longer shows.
  EXPECT_TRUE(test::waitUntil([&] { return !adapter->formColor(); }));
  // From here the form is driven through its adapter. It needs a colour again after the field was
  // left with five digits, and the new name is what the list is searched for below.
  adapter->didPickColor(QColor(40, 90, 200));
  adapter->didChangeName("Needs more work", TextFieldPurpose::name);
  QPushButton* save = editor->macStyleBottomBar->primaryButton;
  // The button becomes enabled only once the form has taken in the changes, so clicking earlier
  // would do nothing.
  ASSERT_TRUE(test::waitUntil([&] { return save->isEnabled(); }));
  test::saveSettledScreenshot(*window, "settings-status-form.png");
  QTest::mouseClick(save, Qt::LeftButton);
  // The save is done when the form has closed, the list is on top again and its first card carries
  // the new name. The card is looked up on each try because a reload may put another cell in its
  // place.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* first = dynamic_cast<StatusCell*>(view->cellForItem({0, 0}));
    return nav->topViewController() == screen.get() && first && first->viewModel &&
           first->viewModel->name == "Needs more work";
  }));
  // Still two: the save changed the status and did not add a third.
  EXPECT_EQ(view->numberOfItems(0), 2);
}

// A row with no colour (an empty field, a record without one) shows the
// no-colour mark, not an untinted hole.
TEST_F(TranslationSettingsScreens, AColourRowWithoutAColourShowsTheNoColourMark) {
  // The cell comes without a parent, so the test owns it; the unique_ptr deletes it at the end.
  std::unique_ptr<EntityColorSelectionCell> row(loadCellFromNib<EntityColorSelectionCell>());
  row->resize(360, 44);
  row->show();
  // An empty text and no colour, as for a record without one. The empty delegate shows that the
  // row draws without anyone to report to.
  row->configure(EntityColorSelectionViewModel{"", std::nullopt, "FFFFFF", "template_icon_status"}, {});
  EXPECT_EQ(row->entityIcon->imageName(), std::optional<std::string>("icon_missing_color"));
  EXPECT_GT(drawnIn(*row->entityIcon).pixels, 20) << "the row shows no mark";
  EXPECT_GT(drawnIn(*row->rightInputGroupBackground).ofColour(kNoColourStroke), 0) << "the swatch shows no mark";
  test::saveSettledScreenshot(*row, "settings-colour-row-without-colour.png");
  // The field and the swatch are named in words, not by the "#" beside them.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(row->hexColorTextField)->text(QAccessible::Name), "Color");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(row->rightInputGroupBackground)->text(QAccessible::Name),
            "Copy color");
  // The same row is given a colour next, as happens on reuse. 0.047 of 255 is about 12, hex 0c,
  // and 0.627 is about 160, hex a0, so the colour matches the text 0CA000.
  row->configure(EntityColorSelectionViewModel{"0CA000", RgbaColor{0.047, 0.627, 0, 1}, "FFFFFF", "template_icon_status"}, {});
  EXPECT_EQ(row->entityIcon->imageName(), std::optional<std::string>("template_icon_status"));
  EXPECT_GT(drawnIn(*row->entityIcon).ofColour(QColor("#0ca000")), 0) << "the status mark wears its colour";
  const Drawn swatch = drawnIn(*row->rightInputGroupBackground);
  // The mark lies in the swatch as a view of its own, so a row that only recoloured the swatch
  // would still show it.
  EXPECT_EQ(swatch.ofColour(kNoColourStroke), 0) << "the no-colour mark stays over a colour";
  EXPECT_GT(swatch.ofColour(QColor("#0ca000")), 0);
}

// The colour rows by keyboard, as a screen reader hears them: the hex field and the copy
// button by name; the palette one Tab stop, entered on the chosen swatch (else the first);
// the arrows move from swatch to swatch as they stand, each told once as an item named by
// its colour, ticked only while it is the chosen one, and pick nothing; Return and Space
// pick the swatch (told as its tick changing) and the hex row follows, as after a click.
TEST_F(TranslationSettingsScreens, ThePaletteIsOneTabStopWalkedByArrowsAndPickedByKeysOrAClick) {
  // No status is passed, so this is the form of a new one; the adapter is kept to read what the
  // form has taken in.
  auto adapter = form<CreateStatusAdapter>();
  auto screen = makeCreateStatusScreen(generic, adapter, std::nullopt);
  show(screen);
  // Keyboard focus and focus events depend on the window being active, so nothing is typed before
  // that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ui::CollectionView* list = screen->mainCollectionView;
  // The section number is the enumerator's value, the same order coloredFormLayout() counts on.
  const int palette = static_cast<int>(CreateStatusSection::colorPicker);
  EntityColorSelectionCell* hex = nullptr;
  // Waits for the hex row, for the 66 swatches and for the first swatch's cell, since items can be
  // counted before their cells are made.
  ASSERT_TRUE(test::waitUntil([&] {
    hex = list->findChild<EntityColorSelectionCell*>();
    return hex && hex->isVisible() && list->numberOfItems(palette) == 66 && list->cellForItem({palette, 0});
  }));
  // The form puts the keyboard in a text field by itself. The Tab steps below count from there, so
  // the test cannot go on without it.
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }))
      << "the name field did not take the keyboard";
  const auto code = [](int i) { return std::string(rawValue(allPrebuiltColors()[i])); };
  // The name a swatch is expected to be announced by: the code in lower case after "Color #", so
  // 0CA000 would be "Color #0ca000".
  const auto named = [&](int i) { return QStringLiteral("Color #%1").arg(QString::fromStdString(code(i)).toLower()); };
  // Counts the swatches whose top edge is that of the first one. The number depends on the width
  // of the window, so it is measured and not written down.
  int perLine = 1;
  while (list->rectForItem({palette, perLine}).top() == list->rectForItem({palette, 0}).top()) ++perLine;
  ASSERT_GT(perLine, 2);
  // With 10 swatches to a line this is index 11. Right and Left go to 12 and back, Down and Up to
  // 21 and back, then Up reaches 1 and Left reaches 0, where the edges are tried.
  const int start = perLine + 1;  // second line, second swatch: every arrow leads somewhere

  // Records the accessibility events sent from here on; the checks below read it.
  test::AccessibleEventLog told;
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    // Cleared before each key, so the log holds only what that key caused. The key goes to
    // whichever widget has the focus, and the short wait lets queued events arrive.
    told.clear();
    QTest::keyClick(QApplication::focusWidget(), k, m);
    QTest::qWait(20);
  };
  // Checks the event and the state separately: exactly one focus event, with this role and name,
  // and then the same role and name when the focus is asked for. Two events for one move would be
  // read out twice.
  auto expectFocusOn = [&](const QString& name, QAccessible::Role role, const char* after) {
    const auto focus = told.focusEvents();
    ASSERT_EQ(focus.size(), 1u) << after << ": " << told.lastFocusSpoken().toStdString();
    EXPECT_EQ(focus[0].role, role) << after;
    EXPECT_EQ(focus[0].name.toStdString(), name.toStdString()) << after;
    EXPECT_EQ(test::spokenFocus().toStdString(), QStringLiteral("%1 %2").arg(int(role)).arg(name).toStdString()) << after;
  };
  // A swatch told as the focus: ticked only while chosen.
  auto expectSwatch = [&](int i, bool chosen, const char* after) {
    expectFocusOn(named(i), QAccessible::ListItem, after);
    const auto focus = told.lastFocus();
    // A failed ASSERT in expectFocusOn() leaves only that lambda, so the log may have no focus
    // event here.
    if (!focus) return;
    EXPECT_TRUE(focus->state.checkable) << after;
    EXPECT_EQ(bool(focus->state.checked), chosen) << after;
    // The focused widget has to be the cell itself, not a child of it or the collection view.
    EXPECT_EQ(QApplication::focusWidget(), list->cellForItem({palette, i})) << after;
  };

  key(Qt::Key_Tab);
  expectFocusOn("Color", QAccessible::EditableText, "Tab from the name");
  // Selects the old code first, so the typed one replaces it and is not added to it.
  QTest::keyClick(hex->hexColorTextField, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(hex->hexColorTextField, QString::fromStdString(code(start)));
  // The form must know the code before Tab goes on, because the palette is entered on the swatch
  // of the chosen colour.
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formHexText() == code(start); }));
  key(Qt::Key_Tab);
  // Between the field and the palette lies one more stop, the swatch that copies the code.
  expectFocusOn("Copy color", QAccessible::Button, "Tab from the hex field");
  key(Qt::Key_Tab);
  expectSwatch(start, true, "Tab into the palette: the chosen swatch");

  // One arrow key and the swatch it has to lead to.
  struct Move {
    Qt::Key key;
    int to;  // -1: the edge, nothing moves
    const char* what;
  };
  // Follows the focus through the table, so that a step at an edge can check it stayed where it
  // was.
  int at = start;
  for (const Move& move : std::initializer_list<Move>{{Qt::Key_Right, start + 1, "Right"},
                                                       {Qt::Key_Left, start, "Left"},
                                                       {Qt::Key_Down, start + perLine, "Down"},
                                                       {Qt::Key_Up, start, "Up"},
                                                       {Qt::Key_Up, 1, "Up to the first line"},
                                                       {Qt::Key_Up, -1, "Up at the top edge"},
                                                       {Qt::Key_Left, 0, "Left to the first swatch"},
                                                       {Qt::Key_Left, -1, "Left at the left edge"}}) {
    key(move.key);
    // At an edge nothing may be told: a repeated focus event would make a screen reader read the
    // same swatch again.
    if (move.to < 0) {
      EXPECT_TRUE(told.focusEvents().empty()) << move.what << ": " << told.lastFocusSpoken().toStdString();
      EXPECT_EQ(QApplication::focusWidget(), list->cellForItem({palette, at})) << move.what;
    } else {
      // Only the start swatch is ticked, as the arrows move the focus and not the choice.
      expectSwatch(move.to, move.to == start, move.what);
      at = move.to;
    }
    // Checked after each move, edges included: the hex text stays at the code typed before the
    // walk.
    EXPECT_EQ(adapter->formHexText(), code(start)) << move.what << " picked a colour";
  }

  // Space and Return pick the swatch the keyboard is on; the hex row follows.
  auto expectPicked = [&](int i, const char* how) {
    EXPECT_TRUE(told.focusEvents().empty()) << how << ": " << told.lastFocusSpoken().toStdString();
    // The event must name this swatch and report it checked. The swatch that loses its tick may
    // send one as well, which is why the log is searched and not compared.
    const bool tickTold = std::any_of(told.all().begin(), told.all().end(), [&](const auto& t) {
      return t.type == QAccessible::StateChanged && t.name == named(i) && t.state.checked;
    });
    EXPECT_TRUE(tickTold) << how << ": no tick told";
    // The form and the hex field are both waited for, since the pick travels through the form
    // before the field shows it.
    EXPECT_TRUE(test::waitUntil([&] {
      return adapter->formHexText() == code(i) && hex->hexColorTextField->text().toStdString() == code(i);
    })) << how << ": " << adapter->formHexText();
  };
  // The walk ended on swatch 0, so that is what Space picks.
  key(Qt::Key_Space);
  expectPicked(0, "Space");
  key(Qt::Key_Right);
  // Swatch 1 has the focus while 0 is the chosen one; it must not be told as ticked until Return
  // picks it.
  expectSwatch(1, false, "Right after the pick");
  key(Qt::Key_Return);
  expectPicked(1, "Return");
  test::saveSettledScreenshot(*window, "settings-status-palette-by-keyboard.png");

  // Backtab and Tab leave the palette in one step, and it is entered again on the chosen swatch.
  key(Qt::Key_Tab, Qt::ShiftModifier);
  // One step back from the palette is the copy button, not the swatch before this one.
  expectFocusOn("Copy color", QAccessible::Button, "Backtab out of the palette");
  key(Qt::Key_Tab);
  expectSwatch(1, true, "Tab into the palette again");
  key(Qt::Key_Tab);
  // What follows the palette is left open: it only has to be told once, have a name and not be
  // another swatch.
  ASSERT_EQ(told.focusEvents().size(), 1u) << told.lastFocusSpoken().toStdString();
  EXPECT_FALSE(qobject_cast<ColorCardCell*>(QApplication::focusWidget())) << "Tab stayed in the palette";
  EXPECT_FALSE(told.lastFocus()->name.isEmpty());

  // With a colour of no swatch, the palette is entered on its first swatch.
  QTest::mouseClick(hex->hexColorTextField, Qt::LeftButton, {}, hex->hexColorTextField->rect().center());
  QTest::keyClick(hex->hexColorTextField, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(hex->hexColorTextField, "123456");
  // 123456 is the code of no swatch, so the palette has nothing ticked once the form holds it.
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formHexText() == "123456"; }));
  // Two steps from the field: the copy button, then the palette.
  key(Qt::Key_Tab);
  key(Qt::Key_Tab);
  expectSwatch(0, false, "Tab into a palette with no chosen swatch");

  // A click on the middle of a swatch picks it and gives it the keyboard, as one focus. The
  // swatch picked last by Return: the hex row, typed in since, follows it all the same.
  auto* clicked = dynamic_cast<ColorCardCell*>(list->cellForItem({palette, 1}));
  // Swatch 1 was the last one picked and is unticked by the typed code. Choosing it again must
  // count as a new pick, which a check against the last picked swatch would swallow.
  ASSERT_TRUE(clicked);
  told.clear();
  QTest::mouseClick(clicked->cardColor, Qt::LeftButton, {}, clicked->cardColor->rect().center());
  expectFocusOn(named(1), QAccessible::ListItem, "a click");
  EXPECT_EQ(clicked->tick(), std::optional<bool>(true)) << "the clicked swatch is not ticked";
  // Only the clicked swatch is ticked; the first one, merely entered by Tab before, is not.
  EXPECT_EQ(list->cellForItem({palette, 0})->tick(), std::optional<bool>(false));
  // The typed 123456 has to be replaced in the form and in the field.
  EXPECT_TRUE(test::waitUntil([&] {
    return adapter->formHexText() == code(1) && hex->hexColorTextField->text().toStdString() == code(1);
  })) << adapter->formHexText() << " shown " << hex->hexColorTextField->text().toStdString();
}

// A status card and a tag card side by side, both in `colour`, shown.
struct ColouredCards {
  ColouredCards(const QColor& colour, const std::string& statusName, const std::string& tagName) {
    // The layout puts both cards under the strip, which then owns and deletes them; that is why
    // they are held as plain pointers.
    auto* line = new QHBoxLayout(&strip);
    line->addWidget(statusCard);
    line->addWidget(tagCard);
    auto status = StatusViewModel::makeEmpty();
    status.name = statusName;
    status.statusColor = rgbaColorOf(colour);
    // A status card shows its colour whatever the state says, so a default state will do.
    statusCard->configure(status, UiState{}, {});
    auto tag = TagViewModel::makeEmpty();
    tag.name = tagName;
    tag.tagColor = rgbaColorOf(colour);
    UiState coloured;
    // Without this flag a tag card hides its icon, and there would be no mark to look at.
    coloured.displayTagColor = true;
    tagCard->configure(tag, coloured, {});
    // Laid out and shown here, because the marks are measured and rendered by the tests.
    strip.resize(460, 60);
    strip.show();
  }

  // Declared first, so it exists before the constructor adds the cards to it.
  QWidget strip;
  StatusCell* statusCard = loadCellFromNib<StatusCell>();
  TagCell* tagCard = loadCellFromNib<TagCell>();
};

// Status and tag cards show a mark of their own, solid in the record's colour:
// not the catalogue's outline placeholder, nor each other's mark.
TEST_F(TranslationSettingsScreens, StatusAndTagCardsWearTheirOwnMarksInTheirColours) {
  const QColor colour(0x20, 0x60, 0xd0);
  ColouredCards cards(colour, "Reviewed", "onboarding");
  auto& [strip, statusCard, tagCard] = cards;
  // An image name the catalogue does not know yields its placeholder, the picture that a mark with
  // a missing asset would show too.
  const QImage placeholder = kitImage("no_such_image", 22).toImage();
  std::vector<QImage> marks;
  for (EntityCard* card : std::initializer_list<EntityCard*>{statusCard, tagCard}) {
    ASSERT_TRUE(card->cardImage->imageName());
    // Fetched from the catalogue untinted and at one size, so the images differ only if the marks
    // do.
    const QImage mark = kitImage(*card->cardImage->imageName(), 22).toImage();
    EXPECT_NE(mark, placeholder) << *card->cardImage->imageName() << " is the placeholder";
    marks.push_back(mark);
    const Drawn drawn = drawnIn(*card->cardImage);
    // A solid mark covers more than a quarter of the icon's area in the colour; an outline would
    // stay below that.
    const int area = card->cardImage->width() * card->cardImage->height();
    EXPECT_GT(drawn.ofColour(colour), area / 4) << *card->cardImage->imageName() << " is no solid mark in the colour";
  }
  // Index 0 is the status mark and 1 the tag mark, as in the loop.
  EXPECT_NE(marks[0], marks[1]) << "statuses and tags wear the same mark";
  test::saveSettledScreenshot(strip, "settings-status-and-tag-cards.png");
}

// Under a dark desktop palette a record's dark colour would sink into its card: the mark gets an edge that stands out.
TEST_F(TranslationSettingsScreens, UnderADarkPaletteADarkStatusOrTagMarkStandsOutFromItsCard) {
  // The dark palette has to be in place before the cards are made, since they may take colours
  // from it while being built.
  test::ApplicationPalette dark(test::darkDesktopPalette());
  const QColor navy(0x1f, 0x2a, 0x44);
  ColouredCards cards(navy, "Draft", "night");
  auto& [strip, statusCard, tagCard] = cards;
  // Gives the cards time to be laid out and painted before they are grabbed.
  QTest::qWait(50);
  for (EntityCard* card : std::initializer_list<EntityCard*>{statusCard, tagCard}) {
    const QImage image = strip.grab().toImage();
    const QRect mark(card->cardImage->mapTo(&strip, QPoint()), card->cardImage->size());
    // The icon's corner pixel serves as the card's colour, the one the mark has to stand out from.
    const QColor behind = test::pixelAt(image, mark.topLeft());
    EXPECT_GE(test::pixelsStandingOut(image, mark, behind, 3.0), 30)
        << *card->cardImage->imageName() << " on " << behind.name().toStdString();
    // The edge is an addition: a mark simply recoloured to something lighter would pass the check
    // above but fail this one.
    EXPECT_GT(drawnIn(*card->cardImage).ofColour(navy), 0) << "the mark still wears its colour";
  }
  test::saveSettledScreenshot(strip, "settings-status-and-tag-cards-dark.png");
}

// The tag list with three tags in colours of their own, then the form of a new tag opened from it.
TEST_F(TranslationSettingsScreens, TagsListShowsColouredTags) {
  auto provider = std::make_shared<TagProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                 std::make_shared<test::FakeRemoteSync>());
  auto list = std::make_shared<ManageTagsAdapter>(generic, client.networkScheduler, provider, scope, permissions);
  auto screen = makeManageTagsScreen(generic, list, [this] { return form<CreateTagAdapter>(); });
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  // As in the statuses list, the create card in section 1 tells that the list is ready.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(1) == 1; }));
  auto tag = TagViewModel::makeEmpty();
  tag.projectId = "p1";
  for (auto [id, name, colour] : {std::tuple{"t1", "onboarding", RgbaColor{0.5, 0.3, 0.8, 1}},
                                  std::tuple{"t2", "release 2.4", RgbaColor{0.1, 0.6, 0.7, 1}},
                                  std::tuple{"t3", "legal", RgbaColor{0.8, 0.2, 0.3, 1}}}) {
    // One model is filled anew for each tag; the payload is made from its contents at that moment.
    tag.id = id;
    tag.name = name;
    tag.tagColor = colour;
    list->entityModificationSubject.onNext(
        entityPayload(ui::AnyHashable(tag), EntityType::tag, TransactionMode::createOrUpdate));
  }
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 3; }));
  test::saveSettledScreenshot(*window, "settings-tags.png");
  // The create card opens a new tag's form with a colour already picked.
  list->didRequestToCreateNewEntity();
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<SettingsFormViewController*>(nav->topViewController()); }));
  auto* editor = static_cast<SettingsFormViewController*>(nav->topViewController());
  EXPECT_EQ(editor->title(), "Create a new tag");
  // A new tag is opened with a colour already set, unlike a colour row without one, which would
  // show the mark.
  EXPECT_TRUE(std::static_pointer_cast<CreateTagAdapter>(editor->createEntityAdapter)->formColor().has_value());
  test::saveSettledScreenshot(*window, "settings-tag-form.png");
}

// A click on the middle of a widget, through its window as a real click goes.
void clickMiddle(QWidget* widget) {
  // The click is sent to the native window, so Qt finds the widget under that point itself. A
  // widget lying on top would take it, which a click sent straight to the target would not show.
  // The window has to be shown first, or it has no handle.
  QWidget* top = widget->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, widget->rect().center()));
}

TEST_F(TranslationSettingsScreens, TagsListAsAPickerTicksCardsByClickSearchesAndReportsOnDone) {
  auto provider = std::make_shared<TagProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                 std::make_shared<test::FakeRemoteSync>());
  auto list = std::make_shared<ManageTagsAdapter>(generic, client.networkScheduler, provider, scope, permissions);
  auto screen = makeManageTagsScreen(generic, list, [this] { return form<CreateTagAdapter>(); });
  std::vector<EntityPayload> chosen;
  // "legal" is linked already: the picker leaves it out.
  screen->openForSelection({"t3"}, [&](const EntityPayload& payload) { chosen.push_back(payload); });
  show(screen);
  auto tag = TagViewModel::makeEmpty();
  tag.projectId = "p1";
  // Three tags are sent but two cards awaited: t3 is among the ids passed to openForSelection().
  for (auto [id, name] : {std::pair{"t1", "onboarding"}, std::pair{"t2", "release 2.4"}, std::pair{"t3", "legal"}}) {
    tag.id = id;
    tag.name = name;
    list->entityModificationSubject.onNext(
        entityPayload(ui::AnyHashable(tag), EntityType::tag, TransactionMode::createOrUpdate));
  }
  ui::CollectionView* view = screen->mainCollectionView;
  // On failure the message gives the numbers found; the items are counted only if there are
  // sections to ask about.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(0) == 2; }))
      << view->numberOfSections() << " sections, " << (view->numberOfSections() ? view->numberOfItems(0) : -1)
      << " cards";
  // The clicks below need the cells themselves, which may come after the item count.
  ASSERT_TRUE(test::waitUntil([&] { return view->cellForItem({0, 0}) && view->cellForItem({0, 1}); }));
  // Writers may add a tag from the picker too.
  ASSERT_TRUE(screen->addNewBarButton);
  EXPECT_TRUE(test::waitUntil([&] { return screen->addNewBarButton->isEnabled(); }));

  // Each click ticks or unticks the card it lands on.
  clickMiddle(view->cellForItem({0, 0}));
  clickMiddle(view->cellForItem({0, 1}));
  ASSERT_TRUE(test::waitUntil([&] { return list->activeItemIds->contains("t1") && list->activeItemIds->contains("t2"); }));
  // A second click on t2 takes its tick off again and must leave t1 alone.
  clickMiddle(view->cellForItem({0, 1}));
  ASSERT_TRUE(test::waitUntil([&] { return !list->activeItemIds->contains("t2"); }));
  EXPECT_TRUE(list->activeItemIds->contains("t1"));
  auto* ticked = dynamic_cast<EntityCard*>(view->cellForItem({0, 0}));
  ASSERT_TRUE(ticked);
  test::saveSettledScreenshot(*window, "settings-tags-picker.png");

  // The search field narrows the cards by name; emptied, all come back.
  ASSERT_TRUE(screen->searchBar && screen->searchBar->isVisible());
  // "relea" is part of "release 2.4" and of no other name here, so one card is left.
  QTest::keyClicks(screen->searchBar->field(), "relea");
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 1; }));
  // Selects and deletes the text as a user would, so the field reports the change by itself.
  QTest::keyClick(screen->searchBar->field(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(screen->searchBar->field(), Qt::Key_Delete);
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 2; }));

  // Done, right behind a last tick, reports the ticked tags with that one.
  ASSERT_TRUE(screen->primaryActionBarButton && screen->primaryActionBarButton->isEnabled());
  ASSERT_TRUE(test::waitUntil([&] { return view->cellForItem({0, 1}) != nullptr; }));
  // t2 is ticked again, and Done follows with no wait in between. A tick still on its way must be
  // part of the report, so waiting here would defeat the check.
  clickMiddle(view->cellForItem({0, 1}));
  screen->primaryActionBarButton->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return !chosen.empty(); }));
  // One payload for the whole choice, not one for each tag.
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].entityType, EntityType::tag);
  std::set<std::string> ids;
  // as() gives null for an item of another type, which is skipped; a missing tag then shows in the
  // comparison. A set is used because the order of the report does not matter.
  for (const auto& item : chosen[0].data)
    if (const auto* t = item.as<TagViewModel>()) ids.insert(t->id);
  EXPECT_EQ(ids, (std::set<std::string>{"t1", "t2"}));
}

// Beside the filter editor the tags list offers "Has tag" and "Has no tag" over its cards: a
// screen reader hears each as a radio button, checked once chosen, and is told of each change;
// Tab reaches them, Space and Return choose, as a click on the middle does.
TEST_F(TranslationSettingsScreens, HasTagAndHasNoTagAreHeardCheckedOnceChosen) {
  auto provider = std::make_shared<TagProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                 std::make_shared<test::FakeRemoteSync>());
  auto list = std::make_shared<ManageTagsAdapter>(generic, client.networkScheduler, provider, scope, permissions);
  auto screen = makeManageTagsScreen(generic, list, [this] { return form<CreateTagAdapter>(); });
  // Opened for a filter with two choices over the cards. FilteringMethod::equals is neither of
  // them, so both start unchecked.
  screen->openForFilterCreation({}, FilteringMethod::equals,
                                {FilteringMethod::doesHave, "Has tag", FilteringMethod::doesNotHave, "Has no tag"},
                                [](const EntityPayload&) {});
  show(screen);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(test::waitUntil([&] { return screen->twoChoiceRadioButton && screen->twoChoiceRadioButton->isVisible(); }));
  TwoChoiceRadioButton* choice = screen->twoChoiceRadioButton;
  test::AccessibleEventLog log;
  // Puts role, name and checked state into one string, so a single comparison covers all three and
  // a failure shows what was heard.
  const auto heard = [](QWidget* option) {
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(option);
    return told->state().checkable ? std::to_string(int(told->role())) + " " + told->text(QAccessible::Name).toStdString() +
                                         (told->state().checked ? " checked" : " not checked")
                                   : std::string("not checkable");
  };
  const std::string radio = std::to_string(int(QAccessible::RadioButton));
  EXPECT_EQ(heard(choice->option1), radio + " Has tag not checked");
  EXPECT_EQ(heard(choice->option2), radio + " Has no tag not checked");
  // Tab onto "Has tag": the focus event is the radio button, not checked yet.
  choice->option1->setFocus(Qt::TabFocusReason);
  // The log has to hold a focus event before its fields are read.
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->role, QAccessible::RadioButton);
  EXPECT_EQ(log.lastFocus()->name.toStdString(), "Has tag");
  EXPECT_TRUE(log.lastFocus()->state.checkable);
  // Each choice tells the new checked state of each option it changes, and only those.
  struct Step {
    // told lists the changes an action may announce: the first choice changes one option, as
    // nothing was checked before, and each later one changes both.
    const char* how;
    std::function<void()> act;
    std::string hasTag, hasNoTag;
    std::set<std::string> told;
  };
  const Step steps[] = {
      {"Space on Has tag", [&] { QTest::keyClick(choice->option1, Qt::Key_Space); }, "checked", "not checked",
       {"Has tag checked"}},
      {"Tab, Return on Has no tag",
       [&] {
         // Tab from the first option must reach the second directly, with Return then choosing it.
         QTest::keyClick(choice->option1, Qt::Key_Tab);
         // This ASSERT leaves only the lambda; the checks after act() still run.
         ASSERT_EQ(QApplication::focusWidget(), choice->option2.data());
         EXPECT_EQ(test::spokenFocus(), QString::fromStdString(radio + " Has no tag"));
         QTest::keyClick(choice->option2, Qt::Key_Return);
       },
       "not checked", "checked", {"Has tag not checked", "Has no tag checked"}},
      {"a click on the middle of Has tag", [&] { clickMiddle(choice->option1); }, "checked", "not checked",
       {"Has tag checked", "Has no tag not checked"}}};
  for (const Step& step : steps) {
    // Events of the step before must not count for this one.
    log.clear();
    step.act();
    // The list's answer (the method it now holds, shown again) comes after: once it has, nothing more changed.
    bool answered = false;
    // Runs on the main scheduler after the action has been handled.
    rx::MainScheduler::instance()->schedule([&answered] { answered = true; });
    ASSERT_TRUE(test::waitUntil([&] { return answered; })) << step.how;
    EXPECT_EQ(heard(choice->option1), radio + " Has tag " + step.hasTag) << step.how;
    EXPECT_EQ(heard(choice->option2), radio + " Has no tag " + step.hasNoTag) << step.how;
    // Compares the whole set, so an announcement too many fails as much as a missing one. Two
    // equal ones count as one.
    std::set<std::string> told;
    for (const auto& event : log.all())
      if (event.type == QAccessible::StateChanged)
        told.insert(event.name.toStdString() + (event.state.checked ? " checked" : " not checked"));
    EXPECT_EQ(told, step.told) << step.how;
  }
  test::saveSettledScreenshot(*window, "settings-tags-has-tag-checked.png");
}

TEST_F(TranslationSettingsScreens, TheAddButtonOfAListWaitsForTheRightToWrite) {
  // Set before the adapter and the screen are made, so they never see the right to write.
  permissions->mayWrite = false;
  auto provider = std::make_shared<TagProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                 std::make_shared<test::FakeRemoteSync>());
  auto list = std::make_shared<ManageTagsAdapter>(generic, client.networkScheduler, provider, scope, permissions);
  auto screen = makeManageTagsScreen(generic, list, [this] { return form<CreateTagAdapter>(); });
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2; }));
  // What is checked next is that something does not appear, and that cannot be waited for; the
  // pause gives a wrong update time to arrive.
  QTest::qWait(200);
  ASSERT_TRUE(screen->addNewBarButton);
  EXPECT_FALSE(screen->addNewBarButton->isEnabled()) << "a read-only member adds nothing";
  // Both sections exist, but the create card's section stays empty for a member who may not write.
  EXPECT_EQ(view->numberOfItems(1), 0) << "nor sees the create card";
}

TEST_F(TranslationSettingsScreens, TermFormHasARowPerProjectLanguage) {
  auto project = scope->project.value();
  // The base language is English, with French and Japanese as additional ones; the form gets a row
  // for the additional languages only, which makes two.
  project.baseLanguage = LanguageProviderImpl::makeKnownLanguage("en", SupportedBaseLanguage::English);
  project.additionalLanguages = {LanguageProviderImpl::makeKnownLanguage("fr_FR", SupportedBaseLanguage::French),
                                 LanguageProviderImpl::makeKnownLanguage("ja", SupportedBaseLanguage::Japanese)};
  // Published before the form is built, so its rows come from these languages.
  scope->project.accept(project);
  TermViewModel term;
  term.id = "term1";
  term.orgId = "o1";
  term.name = "Basket";
  term.description = "Where the picked items wait until checkout.";
  term.translatable = true;
  TermTranslationViewModel french;
  // Only French has a translation. Japanese has none in the term, and still gets a row to type one
  // in.
  french.id = "tr1";
  french.localeId = "fr_FR";
  french.language = project.additionalLanguages.front();
  french.translation = "Panier";
  term.translations = {french};
  auto adapter = form<CreateTermAdapter>();
  auto screen = makeCreateTermScreen(generic, adapter, term);
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  const int rows = static_cast<int>(CreateTermSection::translations);
  // The section count is checked first, as the rows of a section not yet there cannot be asked
  // for.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() > rows && view->numberOfItems(rows) == 2; }));
  // The title is that of editing, because a term was passed in.
  ASSERT_TRUE(test::waitUntil([&] { return screen->title() == "Edit term"; }));
  test::saveSettledScreenshot(*window, "settings-term-form.png");
}

TEST_F(TranslationSettingsScreens, GlossaryShowsTheOrganisationsTermsAndItsCreateCardOpensANewTermsForm) {
  // Built on an empty owner, this pointer refers to the shared provider without owning it, so
  // nothing tries to delete it when the test ends.
  auto languages = std::shared_ptr<const LanguageProvider>(std::shared_ptr<const LanguageProvider>(),
                                                           &LanguageProviderImpl::shared());
  // Terms come from the organisation, so this provider takes client.organizations where statuses
  // and tags take client.projects.
  auto provider = std::make_shared<TermProvider2>(client.networkQueue, client.networkScheduler, client.organizations,
                                                  std::make_shared<test::FakeRemoteSync>(), languages);
  auto list = std::make_shared<ManageTermsAdapter>(generic, client.networkScheduler, provider, scope, permissions);
  auto screen = makeManageTermsScreen(generic, list, [this] { return form<CreateTermAdapter>(); });
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(1) == 1; }));
  TermViewModel term;
  // The terms carry an organisation id and no project id.
  term.orgId = "o1";
  term.translatable = true;
  for (auto [id, name, description] : {std::tuple{"term1", "Basket", "Where the picked items wait until checkout."},
                                       std::tuple{"term2", "Voucher", "A code that takes money off an order."}}) {
    term.id = id;
    term.name = name;
    term.description = description;
    list->entityModificationSubject.onNext(
        entityPayload(ui::AnyHashable(term), EntityType::term, TransactionMode::createOrUpdate));
  }
  // The create card's cell is awaited as well, since the click below needs it.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 2 && view->cellForItem({1, 0}); }));
  EXPECT_EQ(screen->title(), "Manage terms");
  test::saveSettledScreenshot(*window, "settings-glossary.png");

  // A real click through the window this time, where the tags test asks the adapter; it covers the
  // card's own wiring to the list.
  clickMiddle(view->cellForItem({1, 0}));
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<SettingsFormViewController*>(nav->topViewController()); }));
  // The title for a new term shows that the form was opened without a record.
  EXPECT_EQ(nav->topViewController()->title(), "Create a new term");
}

}  // namespace translation_settings_screens_tests
}  // namespace tavrine
