// The key editor offscreen: opened from the key list, a plural value typed,
// the window closed and the value stored; a save that fails keeps the window
// and the edit; the value cell's growth, locking and direction.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/discussions/screens/KeyDiscussTestSupport.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/translations/notifications/RealtimeNotification.h"
#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/TranslationErrorDetectorImpl.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorText.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/LocalizableAssetCell.h"
#include "Tavrine/modules/keyeditor/screens/TranslationValueCell.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/adapters/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/KeyCell.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/keyeditor/screens/StatusListViewController.h"
#include "Tavrine/shared/HexColor.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/translations/settings/screens/StatusTagCells.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/settings/screens/FeatureCell.h"
#include "Tavrine/milestones/screens/MilestoneCell.h"
#include "Tavrine/settings/screens/PlatformCell.h"
#include "Tavrine/shared/coded/CapitalizationOptionNames.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

using keyeditor_test::KeyEditorFakes;
using keyeditor_test::language;
using keyeditor_test::value;
namespace rx = platform::rx;
namespace ui = platform::ui;

// Gives a scheduler on a serial queue of its own, where work runs one piece after another in the
// order it was queued. The marker in AJobCompletedOfTheKeyBeforeLeavesTheNoticeOfTheKeyShownNow
// depends on that order.
rx::SchedulerPtr serial(const char* name) { return rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial(name)); }

// A plural key "inbox.count" with every form of English, French and German.
TranslationKeyViewModel pluralKey() {
  // Starts from the greeting key so that whatever is not set below stays as in the other tests.
  // The values are cleared first, or the greeting's own texts would remain among the plural forms.
  auto key = keyeditor_test::greetingKey();
  key.id = "inbox.count";
  key.key = AttributedText("inbox.count");
  key.isPlural = true;
  key.translationValues.clear();
  for (const char* locale : {"en", "fr", "de"})
    for (PluralForm form : pluralForms(language(locale))) {
      // Each text names its own locale and form, so a mix-up shows in the failure message:
      // German's "other" form reads "de other" and is stored under the id "de|~|other".
      const std::string text = std::string(locale) + " " + std::string(toRaw(form));
      // The last argument is true for English alone, the language whose "other" text is also the
      // key's base phrase below.
      auto v = value(locale, form, text, std::string(locale) == "en");
      key.translationValues[v.id()] = v;
    }
  key.basePhrase = AttributedText("en other");
  return key;
}

std::string textOf(const TranslationKeyViewModel& key, const std::string& valueId) {
  auto it = key.translationValues.find(valueId);
  return it == key.translationValues.end() ? "<none>" : it->second.phrase.string;
}

// Runs the real list, presenter and editor over fake services. A click on a list row makes the
// presenter open an editor; the editor's changes go back through the presenter to the list's
// adapter, which hands them to `records`, where the tests read them in `saved`. The list, the
// editor and the network each work on their own queue, so a result is waited for with waitUntil
// rather than checked right after the action that causes it.
struct EditorFromListTest : ::testing::Test {
  KeyEditorFakes fakes;
  rx::SchedulerPtr listScheduler = serial("io.tavrine.test.list");
  rx::SchedulerPtr editorScheduler = serial("io.tavrine.test.editor");
  rx::SchedulerPtr network = serial("io.tavrine.test.network");
  // Both ends of the list's storage: tests push keys through `keys`, find each attempted save in
  // `saved`, the failing ones included, and set `saveError` to make saves fail.
  std::shared_ptr<keylist_test::FakeRecords> records = std::make_shared<keylist_test::FakeRecords>();
  std::shared_ptr<ManageKeysAdapter> listAdapter;
  std::unique_ptr<ManageKeysViewController> list;
  // Not owned here: it is a child of the list and goes with it. A test that wants another editor
  // deletes this one and makes a new one on the same list.
  KeyEditorPresenter* presenter = nullptr;
  // The adapter behind the editor opened last, null until a key is opened. The factories in SetUp
  // and giveTheEditorJobs fill it; useEditorWithDiscussion does not, so tests using that one can't
  // read the form here.
  std::shared_ptr<UpdateTranslationKeyAdapter> editorAdapter;

  void SetUp() override {
    // Comes first because the list made below is handed the main scheduler.
    installQtMainScheduler();
    // All three scheduler places get the same serial queue, so the list's work stays in one order
    // and can't overlap with itself.
    listAdapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        listScheduler, listScheduler, listScheduler, records, std::make_shared<keylist_test::NameFilter>(),
        std::make_shared<KeySearchUtilsImpl>(), std::make_shared<keylist_test::FakeDetector>(), nullptr});
    listAdapter->currentProject = keyeditor_test::project();
    list = std::make_unique<ManageKeysViewController>(listAdapter, rx::MainScheduler::instance());
    list->resize(420, 600);
    // Called by hand, since the test shows the list itself and no parent controller loads it.
    list->viewDidLoad();
    list->show();
    // Nothing of the editor is made here. The presenter calls the outer factory when the first key
    // is opened, and the inner one builds the page with its adapter. After the editor has closed,
    // the next key goes through both again, which replaces `editorAdapter`.
    presenter = new KeyEditorPresenter(*list, [this] {
      return std::make_shared<KeyParentViewController>(editorScheduler, std::make_shared<KeyParentAdapter>(), [this] {
        auto adapter = std::make_shared<UpdateTranslationKeyAdapter>(fakes.services(editorScheduler, network));
        editorAdapter = adapter;
        return std::make_shared<UpdateTranslationKeyViewController>(editorScheduler, adapter);
      });
    });
  }
  void TearDown() override {
    // Destroys the presenter with the list. The short wait after it runs the event loop, so that
    // events still queued are handled while the fakes and schedulers, members of this fixture,
    // exist.
    list.reset();
    QTest::qWait(20);
  }

  // The list loads on its own scheduler: the keys are sent until it shows them.
  void showKeys(const std::vector<TranslationKeyViewModel>& keys) {
    EXPECT_TRUE(test::waitUntil([&] {
      // Compares the number of rows and nothing else. With one key on show, a call with one
      // changed key returns at once without sending it; a test that updates a shown key calls
      // `records->keys.onNext` itself.
      if (list->mainView->numberOfItems(0) == static_cast<int>(keys.size())) return true;
      records->keys.onNext(keys);
      return false;
    }));
  }

  // The editor's window is at most the screen's height (some 480 points at scale 1.5), and
  // its list lays out only the rows it shows: a row further down is reached as a user
  // reaches it, by scrolling the list on, half a page at each look, until `found` holds.
  bool scrollUntil(const std::function<bool()>& found) {
    // `found` is tried before each scroll and again after it, so a row already in view moves
    // nothing. The result is false if time runs out first, or if the window stays closed.
    return test::waitUntil([&] {
      if (found()) return true;
      QWidget* window = presenter->window();
      if (!window) return false;
      for (auto* rows : window->findChildren<ui::CollectionView*>()) {
        if (!rows->isVisible()) continue;
        QScrollBar* bar = rows->verticalScrollBar();
        // Half a page at a time leaves no row skipped between two looks. With a page of 200 and a
        // maximum of 250 the bar goes 0, 100, 200, 250 (setValue stops at the maximum) and then
        // back to 0, so rows above the starting point are reached too.
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep() / 2);
      }
      return found();
    });
  }

  // Clicks the list's first row and waits for the editor to show `valueId`.
  QTextEdit* openFirstKey(const std::string& valueId) {
    // Null when the first row has no cell, as in an empty list; showKeys must have run before.
    auto* row = list->mainView->cellForItem({0, 0});
    if (!row) return nullptr;
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QTextEdit* field = nullptr;
    const QString name = QString::fromStdString("translationText:" + valueId);
    scrollUntil([&] {
      if (!presenter->window()) return false;
      // A value's field is found by its object name, the prefix "translationText:" and the value's
      // id, for example "translationText:de|~|other".
      field = presenter->window()->findChild<QTextEdit*>(name);
      // The rows come before the key's values: typing waits for the stored text.
      return field && field->isVisible() && !field->toPlainText().isEmpty();
    });
    return field;
  }

  // The editor from here on has a discussion page, on `talk`'s messages.
  void useEditorWithDiscussion(discussion_testing::DiscussionServices& talk) {
    // The old presenter is deleted before the new one is made, because each presenter sets the
    // list's callbacks in its constructor and the new one's must be those that stay. The editor's
    // factories run later, when a key is opened, so this has to be called before that.
    delete presenter;
    presenter = new KeyEditorPresenter(*list, [this, &talk] {
      return std::make_shared<KeyParentViewController>(
          editorScheduler, std::make_shared<KeyParentAdapter>(),
          [this] {
            return std::make_shared<UpdateTranslationKeyViewController>(
                editorScheduler, std::make_shared<UpdateTranslationKeyAdapter>(fakes.services(editorScheduler, network)));
          },
          KeyParentViewController::ScreenshotsPageFactory{},
          [&talk] {
            // The discussion page and its adapter both work on the main scheduler, unlike the
            // editor's own page, which uses the editor's queue.
            return std::make_shared<KeyDiscussViewController>(rx::MainScheduler::instance(),
                                                              talk.adapter(rx::MainScheduler::instance()));
          });
    });
  }

  void type(QTextEdit* field, const QString& text) {
    // Goes through mouse and key events as a user would, so the cell sees an edit begin and then
    // one change per character. The click goes to the viewport, the part of a QTextEdit that takes
    // mouse events. Everything is then selected, so the first character replaces the old text and
    // the rest follow it.
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
    field->selectAll();
    QTest::keyClicks(field, text);
  }
};

// The whole path of an edit: typed in the cell, taken into the form, sent to the list's save on
// closing and stored, after which the window goes.
TEST_F(EditorFromListTest, APluralValueTypedInTheEditorIsStoredWhenTheWindowCloses) {
  // Pairs of the edited key and the stored version it started from, in the order the presenter
  // announced them.
  std::vector<std::pair<TranslationKeyViewModel, TranslationKeyViewModel>> edits;
  presenter->expectEdit = [&](const TranslationKeyViewModel& edited, const TranslationKeyViewModel& baseline) {
    edits.emplace_back(edited, baseline);
  };
  showKeys({pluralKey()});
  QTextEdit* other = openFirstKey("de|~|other");
  ASSERT_TRUE(other) << "the editor shows the German plural form";
  EXPECT_EQ(other->toPlainText(), "de other");
  // The text field sits in a container inside its cell, so the cell is two parents up. Should that
  // nesting change, the cast gives null and the assertion below stops the test.
  auto* cell = qobject_cast<TranslationValueCell*>(other->parentWidget()->parentWidget());
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->configuredForSingular);
  // The placeholder is typed as part of the text and has to reach the store character by character
  // as it stands.
  type(other, "%d neue Nachrichten");
  test::saveScreenshot(*presenter->window(), "key-editor-plural.png");

  // Closing is a request: the presenter holds the window back until the saves are answered.
  // window() turns null once it has really gone, which is what the next line waits for.
  presenter->window()->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); })) << "the window closes once the key is stored";
  ASSERT_FALSE(records->saved.empty());
  // Looks at the last save, since one edit may be saved more than once on the way: when the field
  // is left and again on closing.
  EXPECT_EQ(textOf(records->saved.back(), "de|~|other"), "%d neue Nachrichten");
  EXPECT_EQ(textOf(records->saved.back(), "de|~|one"), "de one") << "the other forms are kept";
  ASSERT_FALSE(edits.empty()) << "the save is told what the edit started from";
  // The edit announced last is the very record stored last, while its baseline still has the old
  // German text. Were the baseline taken after the edit, both would read "%d neue Nachrichten".
  EXPECT_EQ(edits.back().first, records->saved.back());
  EXPECT_EQ(textOf(edits.back().second, "de|~|other"), "de other");
}

// A device's text and a substitution's forms are rows under their language,
// captioned with the device or the substitution, typed in like any value.
TEST_F(EditorFromListTest, VariantRowsAreCaptionedAndTypedIn) {
  auto key = keyeditor_test::greetingKey();
  key.translationValues.clear();
  // Six values, several of them with the same locale and form: "Toucher pour ouvrir", "Cliquer"
  // and "%arg fichier" are all French "one". Their variants, set in the loop, are what tells them
  // apart.
  for (auto v : {value("en", PluralForm::one, "Tap to open %#@count@", true), value("en", PluralForm::one, "Click", true),
                 value("fr", PluralForm::one, "Toucher pour ouvrir %#@count@", false),
                 value("fr", PluralForm::one, "Cliquer", false), value("fr", PluralForm::one, "%arg fichier", false),
                 value("fr", PluralForm::other, "%arg fichiers", false)}) {
    // The variant must be set before id() is asked for, because it is part of the id: "Cliquer"
    // becomes "fr|~|one|~|device:mac". With the plain id "fr|~|one" it would overwrite the French
    // main text in the map.
    if (v.phrase.string == "Click" || v.phrase.string == "Cliquer") v.variant = "device:mac";
    if (v.phrase.string.starts_with("%arg")) v.variant = "substitution:count";
    key.translationValues[v.id()] = v;
  }
  showKeys({key});
  QTextEdit* mac = openFirstKey("fr|~|one|~|device:mac");
  ASSERT_TRUE(mac);
  EXPECT_EQ(mac->toPlainText(), "Cliquer");
  auto* macCell = qobject_cast<TranslationValueCell*>(mac->parentWidget()->parentWidget());
  ASSERT_TRUE(macCell);
  // The key has no plural forms of its own, so the device's text is a single value, captioned by
  // its device rather than by a plural form.
  EXPECT_TRUE(macCell->configuredForSingular);
  EXPECT_EQ(macCell->translationLabel->text(), "Device: mac");
  QTextEdit* many = nullptr;
  // The rows are laid out in turn: the substitution's may come after the device's.
  ASSERT_TRUE(scrollUntil([&] {
    // The substitution's "other" form, the second of its two French rows. Its text has to be there
    // too, since rows appear before their values are filled in.
    many = presenter->window()->findChild<QTextEdit*>("translationText:fr|~|other|~|substitution:count");
    return many && many->isVisible() && !many->toPlainText().isEmpty();
  }));
  auto* countCell = qobject_cast<TranslationValueCell*>(many->parentWidget()->parentWidget());
  ASSERT_TRUE(countCell);
  EXPECT_FALSE(countCell->configuredForSingular) << "a substitution is a count of its own";
  EXPECT_FALSE(countCell->pluralLanguageLabelContainer->isVisible()) << "the caption stands above the first form only";
  // The "one" form comes first under the substitution, so its cell carries the caption that the
  // "other" cell above leaves out.
  auto* firstForm = presenter->window()->findChild<QTextEdit*>("translationText:fr|~|one|~|substitution:count");
  ASSERT_TRUE(firstForm);
  auto* firstCell = qobject_cast<TranslationValueCell*>(firstForm->parentWidget()->parentWidget());
  ASSERT_TRUE(firstCell);
  EXPECT_EQ(firstCell->pluralLanguageLabel->text().toStdString(), "French \u00B7 Substitution %#@count@");
  type(mac, "Cliquez");
  // Whatever relayout comes while typing: one row per value, the caret in it,
  // and the substitution's caption once above its forms.
  for (int settle = 0; settle < 3; ++settle) {
    QTest::qWait(30);
    int shown = 0;
    // Counts visible fields, since cells kept for reuse may still bear the name of a value they
    // showed earlier.
    for (auto* edit : presenter->window()->findChildren<QTextEdit*>("translationText:fr|~|one|~|device:mac"))
      if (edit->isVisible()) ++shown;
    EXPECT_EQ(shown, 1) << "the device's value is one row";
    EXPECT_EQ(QApplication::focusWidget(), mac) << "the caret stays in the row typed in";
    int captions = 0;
    // Compares the end of the caption, so the language in front of it doesn't matter. Two hits
    // would mean that each form, or a leftover cell, repeats the caption.
    for (auto* cell : presenter->window()->findChildren<TranslationValueCell*>())
      if (cell->isVisible() && cell->pluralLanguageLabelContainer->isVisible() &&
          cell->pluralLanguageLabel->text().endsWith("Substitution %#@count@"))
        ++captions;
    EXPECT_EQ(captions, 1) << "the substitution is captioned once";
  }
  test::saveScreenshot(*presenter->window(), "key-editor-variants.png");

  presenter->window()->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); }));
  ASSERT_FALSE(records->saved.empty());
  // Three values that share the French language are checked in one record: the device's text is
  // the new one, while the substitution's form and the main text "fr|~|one" keep theirs.
  EXPECT_EQ(textOf(records->saved.back(), "fr|~|one|~|device:mac"), "Cliquez");
  EXPECT_EQ(textOf(records->saved.back(), "fr|~|other|~|substitution:count"), "%arg fichiers");
  EXPECT_EQ(textOf(records->saved.back(), "fr|~|one"), "Toucher pour ouvrir %#@count@");
}

// Return in a value saves what was typed, as leaving it does, with no line break in it;
// the caret stays. Shift+Return breaks the line.
TEST_F(EditorFromListTest, ReturnInAValueSavesItWithoutALineBreakAndKeepsTheCaret) {
  showKeys({pluralKey()});
  QTextEdit* one = openFirstKey("de|~|one");
  ASSERT_TRUE(one);
  type(one, "eine Nachricht");
  // Nothing has closed or left the field yet, so the save waited for next comes from the Return
  // key.
  QTest::keyClick(one, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return !records->saved.empty(); })) << "Return saves the value";
  EXPECT_EQ(textOf(records->saved.back(), "de|~|one"), "eine Nachricht");
  EXPECT_EQ(one->toPlainText(), "eine Nachricht") << "no line break is typed";
  EXPECT_EQ(QApplication::focusWidget(), one) << "the keyboard stays in the value";
  // Qt reports the number pad's Enter as a key other than Return, so it needs its own check that
  // it adds no line break.
  QTest::keyClick(one, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(one->toPlainText(), "eine Nachricht");
  test::saveScreenshot(*presenter->window(), "key-editor-return-saved.png");

  // The caret is still at the end of the text, so the break and "heute" are appended: the stored
  // value is the first line, a line feed, then "heute".
  QTest::keyClick(one, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(one, "heute");
  presenter->window()->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); }));
  EXPECT_EQ(textOf(records->saved.back(), "de|~|one"), "eine Nachricht\nheute");
}

// The rows are laid out again while a value is typed in (its new text, a highlight, a
// late load): the typing goes on in the same value, never in the next row's.
TEST_F(EditorFromListTest, TypingStaysInItsValueWhileTheRowsAreLaidOutAgain) {
  showKeys({pluralKey()});
  QTextEdit* one = openFirstKey("de|~|one");
  ASSERT_TRUE(one);
  type(one, "eine");
  // Reads the adapter's form rather than the field: the text reaches the form by way of the
  // editor's queue, some time after it shows on screen. A value missing from the form counts as
  // not matching.
  const auto formHas = [&](const std::string& text) {
    for (const auto& v : editorAdapter->formFields().formAddtnlTranslations)
      if (v.id() == "de|~|one") return v.phrase.string == text;
    return false;
  };
  // The form must have the first word before the relayouts start; otherwise they would be built
  // from the text before the edit, a different case from the one tested here.
  ASSERT_TRUE(test::waitUntil([&] { return formHas("eine"); }));
  // The rows laid out again between keystrokes, and while the highlights of
  // the last keystrokes are still on their way.
  for (int wait : {60, 0, 5}) {
    // Queued on the adapter's own scheduler, where its work belongs. The copied shared pointer
    // keeps the adapter until the task has run.
    editorAdapter->services.genericScheduler->schedule([a = editorAdapter] { a->applySnapshot(false); });
    QTest::qWait(wait);
    // Types into the widget that has the focus, not into `one`. Were the caret moved to another
    // row, the words would land there and the text checks below would show it.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "the focus stays in the editor";
    // As a user types: into whatever has the focus.
    QTest::keyClicks(focus, " Nachricht");
  }
  // The same widget must still stand for the same value. A cell given to another value during a
  // relayout would have been renamed.
  EXPECT_EQ(one->objectName(), "translationText:de|~|one");
  // The text is "eine" with " Nachricht" added once per round, three times in all; a lost or
  // doubled keystroke would change it.
  EXPECT_EQ(one->toPlainText().toStdString(), "eine Nachricht Nachricht Nachricht");
  presenter->window()->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); }));
  ASSERT_FALSE(records->saved.empty());
  EXPECT_EQ(textOf(records->saved.back(), "de|~|one"), "eine Nachricht Nachricht Nachricht");
  // The neighbouring form is the one a misplaced caret would have changed, so its stored text is
  // checked as well.
  EXPECT_EQ(textOf(records->saved.back(), "de|~|other"), "de other");
}

// A colleague's change of the open key shows as it arrives; the value being
// typed keeps its text, and the colleague's text of it waits beside it.
TEST_F(EditorFromListTest, AColleaguesChangeShowsAtOnceAndBesideTheValueBeingTyped) {
  showKeys({pluralKey()});
  QTextEdit* one = openFirstKey("de|~|one");
  ASSERT_TRUE(one);
  QTextEdit* other = nullptr;
  // Both German rows must be in view together. Scrolling to the second could have taken the first
  // out of sight, and `one` is typed in next.
  ASSERT_TRUE(scrollUntil([&] {
    other = presenter->window()->findChild<QTextEdit*>("translationText:de|~|other");
    return other && other->isVisible() && one->isVisible();
  }));
  type(one, "eine");
  const auto formHas = [&](const std::string& id, const std::string& text) {
    for (const auto& v : editorAdapter->formFields().formAddtnlTranslations)
      if (v.id() == id) return v.phrase.string == text;
    return false;
  };
  // Waits until the edit is in the form, so the colleague's version meets a value that is being
  // edited, not one still untouched.
  ASSERT_TRUE(test::waitUntil([&] { return formHas("de|~|one", "eine"); }));

  // The colleague's save reaches the list, which loads the keys again.
  auto newer = pluralKey();
  for (const auto& [id, text] : {std::pair<std::string, std::string>{"de|~|one", "ein Kollege"},
                                 std::pair<std::string, std::string>{"de|~|other", "Kollegen"}}) {
    // Copies the value, changes the copy's text and puts it back under the same id, which leaves
    // every other field as it was.
    auto v = newer.translationValues.at(id);
    v.phrase = AttributedText(text);
    newer.translationValues.insert_or_assign(id, v);
  }
  // Sent straight to the list, not by showKeys: the list already shows one key, so showKeys would
  // return without sending the new version.
  records->keys.onNext({newer});
  // The untouched form takes the new text by itself, whereas the form being edited gets the notice
  // checked below. This difference is the point of the test.
  ASSERT_TRUE(test::waitUntil([&] { return other->toPlainText() == "Kollegen"; })) << "the other form follows";
  auto* cell = qobject_cast<TranslationValueCell*>(one->parentWidget()->parentWidget());
  ASSERT_TRUE(cell);
  ASSERT_TRUE(test::waitUntil([&] { return cell->colleagueChangeContainer->isVisible(); }));
  EXPECT_EQ(one->toPlainText(), "eine") << "what is typed stays";
  EXPECT_TRUE(one->hasFocus());
  EXPECT_TRUE(cell->colleagueChangeLabel->text().contains("ein Kollege"));
  test::saveScreenshot(*presenter->window(), "key-editor-colleague-change.png");

  // The field now reads "eines", so taking the colleague's text has to replace an edit newer than
  // the one the notice appeared on.
  QTest::keyClicks(one, "s");  // typing goes on meanwhile
  QTest::mouseClick(cell->takeColleagueChangeButton, Qt::LeftButton, {},
                    cell->takeColleagueChangeButton->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return one->toPlainText() == "ein Kollege"; })) << "taken";
  ASSERT_TRUE(test::waitUntil([&] { return !cell->colleagueChangeContainer->isVisible(); }));
  test::saveScreenshot(*presenter->window(), "key-editor-colleague-change-taken.png");
  presenter->window()->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); }));
  ASSERT_FALSE(records->saved.empty());
  EXPECT_EQ(textOf(records->saved.back(), "de|~|one"), "ein Kollege") << "theirs is what stays stored";
  // Goes through every save, not just the last: one record carrying the old "de other" would have
  // overwritten the colleague's text for a while, even if a later save put it right.
  for (const auto& saved : records->saved)
    EXPECT_EQ(textOf(saved, "de|~|other"), "Kollegen") << "nothing of the colleague's is undone";
}

TEST_F(EditorFromListTest, AFailedSaveKeepsTheWindowAndTheEditForTheNextTry) {
  showKeys({keyeditor_test::greetingKey()});
  // Set before the editor opens, so each save fails until the error is reset further down.
  records->saveError = std::make_exception_ptr(std::runtime_error("The disk is full."));
  QTextEdit* french = openFirstKey("fr|~|one");
  ASSERT_TRUE(french);
  auto* cell = qobject_cast<TranslationValueCell*>(french->parentWidget()->parentWidget());
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->configuredForSingular);
  type(french, "Salut tout le monde");

  presenter->window()->close();
  // The close may try the save twice (the edit's end and the close itself): wait until none is under way.
  ASSERT_TRUE(test::waitUntil([&] { return !records->saved.empty() && presenter->pendingSaves() == 0; }));
  // Asks for three quiet looks in a row, 100 milliseconds apart, and starts again from zero when a
  // save is pending. One look at zero isn't enough: the second save may start after the first has
  // been answered.
  for (int quiet = 0; quiet < 3;) {
    QTest::qWait(100);
    quiet = presenter->pendingSaves() == 0 ? quiet + 1 : 0;
  }
  ASSERT_TRUE(presenter->window()) << "a save that failed keeps the editor open";
  // The typed text is still in the field, so the next close has something to save.
  EXPECT_EQ(french->toPlainText(), "Salut tout le monde");
  // The error alert is dismissed by the user; then the next try succeeds.
  for (auto* w : QApplication::topLevelWidgets())
    if (w != presenter->window() && w != list.get() && w->isVisible() && w->isModal()) w->close();
  records->saveError.reset();
  // Counts the failed tries at this point, so that the last check can tell the one new save from
  // them: after two failed tries it expects three records.
  const std::size_t failedTries = records->saved.size();
  presenter->window()->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); }));
  EXPECT_EQ(textOf(records->saved.back(), "fr|~|one"), "Salut tout le monde");
  EXPECT_EQ(records->saved.size(), failedTries + 1) << "the edit was saved again, once";
}

// The editor's window offers the list's filter, sort and scroll-to-key; the list's filter and
// sort, from either window, first save the edit still under way in the open key.
TEST_F(EditorFromListTest, TheListsActionsFromTheEditorsBarReachTheListAndSaveTheOpenEditFirst) {
  std::vector<QWidget*> filterAnchors, sortAnchors;
  // Replaces what the list would open with a recorder of the button it is to open at. This shows
  // which window the request came from, and no popup gets in the way of the next click.
  list->presentFilters = [&](QWidget* anchor) { filterAnchors.push_back(anchor); };
  list->presentSortOptions = [&](QWidget* anchor) { sortAnchors.push_back(anchor); };
  showKeys({keyeditor_test::greetingKey()});
  QTextEdit* french = openFirstKey("fr|~|one");
  ASSERT_TRUE(french);
  auto* window = presenter->window();
  auto* filter = window->findChild<QToolButton*>("filterButton");
  auto* sort = window->findChild<QToolButton*>("sortButton");
  auto* scroll = window->findChild<QToolButton*>("scrollToActiveItemButton");
  ASSERT_TRUE(filter && sort && scroll);
  // Waits because the save passes through the editor's and the list's queues. The list's reaction
  // to the click is checked without waiting.
  const auto savedAs = [&](const char* text) {
    return test::waitUntil([&] { return !records->saved.empty() && textOf(records->saved.back(), "fr|~|one") == text; });
  };

  // Typed without Return and without leaving the field, so the edit is still under way when the
  // sort button is clicked.
  type(french, "Salut");
  QTest::mouseClick(sort, Qt::LeftButton);
  EXPECT_EQ(sortAnchors, std::vector<QWidget*>{sort}) << "the sort list opens at the editor's button";
  EXPECT_TRUE(savedAs("Salut")) << "the edit under way is saved before the list is sorted";
  type(french, "Salut tout le monde");
  // This button is in the list's window, not the editor's, so the edit must be saved although the
  // click happens outside the window it is in.
  QTest::mouseClick(list->filterButton, Qt::LeftButton);
  EXPECT_EQ(filterAnchors, std::vector<QWidget*>{list->filterButton.data()});
  EXPECT_TRUE(savedAs("Salut tout le monde")) << "the list's own filter button saves it too";
  QTest::mouseClick(filter, Qt::LeftButton);
  EXPECT_EQ(filterAnchors.back(), filter);

  // The filter item shows the list's applied filter.
  EXPECT_FALSE(filter->isChecked());
  FilterPayload applied;
  // An empty filter is enough: that one is applied at all is what turns the editor's button on.
  applied.filter = FilterViewModel{};
  listAdapter->currentlyAppliedFilterRelay.accept(applied);
  EXPECT_TRUE(test::waitUntil([&] { return filter->isChecked(); }));
  test::saveScreenshot(*window, "key-editor-list-actions.png");

  // Scrolling to the open key selects it in the list again.
  list->mainView->deselectItem({0, 0});
  QTest::mouseClick(scroll, Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return list->mainView->isSelected({0, 0}); }));
}

TEST_F(EditorFromListTest, TheDescriptionAndTheAdvancedSettingsAreStoredWhenTheWindowCloses) {
  auto key = keyeditor_test::greetingKey();
  // An attribute that is in the key from the start, to show that saving other fields of the
  // advanced page does not lose it.
  key.setCustomAttributes({{"owner", "web"}});
  showKeys({key});
  ASSERT_TRUE(openFirstKey("fr|~|one"));
  auto* window = presenter->window();
  QTextEdit* description = nullptr;
  ASSERT_TRUE(scrollUntil([&] {
    description = window->findChild<QTextEdit*>("descriptionText");
    return description && description->isVisible();
  }));
  // This edit is left unfinished when the page changes below, so the test also covers that
  // changing pages keeps it.
  type(description, "Shown on the start screen");
  test::saveScreenshot(*window, "key-editor-basics.png");

  auto parent = presenter->container();
  ASSERT_TRUE(parent);
  parent->selectPageFromToolbar(static_cast<int>(UpdateKeyPage::advanced));
  QLineEdit* limit = nullptr;
  QCheckBox* plural = nullptr;
  ASSERT_TRUE(scrollUntil([&] {
    limit = window->findChild<QLineEdit*>("charLimitText");
    plural = window->findChild<QCheckBox*>("pluralSetting");
    return limit && limit->isVisible() && plural && plural->isVisible();
  })) << "the advanced page shows the character limit and the plural switch";
  limit->setFocus();
  // The letter in the middle is refused by the field, which leaves "80"; the stored limit is
  // compared with that number at the end.
  QTest::keyClicks(limit, "8x0");
  QTest::keyClick(limit, Qt::Key_Return);
  test::saveScreenshot(*window, "key-editor-advanced.png");
  QLineEdit* attribute = nullptr;
  ASSERT_TRUE(scrollUntil([&] {
    attribute = window->findChild<QLineEdit*>("customAttributeValue");
    return attribute && attribute->isVisible();
  }));
  EXPECT_EQ(attribute->text(), "web");

  // The description and the limit were entered on different pages; both have to be in the record
  // saved last.
  window->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); }));
  ASSERT_FALSE(records->saved.empty());
  const auto& saved = records->saved.back();
  EXPECT_EQ(saved.description.string, "Shown on the start screen");
  EXPECT_EQ(saved.charLimit, 80);
  EXPECT_EQ(saved.customAttributes(), (std::map<std::string, std::string>{{"owner", "web"}}));
  EXPECT_EQ(textOf(saved, "fr|~|one"), "Bonjour") << "values nobody touched are kept";
}

// The basics, tags and advanced pages share one list: a page chosen after the last one was
// scrolled down opens at its top.
TEST_F(EditorFromListTest, APageChosenAfterScrollingOpensAtItsTop) {
  showKeys({keyeditor_test::greetingKey()});
  ASSERT_TRUE(openFirstKey("fr|~|one"));
  auto* window = presenter->window();
  auto parent = presenter->container();
  ASSERT_TRUE(parent);
  // The page and its list may come some time after the window, so both are waited for before the
  // list is used.
  ASSERT_TRUE(test::waitUntil([&] { return parent->updateKeyVC && parent->updateKeyVC->mainView; }));
  // Hides the fixture's `list` for the rest of the test: from here on the name means the editor's
  // rows, not the key list.
  auto* list = parent->updateKeyVC->mainView.data();
  // Low enough that the rows don't fit. Without an overflow the bar would stay at 0 and the test
  // would prove nothing.
  window->resize(window->width(), 260);
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; })) << "the basics scroll in a low window";
  // Starts from the basics page and comes back to it last, so each of the three pages is opened
  // once after another one was scrolled down.
  for (const UpdateKeyPage page : {UpdateKeyPage::advanced, UpdateKeyPage::tags, UpdateKeyPage::basics}) {
    SCOPED_TRACE(static_cast<int>(page));
    // Sets the bar again at each look, because its range changes while the page is being laid out
    // and a value set too early is cut to the range of that moment.
    ASSERT_TRUE(test::waitUntil([&] {
      bar->setValue(bar->maximum());
      return bar->maximum() > 0 && bar->value() > 0;
    }));
    parent->selectPageFromToolbar(static_cast<int>(page));
    EXPECT_TRUE(test::waitUntil([&] { return bar->value() == 0; })) << "opened at " << bar->value();
    // Looks a second time after a pause: rows laid out late could push the list down again after
    // it had reached 0.
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), 0) << "and stays at its top once laid out";
    if (page == UpdateKeyPage::advanced) test::saveScreenshot(*window, "key-editor-advanced-opened-at-top.png");
  }
}

// Walked by Tab, every info button of the editor is heard by the row it informs about, with what
// it tells as its description (the key's and the machine translation's were both only "More
// information"), and the delete row is one "Delete" (a hidden second one was heard too).
TEST_F(EditorFromListTest, EachInfoButtonIsHeardByItsRowAndTheDeleteRowIsOneButton) {
  showKeys({keyeditor_test::greetingKey()});
  // Listening from the start, as a screen reader keeps the names it read: the rows are remade and
  // their cells reused while the editor fills and as Tab scrolls it.
  test::AccessibleEventLog told;
  ASSERT_TRUE(openFirstKey("fr|~|one"));
  auto* window = presenter->window();
  // Qt gives keyboard focus within the active window, so the Tab walk below depends on the
  // editor's window being active.
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The shown row's button: a row laid out before the key had loaded (its name editable) may
  // wait hidden among the list's cells for reuse.
  QToolButton* copy = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    for (auto* button : window->findChildren<QToolButton*>("copyToClipboardButton"))
      if (button->isVisible()) copy = button;
    return copy != nullptr;
  })) << "the key's name is shown, not edited";
  // Reads the whole window first, so the log knows the names as they are before the walk and can
  // tell when one has changed since.
  told.readAll(window);
  // The walk starts at the key's name row, with the reason a real Tab would give.
  copy->setFocus(Qt::TabFocusReason);
  std::vector<std::pair<QString, QString>> infos;  // name, description
  bool reachedDelete = false;
  // Forty is a bound so that a focus going round in circles ends the test; the walk normally stops
  // at the delete row.
  for (int i = 0; i < 40 && !reachedDelete; ++i) {
    // Emptied before each Tab, so lastFocus can only be what this key press caused.
    told.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const auto focus = told.lastFocus();
    ASSERT_TRUE(focus) << "Tab " << i << " told no focus";
    ASSERT_TRUE(focus->state.focused);
    // `heard` is the name the log read for the widget, `name` the one it has now. They differ when
    // a reused cell was renamed without announcing it.
    EXPECT_EQ(focus->heard.toStdString(), focus->name.toStdString()) << "Tab " << i << " heard by a name it no longer has";
    if (focus->role != QAccessible::Button) continue;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus->object);
    ASSERT_TRUE(iface);
    // Gathers every button that starts with "More information", even one with nothing after it;
    // the check after the walk demands the longer form with "about", so a bare name fails there.
    if (focus->name.startsWith("More information")) infos.emplace_back(focus->name, iface->text(QAccessible::Description));
    reachedDelete = focus->name == "Delete";
  }
  EXPECT_TRUE(reachedDelete) << "Tab reaches the delete row";
  test::saveScreenshot(*window, "key-editor-info-buttons.png");
  std::set<QString> heard;
  for (const auto& [name, description] : infos) {
    EXPECT_TRUE(name.startsWith("More information about ")) << name.toStdString();
    EXPECT_FALSE(description.isEmpty()) << name.toStdString() << " has no description";
    heard.insert(name);
  }
  EXPECT_TRUE(heard.count("More information about Key"));
  EXPECT_TRUE(heard.count("More information about Auto translation"));

  int deletes = 0;
  // Visits the whole accessibility tree by recursion, hidden nodes too, since a screen reader can
  // come upon them. A child may be null, which ends that branch.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    if (!node) return;
    if (node->role() == QAccessible::Button && node->text(QAccessible::Name) == "Delete") ++deletes;
    for (int c = 0; c < node->childCount(); ++c) walk(node->child(c));
  };
  walk(QAccessible::queryAccessibleInterface(window));
  EXPECT_EQ(deletes, 1) << "shown or hidden, a screen reader meets one Delete";
}

// "Add another" custom attribute by keyboard: the new row's name field takes the focus.
TEST_F(EditorFromListTest, ACustomAttributeAddedByKeyboardTakesTheFocusInItsNameField) {
  auto key = keyeditor_test::greetingKey();
  key.setCustomAttributes({{"owner", "web"}});
  showKeys({key});
  ASSERT_TRUE(openFirstKey("fr|~|one"));
  auto* window = presenter->window();
  auto parent = presenter->container();
  ASSERT_TRUE(parent);
  parent->selectPageFromToolbar(static_cast<int>(UpdateKeyPage::advanced));
  MiniAddAnotherCell* add = nullptr;
  ASSERT_TRUE(scrollUntil([&] {
    // The advanced page may have more than one add card, so the entity type picks the one for
    // custom attributes.
    for (auto* cell : window->findChildren<MiniAddAnotherCell*>())
      if (cell->isVisible() && cell->entityType == EntityType::customAttribute) add = cell;
    return add != nullptr;
  }));
  // The card's Tab stop, as Tab would reach it.
  QWidget* stop = add->focusPolicy() & Qt::TabFocus ? static_cast<QWidget*>(add) : nullptr;
  for (auto* child : add->findChildren<QWidget*>())
    if (!stop && (child->focusPolicy() & Qt::TabFocus)) stop = child;
  ASSERT_TRUE(stop) << "the add card is a Tab stop";
  stop->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), stop);
  QTest::keyClick(stop, Qt::Key_Space);
  // Null when the focus is on something other than a line edit. The focused widget is asked for
  // anew each time because rows are remade when an attribute is added.
  auto focused = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
  ASSERT_TRUE(test::waitUntil([&] {
    // The empty text tells the new row's name field from that of the existing "owner" row, which
    // has the same object name.
    return focused() && focused()->objectName() == "customAttributeKey" && focused()->text().isEmpty();
  })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
      << " has the focus, rows " << parent->updateKeyVC->updateKeyAdapter->formFields().formCustomAttributes.size();
  QTest::keyClicks(focused(), "platform");
  const auto adapter = parent->updateKeyVC->updateKeyAdapter;
  ASSERT_TRUE(test::waitUntil([&] {
    const auto rows = adapter->formFields().formCustomAttributes;
    // Two rows, "owner" and the new one, with the new one last: the typed name has reached the
    // form, not just the field.
    return rows.size() == 2 && rows.back().key == "platform";
  }));
  test::saveScreenshot(*window, "key-editor-custom-attribute-added.png");
}

// The first visible cell of type T whose title shows `text`.
template <class T>
T* cardShowing(QWidget* window, const QString& text) {
  // Works for any cell type with a `cardTitle` label. Hidden cells are passed over because they
  // may keep the title of an earlier record, and null for no match lets the call serve directly as
  // a condition for scrollUntil.
  for (auto* card : window->findChildren<T*>())
    if (card->isVisible() && card->cardTitle->text() == text) return card;
  return nullptr;
}

TEST_F(EditorFromListTest, TheDiscussionPageShowsTheOpenKeysMessagesAndSendsToIt) {
  discussion_testing::DiscussionServices talk;
  useEditorWithDiscussion(talk);
  // The message is filed under the key's id, the one the page has to ask for once that key is
  // open.
  talk.list("greeting").onNext({discussion_testing::message("1", "UB", discussion_testing::kNoon, "Is it formal?", "greeting")});
  showKeys({keyeditor_test::greetingKey()});
  ASSERT_TRUE(openFirstKey("fr|~|one"));
  auto parent = presenter->container();
  ASSERT_TRUE(parent);
  parent->selectPageFromToolbar(static_cast<int>(UpdateKeyPage::conversation));
  // The page appears some time after it is chosen, so both its controller and its view are waited
  // for.
  ASSERT_TRUE(test::waitUntil([&] { return parent->keyDiscussVC && parent->keyDiscussVC->view()->isVisible(); }));
  auto page = parent->keyDiscussVC;
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 1; }));
  EXPECT_EQ(page->keyDiscussAdapter->activeKeyId(), "greeting");
  QTest::mouseClick(page->messageInputBar->viewport(), Qt::LeftButton);
  QTest::keyClicks(page->messageInputBar, "Informal, like the rest");
  // Return in the message field sends the message, and the record must carry the id of the key
  // that is open.
  QTest::keyClick(page->messageInputBar, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return talk.saved.size() == 1; }));
  EXPECT_EQ(talk.saved[0].keyId, "greeting");
  EXPECT_EQ(talk.saved[0].body, "Informal, like the rest");
  test::saveScreenshot(*presenter->window(), "key-editor-discussion.png");
}

// Escape on any page closes the editor as its close button does: what was typed
// is stored first, and the editor goes (the next key gets a new one), not only its page.
TEST_F(EditorFromListTest, EscapeOnAnyPageClosesTheEditorAndStoresWhatWasTyped) {
  discussion_testing::DiscussionServices talk;
  useEditorWithDiscussion(talk);
  auto second = keyeditor_test::greetingKey();
  // The id has to differ from the greeting's: the list tells its rows apart by it, and the second
  // half of the test opens this row.
  second.id = "welcome";
  second.key = AttributedText("welcome");
  talk.list("greeting").onNext({});
  talk.list("welcome").onNext({});
  showKeys({keyeditor_test::greetingKey(), second});

  // The basics page: a value typed, Escape in it.
  QTextEdit* french = openFirstKey("fr|~|one");
  ASSERT_TRUE(french);
  type(french, "Salut");
  QTest::keyClick(french, Qt::Key_Escape);
  // Waits for the container as well as the window. Had Escape closed just the page, the container
  // would still be there and the next key would come into a half-closed editor.
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window() && !presenter->container(); }))
      << "the editor closes, not only its page";
  ASSERT_FALSE(records->saved.empty());
  EXPECT_EQ(textOf(records->saved.back(), "fr|~|one"), "Salut");

  // The discussion page of the other key: Escape in the message field.
  auto* row = list->mainView->cellForItem({0, 1});
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return presenter->window() && presenter->container(); }));
  auto parent = presenter->container();
  ASSERT_TRUE(parent);
  parent->selectPageFromToolbar(static_cast<int>(UpdateKeyPage::conversation));
  ASSERT_TRUE(test::waitUntil([&] { return parent->keyDiscussVC && parent->keyDiscussVC->view()->isVisible(); }));
  auto page = parent->keyDiscussVC;
  QTest::mouseClick(page->messageInputBar->viewport(), Qt::LeftButton);
  test::saveScreenshot(*presenter->window(), "key-editor-before-escape.png");
  QTest::keyClick(page->messageInputBar, Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window() && !presenter->container(); }));
  // Escape leaves the message field without sending; no text was typed into it, and no message may
  // be stored for either key.
  EXPECT_TRUE(talk.saved.empty()) << "nothing is sent";
}

// The row still shows chosen once its editor has closed: a click on it opens the editor again.
TEST_F(EditorFromListTest, AClickOnTheStillChosenRowOpensItsEditorAgain) {
  showKeys({keyeditor_test::greetingKey()});
  QTextEdit* french = openFirstKey("fr|~|one");
  ASSERT_TRUE(french);
  QTest::keyClick(french, Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window() && !presenter->container(); }));
  // Without this the next check would be an ordinary first choice. With the row still selected,
  // the click changes no selection, yet the editor has to open.
  ASSERT_TRUE(list->mainView->isSelected({0, 0})) << "the row still shows chosen";
  ASSERT_TRUE(openFirstKey("fr|~|one")) << "the click opens the editor again";
  test::saveScreenshot(*presenter->window(), "key-editor-opened-again.png");
}

// The user's open jobs: each value of one of them shows the notice with its
// Complete button until the job is done.
struct OpenJobs : TaskStatusTracker, KeyEditorTasks {
  // The editor asks from its own queues while the test reads the count on the main thread, so each
  // access takes the lock. It is mutable because const methods lock it too.
  mutable std::mutex mutex;
  std::set<std::string> open;  // key id and locale id
  std::vector<std::string> completed;
  bool isPartOfPendingTask(const std::string& keyId, const TranslationValueViewModel& value,
                           const std::string&) const override {
    // The entry is made of key and locale, for example "greeting/de", so all plural forms of a
    // language belong to the same job.
    std::lock_guard lock(mutex);
    return open.count(keyId + "/" + value.localeId) > 0;
  }
  rx::Observable<bool> projectTasksSignal(const std::string&) override { return rx::Observable<bool>::just(true); }
  rx::Single<std::optional<TaskJobViewModel>> completeJob(const std::string& keyId, const TranslationValueViewModel& value,
                                                          const UserViewModel& user) override {
    std::lock_guard lock(mutex);
    // Erasing is what completes a job. If none is open, the answer is empty and nothing is
    // counted, so a second request for the same job can't count twice.
    if (!open.erase(keyId + "/" + value.localeId)) return rx::Single<std::optional<TaskJobViewModel>>::just(std::nullopt);
    // Counted before the answer is handed back, so a test that sees the new count can't assume the
    // editor has received the answer yet.
    completed.push_back(keyId);
    TaskJobViewModel job;
    job.id = "job-" + keyId;
    job.keyId = keyId;
    job.language = value.language;
    // The job's assignee is the user who completed it, passed in by the editor.
    job.assigneeId = user.id;
    return rx::Single<std::optional<TaskJobViewModel>>::just(job);
  }
  size_t completedCount() const {
    std::lock_guard lock(mutex);
    return completed.size();
  }
};

// The German value's cell of the key on show; the editor may keep hidden cells of the key before.
TranslationValueCell* shownCell(QWidget* editor, const QString& valueId) {
  if (!editor) return nullptr;
  // All keys' values with the same locale and form share one object name, so there may be several
  // matches; the visible one belongs to the key on show.
  for (auto* field : editor->findChildren<QTextEdit*>("translationText:" + valueId))
    if (field->isVisible()) return qobject_cast<TranslationValueCell*>(field->parentWidget()->parentWidget());
  return nullptr;
}

// The editor of the list's keys, its value notices coming from `jobs`.
void giveTheEditorJobs(EditorFromListTest& t, const std::shared_ptr<OpenJobs>& jobs) {
  // As in useEditorWithDiscussion, the old presenter goes first so that the new one's callbacks
  // stay in the list. Call it before a key is opened.
  delete t.presenter;
  t.presenter = new KeyEditorPresenter(*t.list, [&t, jobs] {
    return std::make_shared<KeyParentViewController>(t.editorScheduler, std::make_shared<KeyParentAdapter>(), [&t, jobs] {
      auto services = t.fakes.services(t.editorScheduler, t.network);
      // The same object goes to both services: one completes the job, the other decides whether a
      // value shows the notice. With two separate objects, a completed job's notice would stay.
      services.tasks = jobs;
      services.realtimeNotification = std::make_shared<RealtimeNotificationImpl>(
          std::make_shared<TranslationErrorDetectorImpl>(std::make_shared<TermDetectorImpl>()), jobs);
      t.editorAdapter = std::make_shared<UpdateTranslationKeyAdapter>(services);
      return std::make_shared<UpdateTranslationKeyViewController>(t.editorScheduler, t.editorAdapter);
    });
  });
}

// A second key whose values have the same ids as the greeting's.
TranslationKeyViewModel farewellKey() {
  auto farewell = keyeditor_test::greetingKey();
  // A new id, but value ids such as "de|~|one" stay the same as the greeting's. Code that goes by
  // the value id alone would mix the two keys up, which the tests using this key look for.
  farewell.id = "farewell";
  farewell.key = AttributedText("farewell");
  farewell.basePhrase = AttributedText("Goodbye");
  for (auto v : {value("en", PluralForm::one, "Goodbye", true), value("fr", PluralForm::one, "Au revoir", false),
                 value("de", PluralForm::one, "Auf Wiedersehen", false)})
    farewell.translationValues[v.id()] = v;
  return farewell;
}

// Clicks the key's row in the list; the German value's cell once the editor shows that key.
TranslationValueCell* openFromTheList(EditorFromListTest& t, const std::string& keyId, bool withItsNotice) {
  int row = -1;
  // Finds the row by key id rather than by position, since the list decides the order of its keys.
  // The row stays -1 if the key isn't listed.
  for (int i = 0; i < t.list->mainView->numberOfItems(0); ++i)
    if (t.list->currentSnapshot().keys[static_cast<size_t>(i)]->id == keyId) row = i;
  // EXPECT is used here because ASSERT can't be used in a function that returns a value; the null
  // results below let the caller stop the test instead.
  EXPECT_GE(row, 0) << keyId;
  auto* rowCell = row < 0 ? nullptr : t.list->mainView->cellForItem({0, row});
  EXPECT_TRUE(rowCell) << keyId;
  if (!rowCell) return nullptr;
  QTest::mouseClick(rowCell, Qt::LeftButton, {}, rowCell->rect().center());
  TranslationValueCell* german = nullptr;
  const bool shown = test::waitUntil([&] {
    german = t.presenter->editorView() ? shownCell(t.presenter->editorView(), "de|~|one") : nullptr;
    // A visible German cell isn't enough, as the key before had one of the same name. The cell,
    // the adapter's form and the state of the notice all have to belong to the key asked for.
    return german && german->_key == keyId && t.editorAdapter &&
           t.editorAdapter->formFields().formTranslationKeyId == keyId &&
           german->taskCompleteActionButton->isVisible() == withItsNotice;
  });
  EXPECT_TRUE(shown) << keyId << (withItsNotice ? ": its German value shows the job's notice" : ": no notice");
  return shown ? german : nullptr;
}

TEST_F(EditorFromListTest, CompletingTheJobOfEachKeyOpenedInTurnTakesItsNoticeAway) {
  auto jobs = std::make_shared<OpenJobs>();
  jobs->open = {"greeting/de", "farewell/de"};
  giveTheEditorJobs(*this, jobs);
  showKeys({keyeditor_test::greetingKey(), farewellKey()});

  // Counts finished rounds: the first key must bring the completed jobs to 1, the second to 2.
  int done = 0;
  for (const std::string keyId : {"greeting", "farewell"}) {
    TranslationValueCell* german = openFromTheList(*this, keyId, true);
    ASSERT_TRUE(german);
    if (done == 1) test::saveScreenshot(*presenter->window(), "key-editor-second-key-job.png");
    QTest::mouseClick(german->taskCompleteActionButton, Qt::LeftButton, {},
                      german->taskCompleteActionButton->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return jobs->completedCount() == static_cast<size_t>(done + 1); }));
    ++done;
    // The job is counted before the editor has the answer, so the notice may go a little later
    // than the count rises.
    EXPECT_TRUE(test::waitUntil([&] { return !german->notificationContainer->isVisible(); }))
        << keyId << ": the notice goes once its job is done";
  }
  test::saveScreenshot(*presenter->window(), "key-editor-second-key-job-done.png");
}

// A job completed as the next key comes in (its answer is slow to arrive)
// leaves the next key's value of the same language its own notice.
TEST_F(EditorFromListTest, AJobCompletedOfTheKeyBeforeLeavesTheNoticeOfTheKeyShownNow) {
  auto jobs = std::make_shared<OpenJobs>();
  jobs->open = {"greeting/de", "farewell/de"};
  giveTheEditorJobs(*this, jobs);
  showKeys({keyeditor_test::greetingKey(), farewellKey()});
  TranslationValueCell* german = openFromTheList(*this, "greeting", true);
  ASSERT_TRUE(german && german->_viewModel && german->_uiState);
  // Copies of what the cell holds, taken while it shows the greeting: the cell may be reused for
  // the farewell, and its pointers would then lead to the other key's value.
  const TranslationValueViewModel greetingsGerman = *german->_viewModel;
  const UiState withTheNotice = *german->_uiState;
  german = openFromTheList(*this, "farewell", true);
  ASSERT_TRUE(german);

  // Calls the adapter directly with the greeting's value while the farewell is on show, as a late
  // click would. The form then has to tell by the key id that the answer isn't for it.
  editorAdapter->didRequestToCompleteTaskJob("greeting", greetingsGerman, withTheNotice, "Hallo");
  ASSERT_TRUE(test::waitUntil([&] { return jobs->completedCount() == 1; }));
  // The completion's answer is queued on the editor's scheduler by the task that
  // counted it: a marker queued behind that answer, then the screen's own queue.
  std::atomic<bool> behindTheAnswer{false};
  // Two steps are needed. The first task may be queued before the answer is, but it runs after the
  // task that counted the job; the marker it queues is therefore behind the answer.
  editorScheduler->schedule([this, &behindTheAnswer] {
    editorScheduler->schedule([&behindTheAnswer] { behindTheAnswer = true; });
  });
  ASSERT_TRUE(test::waitUntil([&] { return behindTheAnswer.load(); }));
  // Handles what the editor's queue has already sent to the screen, so a notice wrongly taken away
  // would be seen as gone by the checks below.
  QCoreApplication::processEvents();
  // Looked up again, since a relayout may have given the value another cell.
  german = shownCell(presenter->editorView(), "de|~|one");
  ASSERT_TRUE(german);
  EXPECT_EQ(german->_key, "farewell");
  EXPECT_TRUE(german->taskCompleteActionButton->isVisible()) << "the farewell's job is still open";
  EXPECT_TRUE(editorAdapter->formFields().formTranslationKeyId == "farewell");
}

TEST_F(EditorFromListTest, TheTagsPageShowsTheKeysRecordsAndTheAdvancedPageItsCapitalisation) {
  auto key = keyeditor_test::greetingKey();
  auto platform = PlatformViewModel::makeEmpty();
  platform.id = "ios";
  platform.name = "iOS";
  auto tag = TagViewModel::makeEmpty();
  tag.id = "beta";
  tag.name = "Beta";
  auto feature = FeatureViewModel::makeEmpty();
  feature.id = "pay";
  feature.name = "Payments";
  feature.availableIn = {LegacyCountryProviderImpl::shared().countryByAlpha2("FR"),
                         LegacyCountryProviderImpl::shared().countryByAlpha2("DE")};
  auto milestone = MilestoneViewModel::makeEmpty();
  milestone.id = "m1";
  milestone.freeFormName = "Spring release";
  milestone.estimatedReleaseDate = platform::docdb::Timestamp(1773532800, 0);  // 15 March 2026, UTC
  // One record of each kind, so that a card missing from the page points to one kind.
  key.setPlatforms({platform});
  key.setTags({tag});
  key.setFeatures({feature});
  key.setMilestones({milestone});
  showKeys({key});
  ASSERT_TRUE(openFirstKey("fr|~|one"));
  auto* window = presenter->window();
  auto parent = presenter->container();
  ASSERT_TRUE(parent);
  parent->selectPageFromToolbar(static_cast<int>(UpdateKeyPage::tags));
  // The page shows the key's platform, feature, milestone and tag, each once scrolled to.
  ASSERT_TRUE(scrollUntil([&] { return cardShowing<PlatformCell>(window, "iOS"); })) << "no platform card";
  ASSERT_TRUE(scrollUntil([&] { return cardShowing<FeatureCell>(window, "Payments"); })) << "no feature card";
  MilestoneCell* milestoneCard = nullptr;
  // The assignment inside the condition keeps the card for the checks after it; the condition
  // holds once the card isn't null.
  ASSERT_TRUE(scrollUntil([&] { return (milestoneCard = cardShowing<MilestoneCell>(window, "Spring release")); }))
      << "no milestone card";
  // The time is midnight UTC, so a date formatted in a zone west of UTC would show 14 March. The
  // expected text is made in UTC for that reason.
  EXPECT_EQ(milestoneCard->releaseDateLabel->text().toStdString(), localizedUtcString(1773532800, DateTemplate::ddMMMyyyy));
  TagCell* tagCard = nullptr;
  ASSERT_TRUE(scrollUntil([&] { return (tagCard = cardShowing<TagCell>(window, "Beta")); })) << "no tag card";
  // In the key editor a card offers removal from the key in its menu only.
  ASSERT_EQ(tagCard->contextMenuCommands().size(), 1u);
  EXPECT_EQ(tagCard->contextMenuCommands()[0].first, "title_remove");
  EXPECT_FALSE(tagCard->multiPurposeButton->hasImage());
  QTest::qWait(100);
  test::saveScreenshot(*window, "key-editor-tags.png");
  // Sends the card's removal request directly instead of opening the menu; the menu's one command
  // was checked above.
  tagCard->report(CardRequest::remove);
  ASSERT_TRUE(test::waitUntil([&] { return !cardShowing<TagCell>(window, "Beta"); }));

  parent->selectPageFromToolbar(static_cast<int>(UpdateKeyPage::advanced));
  std::vector<RadioButtonCCell*> options;
  ASSERT_TRUE(scrollUntil([&] {
    // Emptied at each look, or rows found in earlier looks would be counted again and the total of
    // four could be reached with duplicates.
    options.clear();
    for (auto* row : window->findChildren<RadioButtonCCell*>())
      if (row->isVisible() && row->statefulCapitalizationOption) options.push_back(row);
    return options.size() == 4;
  })) << "one row per capitalisation option";
  RadioButtonCCell* upper = nullptr;
  for (auto* row : options) {
    const auto option = row->statefulCapitalizationOption->option;
    EXPECT_EQ(row->optionLabel->text().toStdString(), name(option));
    // A key with no choice made has the original capitalisation, so exactly that row is selected
    // before the click.
    EXPECT_EQ(row->isRadioButtonSelected, option == CapitalizationOption::original);
    if (option == CapitalizationOption::upperCase) upper = row;
  }
  ASSERT_TRUE(upper);
  QTest::mouseClick(upper->clickableArea, Qt::LeftButton);
  // Searches for the row anew at each look, as choosing an option may remake the rows and a kept
  // pointer could stand for another option. While the row isn't found the answer is no, so its
  // absence doesn't pass for deselected.
  ASSERT_TRUE(test::waitUntil([&] {
    for (auto* row : window->findChildren<RadioButtonCCell*>())
      if (row->isVisible() && row->statefulCapitalizationOption &&
          row->statefulCapitalizationOption->option == CapitalizationOption::original)
        return !row->isRadioButtonSelected;
    return false;
  })) << "the option chosen before is no longer shown chosen";
  QTest::qWait(100);
  test::saveScreenshot(*window, "key-editor-capitalisation.png");

  window->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); }));
  ASSERT_FALSE(records->saved.empty());
  // The removal and the new capitalisation come from different pages and have to be in the same
  // record; the platform shows that the other records were left alone.
  const auto& saved = records->saved.back();
  EXPECT_TRUE(saved.tags().empty());
  EXPECT_EQ(saved.platforms().size(), 1u);
  EXPECT_EQ(saved.capitalizationPreference, CapitalizationOption::upperCase);
}

TEST_F(EditorFromListTest, AFileDroppedOnALanguageOfAnAssetKeyIsStoredWithTheKey) {
  const auto assets = keyeditor_test::project(ProjectKeyType::localizableAssets);
  // The asset project is set in two places, because the editor reads it from the settings and the
  // list from its own adapter. With one of them left out, the two would disagree on the kind of
  // key.
  fakes.settings->selected.accept(assets);
  listAdapter->currentProject = assets;
  auto key = keyeditor_test::greetingKey();
  key.id = "manual";
  key.key = AttributedText("manual");
  LocalizableContentViewModel stored;
  stored.relativePath = "p1/manual/en/manual.pdf";
  stored.fileName = "manual.pdf";
  stored.uti = SupportedFileUti::pdf;
  // English gets the stored file, French and German none, so the page shows both a filled row and
  // empty ones. withLocalizableContent gives back a new value, hence the assignment.
  for (auto& [id, v] : key.translationValues)
    v = v.withLocalizableContent(v.localeId == "en" ? std::optional(stored) : std::nullopt);
  showKeys({key});
  auto* row = list->mainView->cellForItem({0, 0});
  ASSERT_TRUE(row);
  // openFirstKey isn't used, as it waits for a text field, and the values of this key are file
  // rows.
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  LocalizableAssetCell* french = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    if (!presenter->window()) return false;
    for (auto* c : presenter->window()->findChildren<LocalizableAssetCell*>())
      if (c->isVisible() && c->_viewModel && c->_viewModel->localeId == "fr") french = c;
    return french != nullptr;
  })) << "each language of an asset key is a file row";
  // A language without a file offers the area for dropping or browsing.
  EXPECT_TRUE(french->dragAndDropOrBrowseStack->isVisible());
  french->receiveDroppedDocument(DroppedFileHandle{"%PDF-1.4", "handbuch.pdf", SupportedFileUti::pdf});
  test::saveScreenshot(*presenter->window(), "key-editor-assets.png");

  presenter->window()->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); }));
  ASSERT_FALSE(records->saved.empty());
  const auto& fr = records->saved.back().translationValues.at("fr|~|one");
  ASSERT_TRUE(fr.localizableContent) << "the dropped file is the French value";
  // The dropped file is held as a temporary reference under its own name, "handbuch.pdf", while
  // the English value still has the stored "manual.pdf".
  ASSERT_TRUE(fr.localizableContent->tempFileReference);
  EXPECT_EQ(fr.localizableContent->tempFileReference->fullName, "handbuch.pdf");
  EXPECT_EQ(records->saved.back().translationValues.at("en|~|one").localizableContent->fileName, "manual.pdf");
}

// ---- under a light and a dark desktop palette

StatusViewModel shownStatus(const char* id, const char* name, const char* hex) {
  StatusViewModel s = StatusViewModel::emptyStatus();
  s.id = id;
  s.projectId = "p1";
  s.name = name;
  s.statusColor = rgbaColorWithHex(hex);
  return s;
}

// Whether it runs under the dark palette a desktop theme hands the program, else the usual light one.
struct PaletteEditorTest : EditorFromListTest, ::testing::WithParamInterface<bool> {
  // Being a member, it is set up before SetUp makes the list, so all the windows are created under
  // the palette being tested.
  test::ApplicationPalette palette{GetParam() ? test::darkDesktopPalette() : QApplication::palette()};
  bool dark() const { return GetParam(); }
  // Gives each palette its own picture: "key-list" becomes "key-list-dark.png" or
  // "key-list-light.png", so one run doesn't overwrite the other's.
  std::string picture(const char* name) const { return std::string(name) + (dark() ? "-dark.png" : "-light.png"); }
};

// What is drawn in `widget`, and the colour behind it (its top left corner, where a round mark leaves the row).
struct Drawn {
  QImage image;
  // In the coordinates of the whole window's picture, not the widget's own.
  QRect area;
  QColor behind;
};
Drawn drawnIn(QWidget* widget) {
  QWidget* top = widget->window();
  // Grabs the whole window, not just the widget, so the picture has the row's colour around the
  // mark as the user sees it.
  Drawn d{top->grab().toImage(), QRect(widget->mapTo(top, QPoint()), widget->size()), {}};
  d.behind = test::pixelAt(d.image, d.area.topLeft());
  return d;
}
// A mark stands out from its row when a ring of it at least (some 40 pixels of a 20-pixel dot) reaches 3:1.
int pixelsOfTheMarkStandingOut(QWidget* mark) {
  const Drawn d = drawnIn(mark);
  return test::pixelsStandingOut(d.image, d.area, d.behind, 3.0);
}
// Text is readable when its glyphs reach 4.5:1 against the row behind them.
int pixelsOfTheTextStandingOut(QWidget* text, const QColor& behind) {
  // The background is passed in rather than taken from the text's own corner, so that the text is
  // measured against the row it stands on.
  const Drawn d = drawnIn(text);
  return test::pixelsStandingOut(d.image, d.area, behind, 4.5);
}

TEST_P(PaletteEditorTest, EveryStatusDotStandsOutFromItsRowAndTheTextsStayReadable) {
  // A dark status colour, a bright one and none at all; a light palette draws them as it always did.
  const StatusViewModel navy = shownStatus("st1", "Draft", "#1f2a44"), red = shownStatus("st2", "Reviewed", "#ff3b30");
  fakes.streams->statusList.accept({navy, red});
  auto key = keyeditor_test::greetingKey();
  // Navy for English, red for German and nothing for French: each cell stands for one of the three
  // cases. The list of statuses above is what the picker offers later.
  key.translationValues.at("en|~|one").translationStatus = navy;
  key.translationValues.at("de|~|one").translationStatus = red;
  auto other = keyeditor_test::greetingKey();
  other.id = "welcome";
  other.key = AttributedText("welcome");
  showKeys({key, other});
  QTextEdit* english = openFirstKey("en|~|one");
  ASSERT_TRUE(english);
  QWidget* editor = presenter->window();
  QTest::qWait(100);

  // A row of the list: its key's name and base text on the row.
  auto* row = dynamic_cast<KeyCell*>(list->mainView->cellForItem({0, 1}));
  ASSERT_TRUE(row);
  const QColor rowColor = drawnIn(row).behind;
  // More than ten pixels of strong contrast show that letters are really drawn; a stray edge pixel
  // wouldn't reach that.
  EXPECT_GT(pixelsOfTheTextStandingOut(row->translationKey, rowColor), 10) << "the key's name on " << rowColor.name().toStdString();
  EXPECT_GT(pixelsOfTheTextStandingOut(row->translationValue, rowColor), 10) << "its text";
  test::saveScreenshot(*list, picture("key-list").c_str());

  std::map<std::string, TranslationValueCell*> cells;
  // Keyed by locale, so the checks below can name the language. The key has one value per
  // language, so no cell replaces another.
  for (auto* c : editor->findChildren<TranslationValueCell*>())
    if (c->isVisible() && c->_viewModel) cells[c->_viewModel->localeId] = c;
  ASSERT_EQ(cells.size(), 3u);
  for (const auto& [locale, cell] : cells) {
    const Drawn dot = drawnIn(cell->translationStatus);
    const int standing = test::pixelsStandingOut(dot.image, dot.area, dot.behind, 3.0);
    // The contrast is demanded in the dark palette alone; under the light one, the dot without a
    // status is compared with its palette colour instead.
    if (dark()) {
      EXPECT_GE(standing, 40) << locale << "'s status dot on " << dot.behind.name().toStdString();
    } else if (locale == "fr") {
      // No status: the palette's Mid, as before.
      EXPECT_EQ(test::pixelAt(dot.image, dot.area.center()).name().toStdString(),
                QApplication::palette().color(QPalette::Mid).name().toStdString());
    }
    EXPECT_GT(pixelsOfTheTextStandingOut(cell->translationText->viewport(), dot.behind), 10) << locale << "'s text";
  }
  test::saveScreenshot(*editor, picture("key-editor-statuses").c_str());

  // The picker's rows: each status's dot on the list's base.
  auto* french = cells.at("fr");
  QTest::mouseClick(french->translationStatusContainer, Qt::LeftButton, {}, french->translationStatusContainer->rect().center());
  std::shared_ptr<StatusListViewController> picker;
  ASSERT_TRUE(test::waitUntil([&] {
    // Locked at each look, since the editor holds the picker weakly and it exists just while it is
    // shown. Two rows are waited for, one per status put in above.
    picker = presenter->container()->updateKeyVC->statusPicker.lock();
    return picker && picker->view()->isVisible() && picker->mainView->numberOfItems(0) == 2;
  }));
  QTest::qWait(100);
  for (int item = 0; item < 2; ++item) {
    auto* status = dynamic_cast<StatusTableCell*>(picker->mainView->cellForItem({0, item}));
    ASSERT_TRUE(status);
    if (dark()) {
      EXPECT_GE(pixelsOfTheMarkStandingOut(status->translationStatusImage), 40) << "picker row " << item;
    }
  }
  test::saveScreenshot(*picker->view()->window(), picture("status-picker").c_str());
  // Closes the picker before the test ends, as a user would who chooses nothing.
  QTest::keyClick(picker->mainView, Qt::Key_Escape);
}

TEST_P(PaletteEditorTest, TheAssetKeysStatusDotsStandOutFromTheirRows) {
  const auto assets = keyeditor_test::project(ProjectKeyType::localizableAssets);
  fakes.settings->selected.accept(assets);
  listAdapter->currentProject = assets;
  auto key = keyeditor_test::greetingKey();
  key.id = "manual";
  key.key = AttributedText("manual");
  LocalizableContentViewModel stored;
  stored.relativePath = "p1/manual/en/manual.pdf";
  stored.fileName = "manual.pdf";
  stored.uti = SupportedFileUti::pdf;
  for (auto& [id, v] : key.translationValues)
    v = v.withLocalizableContent(v.localeId == "en" ? std::optional(stored) : std::nullopt);
  // English alone has a status here, so the dark dot and the dots without a status are checked
  // side by side.
  key.translationValues.at("en|~|one").translationStatus = shownStatus("st1", "Draft", "#1f2a44");
  showKeys({key});
  auto* row = list->mainView->cellForItem({0, 0});
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  std::vector<LocalizableAssetCell*> cells;
  ASSERT_TRUE(test::waitUntil([&] {
    // Emptied at each look so that three means three different cells, one per language, not the
    // same ones gathered twice.
    cells.clear();
    if (presenter->window())
      for (auto* c : presenter->window()->findChildren<LocalizableAssetCell*>())
        if (c->isVisible() && c->_viewModel) cells.push_back(c);
    return cells.size() == 3;
  }));
  QTest::qWait(100);
  for (auto* cell : cells) {
    const Drawn dot = drawnIn(cell->translationStatus);
    if (dark()) {
      EXPECT_GE(test::pixelsStandingOut(dot.image, dot.area, dot.behind, 3.0), 40)
          << cell->_viewModel->localeId << "'s status dot on " << dot.behind.name().toStdString();
    }
    // Checked under both palettes, unlike the dots: the language's name has to be readable on the
    // same background.
    EXPECT_GT(pixelsOfTheTextStandingOut(cell->topLanguageLabel, dot.behind), 10) << cell->_viewModel->localeId;
  }
  test::saveScreenshot(*presenter->window(), picture("key-editor-asset-statuses").c_str());
}

// Runs every PaletteEditorTest twice and names the runs "Light" for false and "Dark" for true, so
// a failure tells its palette.
INSTANTIATE_TEST_SUITE_P(Palettes, PaletteEditorTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

// ---- the value cell on its own

struct Reports : TranslationValueChangedDelegate, TranslationStatusChangedDelegate {
  // Each reported text with the cell's word on whether the list must be laid out again. A report
  // without a text is recorded as an empty string.
  std::vector<std::pair<std::string, bool>> changes;
  int blockedTaps = 0, began = 0, finished = 0;
  std::vector<std::string> termIds;
  void didChangeTranslation(const std::string&, const TranslationValueViewModel&, const UiState&,
                            const std::optional<std::string>& text, bool needsLayout) override {
    changes.emplace_back(text.value_or(""), needsLayout);
  }
  void didTapTermLink(const std::string&, const TranslationValueViewModel&, const UiState&, const std::string& termId,
                      ViewRect) override {
    termIds.push_back(termId);
  }
  void didRequestToCompleteTaskJob(const std::string&, const TranslationValueViewModel&, const UiState&,
                                   const std::string&) override {}
  void didTapLockedTranslation(const std::string&, const TranslationValueViewModel&, const UiState&) override {
    ++blockedTaps;
  }
  void didBeginEditingTranslation(const std::string&, const TranslationValueViewModel&, const UiState&) override { ++began; }
  void didFinishEditingTranslation(const std::string&, const TranslationValueViewModel&, const UiState&) override {
    ++finished;
  }
  void didRequestToChangeTranslationStatus(const std::string&, const TranslationValueViewModel&) override {}
};

struct ValueCellTest : ::testing::Test {
  // Owned by the test, as the cell has no list or parent here to delete it.
  std::unique_ptr<TranslationValueCell> cell{loadCellFromNib<TranslationValueCell>()};
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  void SetUp() override {
    // A fixed width, so that the point where a text wraps doesn't depend on a window's layout.
    cell->resize(560, 120);
    cell->show();
  }
  // The states differ in the interaction status alone, so what a test sees change comes from that.
  UiState state(UserInteractionStatus status) { return UiState{false, ViewWorkflow::manageEntity, status, std::nullopt, true}; }
};

TEST_F(ValueCellTest, GrowsOnlyWhenTheTextNeedsAnotherLine) {
  cell->configure("k", value("de", PluralForm::other, "Hallo", false), false, state(UserInteractionStatus::interactionEnabled), reports);
  cell->translationText->setFocus();
  // Begins the edit directly, without a click in an editor's list.
  cell->textViewShouldBeginEditing();
  // Measured while "Hallo" fits on one line, to compare with after the long text.
  const int oneLine = cell->textHeight;
  QTest::keyClicks(cell->translationText, "!");
  ASSERT_FALSE(reports->changes.empty());
  EXPECT_FALSE(reports->changes.back().second) << "still one line";
  // Adds 144 characters, each its own key press and its own report. Most of them must report no
  // layout, which is what the count of fewer than eight below makes sure of.
  QTest::keyClicks(cell->translationText, QString(" und noch viel mehr Text").repeated(6));
  EXPECT_GT(cell->textHeight, oneLine);
  const auto grew = std::count_if(reports->changes.begin(), reports->changes.end(), [](const auto& c) { return c.second; });
  EXPECT_GE(grew, 1);
  EXPECT_LT(grew, 8) << "the layout is asked for only when a line is added";
  // Asks twice for the same width: a measurement that changed the document would give another
  // height the second time.
  EXPECT_EQ(cell->heightForWidth(560), cell->heightForWidth(560)) << "measuring does not change the text's layout";
}

TEST_F(ValueCellTest, ALockedValueShowsNoTextAndReportsOneTapPerClick) {
  const auto locked = state(UserInteractionStatus::pendingTask);
  cell->configure("k", value("de", PluralForm::other, "Hallo", false), false, locked, reports);
  // Configured twice on purpose, as a list does when it refreshes a row. If the second call
  // connected the handlers again, one click would be reported twice.
  cell->configure("k", value("de", PluralForm::other, "Hallo", false), false, locked, reports);
  EXPECT_TRUE(cell->translationText->toPlainText().isEmpty());
  EXPECT_TRUE(cell->lockStatus->isVisibleTo(cell.get()));
  // A click on the caption and one on the cover over the text both count as a tap on the locked
  // value, one report each.
  QTest::mouseClick(cell->translationLabel, Qt::LeftButton);
  EXPECT_EQ(reports->blockedTaps, 1);
  QTest::mouseClick(cell->translationTextBlocker, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(reports->blockedTaps, 2);

  // The same cell then gets an open value, so the lock, the read-only state and the hidden text
  // must all be undone.
  cell->configure("k", value("de", PluralForm::other, "Hallo", false), false, state(UserInteractionStatus::interactionEnabled), reports);
  EXPECT_FALSE(cell->lockStatus->isVisibleTo(cell.get()));
  EXPECT_FALSE(cell->translationText->isReadOnly());
  EXPECT_EQ(cell->translationText->toPlainText(), "Hallo");
}

TEST_F(ValueCellTest, RightToLeftLanguagesAndPluralCaptions) {
  struct Case {
    const char* locale;
    PluralForm form;
    bool rightToLeft;
    bool showsLanguage;
  };
  // Pairs of forms show that the language is named on the first form alone: English "one" has it
  // and "other" doesn't; for Arabic the first form is "zero", so "zero" has it and "few" doesn't.
  for (const Case& c : {Case{"en", PluralForm::one, false, true}, Case{"en", PluralForm::other, false, false},
                        Case{"ar", PluralForm::zero, true, true}, Case{"ar", PluralForm::few, true, false},
                        Case{"he", PluralForm::one, true, true}, Case{"fa", PluralForm::one, true, true},
                        Case{"ur", PluralForm::one, true, true}}) {
    SCOPED_TRACE(c.locale);
    // One cell serves all the cases, so a direction or caption left over from the case before
    // would show as a failure.
    cell->prepareForReuse();
    cell->configure("k", value(c.locale, c.form, "x", false), true, state(UserInteractionStatus::interactionEnabled), reports);
    EXPECT_EQ(cell->configuredForLeftToRight, !c.rightToLeft);
    EXPECT_EQ(cell->pluralLanguageLabelContainer->isVisibleTo(cell.get()), c.showsLanguage);
    // Read from the document, where the alignment of the whole text is kept, not from one
    // paragraph.
    const auto alignment = cell->translationText->document()->defaultTextOption().alignment();
    EXPECT_EQ(bool(alignment & Qt::AlignRight), c.rightToLeft);
  }
}

TEST_F(ValueCellTest, TermLinksAreReportedWithTheirIdAndKeepTheCaretWhenRehighlighted) {
  // The link covers five characters from position 9, which is the word "Inbox".
  AttributedText text("Open the Inbox now", {{9, 5, "link", termLinkPrefix() + "term42=x"}});
  cell->configure("k", value("en", PluralForm::other, text.string, true), false, state(UserInteractionStatus::interactionEnabled), reports);
  cell->updateHighlightedText(text);
  // The link's address is the prefix, the id and a part after "="; from "term42=x" the cell must
  // report "term42".
  cell->didClickOnLink(QString::fromStdString(termLinkPrefix() + "term42=x"), QRect());
  EXPECT_EQ(reports->termIds, (std::vector<std::string>{"term42"}));

  auto cursor = cell->translationText->textCursor();
  // Position 4 is right after "Open". Setting the text anew would send the caret to the start, so
  // the highlight has to restore it or change the formats alone.
  cursor.setPosition(4);
  cell->translationText->setTextCursor(cursor);
  cell->updateHighlightedText(AttributedText("Open the Inbox now"));
  EXPECT_EQ(cell->translationText->textCursor().position(), 4);
  EXPECT_TRUE(reports->changes.empty()) << "highlighting is not an edit";
}

}  // namespace
}  // namespace tavrine
