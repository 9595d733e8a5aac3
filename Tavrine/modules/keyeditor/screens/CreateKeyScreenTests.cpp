// The create-key form offscreen: opened from the key list's add button, a name
// and a base value typed, saved, listed and opened in the editor; a name the
// list already holds is refused; picked documents by project kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Tavrine/modules/keyeditor/adapters/CreateTranslationKeyAdapter.h"
#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/CreateTranslationKeyViewController.h"
#include "platform/ui/AlertController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/adapters/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "platform/ui/BannerPresenter.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

using keyeditor_test::KeyEditorFakes;
namespace rx = platform::rx;

// Work sent to one of these queues runs in the order it came, while queues of different names can
// run side by side.
rx::SchedulerPtr serialOn(const char* name) { return rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial(name)); }

// Nothing is stored yet: every name is free, no screenshots, no documents.
struct NoStoredKeys : KeyCopySources {
  // The create adapter gets this source as its copySources, so a lookup here never finds a key,
  // not even "greeting", which the list does hold.
  rx::Single<std::optional<TranslationKeyDbModel>> existingKey(const std::string&, const std::string&) override {
    return rx::Single<std::optional<TranslationKeyDbModel>>::just(std::nullopt);
  }
  rx::Single<std::vector<ScreenshotViewModel>> screenshots(const std::string&, const std::string&) override {
    return rx::Single<std::vector<ScreenshotViewModel>>::just({});
  }
  rx::Single<std::string> download(const std::string&) override { return rx::Single<std::string>::just(""); }
};

// Runs the real list, presenter and create form against fake records and services. SetUp leaves a
// visible list holding one key; a test then reaches the form through openFormFromAddButton and
// looks at the result in records, list and presenter.
struct CreateKeyScreenTest : ::testing::Test {
  // Members are destroyed in reverse order, so the fakes and schedulers declared first outlive the
  // adapter and the list that use them.
  KeyEditorFakes fakes;
  rx::SchedulerPtr listScheduler = serialOn("io.tavrine.test.list");
  rx::SchedulerPtr editorScheduler = serialOn("io.tavrine.test.editor");
  rx::SchedulerPtr network = serialOn("io.tavrine.test.network");
  std::shared_ptr<keylist_test::FakeRecords> records = std::make_shared<keylist_test::FakeRecords>();
  std::shared_ptr<ManageKeysAdapter> listAdapter;
  std::unique_ptr<ManageKeysViewController> list;
  KeyEditorPresenter* presenter = nullptr;

  // Builds a fresh adapter and form per call; the presenter calls it through its second factory.
  // The value highlighter, converter and file cacher come from the same fakes the editor uses,
  // while the name verifier and URL path encoder are the real ones.
  std::shared_ptr<CreateTranslationKeyViewController> makeForm() {
    auto s = fakes.services(editorScheduler, network);
    CreateKeyServices c;
    c.copySources = std::make_shared<NoStoredKeys>();
    c.translationValueHighlighter = s.translationValueHighlighter;
    c.mergeEmptyTranslations = s.mergeEmptyTranslations;
    c.recordStreams = fakes.streams;
    c.translationKeyVerifier = std::make_shared<TranslationKeyVerifierImpl>();
    c.customAttributeConverter = s.customAttributeConverter;
    c.localizableContentCreator = s.localizableContentCreator;
    c.fileCacher = s.fileCacher;
    c.urlPathEncoder = std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>());
    c.textUtils = std::make_shared<TextUtilsImpl>();
    auto adapter = std::make_shared<CreateTranslationKeyAdapter>(editorScheduler, network, fakes.resolver, fakes.settings,
                                                                 fakes.ids, c);
    return std::make_shared<CreateTranslationKeyViewController>(editorScheduler, adapter);
  }

  void SetUp() override {
    // Comes first because the list controller below is handed rx::MainScheduler::instance().
    installQtMainScheduler();
    // One serial queue fills the first three slots, so the list's background work stays in a
    // single order.
    listAdapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        listScheduler, listScheduler, listScheduler, records, std::make_shared<keylist_test::NameFilter>(),
        std::make_shared<KeySearchUtilsImpl>(), std::make_shared<keylist_test::FakeDetector>(), nullptr});
    listAdapter->currentProject = keyeditor_test::project();
    list = std::make_unique<ManageKeysViewController>(listAdapter, rx::MainScheduler::instance());
    list->resize(420, 600);
    list->viewDidLoad();
    list->show();
    presenter = new KeyEditorPresenter(
        *list,
        [this] {
          // Two factories: this one makes the editor for an existing key, wrapped in its parent
          // controller, and the next makes the create form. Both run when called, so nothing is
          // built until a test needs it.
          return std::make_shared<KeyParentViewController>(editorScheduler, std::make_shared<KeyParentAdapter>(), [this] {
            auto adapter = std::make_shared<UpdateTranslationKeyAdapter>(fakes.services(editorScheduler, network));
            return std::make_shared<UpdateTranslationKeyViewController>(editorScheduler, adapter);
          });
        },
        [this] { return makeForm(); });
    // Each failed poll sends the one-key list again, so the wait does not depend on the list
    // having subscribed before the first send. Once it holds, the list has exactly one row, the
    // count the first test builds on.
    EXPECT_TRUE(test::waitUntil([&] {
      if (list->mainView->numberOfItems(0) == 1) return true;
      records->keys.onNext({keyeditor_test::greetingKey()});
      return false;
    }));
  }
  // The list goes first, then the event loop runs for 20 ms so that deferred deletions and queued
  // calls are handled before the members are destroyed.
  void TearDown() override {
    list.reset();
    QTest::qWait(20);
  }

  // The add button once the user may write keys, clicked; the form once it shows its rows.
  std::shared_ptr<CreateTranslationKeyViewController> openFormFromAddButton() {
    // The button starts to accept clicks once write permission arrives through the relay, hence
    // the wait before the click: a click on a disabled button does nothing.
    PermissionAwareEntity rights{EntityType::translationKey, {Permission::read, Permission::write},
                                 PermissionAwareEntity::DisplayPurpose::create};
    listAdapter->userPermissionsRelay.accept(rights);
    if (!test::waitUntil([&] { return list->addNewKeyButton->isEnabled(); })) return nullptr;
    QTest::mouseClick(list->addNewKeyButton, Qt::LeftButton);
    std::shared_ptr<CreateTranslationKeyViewController> form;
    // The form object can exist before its rows do, so the wait also asks for the base value's
    // text field. The result is null if the presenter holds no form by the end.
    test::waitUntil([&] {
      form = presenter->createForm();
      return form && form->view()->isVisible() && form->view()->findChild<QTextEdit*>("baseTranslationText");
    });
    return form;
  }

  // Takes the first line edit that is both visible and enabled, passing over hidden or disabled
  // ones. A line edit placed above the name field would be picked instead.
  static QLineEdit* nameField(CreateTranslationKeyViewController& form) {
    for (auto* edit : form.view()->findChildren<QLineEdit*>())
      if (edit->isVisible() && edit->isEnabled()) return edit;
    return nullptr;
  }
  // A button that has not been made yet counts as disabled, so callers can poll this from the
  // start.
  static bool saveEnabled(CreateTranslationKeyViewController& form) {
    return form.primaryActionBarButton && form.primaryActionBarButton->isEnabled();
  }
};

TEST_F(CreateKeyScreenTest, AKeyCreatedFromTheAddButtonIsStoredListedAndOpened) {
  auto form = openFormFromAddButton();
  ASSERT_TRUE(form) << "the add button opens the create-key form";
  QLineEdit* name = nameField(*form);
  ASSERT_TRUE(name);
  auto* base = form->view()->findChild<QTextEdit*>("baseTranslationText");
  ASSERT_TRUE(base);
  name->setFocus();
  QTest::keyClicks(name, "farewell");
  // A QTextEdit takes mouse events on its viewport and key events on itself, which is why the
  // click and the typing go to different widgets.
  QTest::mouseClick(base->viewport(), Qt::LeftButton);
  QTest::keyClicks(base, "Goodbye");
  ASSERT_TRUE(test::waitUntil([&] { return saveEnabled(*form); })) << "a new name and a base value may be saved";
  test::saveScreenshot(*form->view()->window(), "create-key.png");

  // Saved from the keyboard: the form goes, and the window says the key is kept.
  QPointer<QWidget> window = list->window();
  name->setFocus();
  // Ctrl+Return is the save shortcut; the duplicate-name test sends a plain Return instead.
  QTest::keyClick(name, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->createForm(); })) << "the form closes once the key is made";
  QWidget* notice = nullptr;
  // The assignment inside the predicate keeps the banner that ended the wait, so the checks below
  // read that same widget.
  ASSERT_TRUE(test::waitUntil([&] { return (notice = platform::ui::BannerPresenter::current()) != nullptr; }))
      << "nothing says the key was saved";
  // The notice must sit on the list's window: the form's own sheet is closing, and a banner there
  // would go with it.
  EXPECT_EQ(notice->window(), window.data());
  QStringList said;
  for (auto* label : notice->findChildren<QLabel*>()) said << label->text();
  EXPECT_TRUE(said.join(' ').contains("The key farewell is saved.")) << said.join(' ').toStdString();
  test::saveScreenshot(*window, "create-key-saved-notice.png");
  // The controller calls entityModificationObserver 300 ms after closing the form, so the record
  // can arrive later than the notice and has to be waited for.
  ASSERT_TRUE(test::waitUntil([&] { return !records->saved.empty(); }));
  const auto& saved = records->saved.back();
  EXPECT_EQ(saved.id, "farewell");
  EXPECT_EQ(saved.baseValueText(keyeditor_test::language("en")), "Goodbye");
  // Two rows: the "greeting" key from SetUp and the new "farewell".
  EXPECT_TRUE(test::waitUntil([&] { return list->mainView->numberOfItems(0) == 2; })) << "the list shows the new key";
  EXPECT_TRUE(test::waitUntil([&] { return presenter->window() && presenter->window()->isVisible(); }))
      << "and the editor opens it";
}

TEST_F(CreateKeyScreenTest, ANameTheListHoldsIsRefusedWithItsReason) {
  auto form = openFormFromAddButton();
  ASSERT_TRUE(form);
  QLineEdit* name = nameField(*form);
  ASSERT_TRUE(name);
  auto* base = form->view()->findChild<QTextEdit*>("baseTranslationText");
  // The base value goes in first, so an empty base value cannot be what keeps the save button
  // disabled further down.
  QTest::mouseClick(base->viewport(), Qt::LeftButton);
  QTest::keyClicks(base, "Hi");
  name->setFocus();
  QTest::keyClicks(name, "greeting");
  // Read from the same string table the form uses, so the check holds in any language but needs
  // the whole label to match.
  const QString reason = QString::fromStdString(platform::strings::localized("provided_key_exists"));
  ASSERT_TRUE(test::waitUntil([&] {
    for (auto* label : form->view()->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == reason) return true;
    return false;
  })) << "the form says why";
  EXPECT_FALSE(saveEnabled(*form));
  // Return on a name that may not be saved keeps the keyboard there, to mend it.
  QTest::keyClick(name, Qt::Key_Return);
  // Asks the window for its focus widget rather than the application, which gives an answer even
  // when the offscreen window is not active.
  EXPECT_EQ(name->window()->focusWidget(), name) << "no control has the keyboard after Return";
  test::saveScreenshot(*form->view()->window(), "create-key-duplicate.png");
  // Calls closeView directly, which leaves without the question that Escape would raise over typed
  // text.
  form->closeView(form.get());
  EXPECT_TRUE(test::waitUntil([&] { return !presenter->createForm(); }));
  // Longer than the 300 ms the controller waits before reporting a saved key, so a late save would
  // have shown up by the next check.
  QTest::qWait(350);
  EXPECT_TRUE(records->saved.empty()) << "closing does not save";
}

// Escape over a typed name asks, as the other forms do; the form stays with what was typed.
// An empty form goes at once.
TEST_F(CreateKeyScreenTest, EscapeOverWhatWasTypedAsksBeforeDroppingIt) {
  auto form = openFormFromAddButton();
  ASSERT_TRUE(form);
  QLineEdit* name = nameField(*form);
  ASSERT_TRUE(name);
  name->setFocus();
  QTest::keyClicks(name, "farewell");
  QTest::keyClick(name, Qt::Key_Escape);
  platform::ui::AlertController* asked = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    // The cast lets the wait end on an alert only, not on some other controller the form might
    // present.
    return (asked = dynamic_cast<platform::ui::AlertController*>(form->presentedViewController())) != nullptr;
  })) << "the typed name went without a word";
  EXPECT_EQ(asked->alertTitle().value_or(""), platform::strings::localized("leaving_without_saving_title"));
  test::saveScreenshot(*asked->view()->window(), "create-key-escape-asks.png");
  asked->tapAction(platform::strings::localized("common_cancel"));
  ASSERT_TRUE(test::waitUntil([&] { return form->presentedViewController() == nullptr; }));
  EXPECT_EQ(name->text(), "farewell");
  EXPECT_TRUE(presenter->createForm()) << "the form stays";
  // The base value was never typed, so clearing the name leaves no text in the form and Escape no
  // longer has anything to ask about.
  name->clear();
  name->setFocus();
  QTest::keyClick(name, Qt::Key_Escape);
  EXPECT_TRUE(test::waitUntil([&] { return !presenter->createForm(); })) << "an empty form goes at once";
  QTest::qWait(350);
}

TEST(CreateKeyDocumentsTest, OnlyReadableFilesOfAKnownTypeInAnAssetProject) {
  // The process id keeps test runs that happen at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("tavrine-docs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(dir / name) << "content of " << name;
    return (dir / name).string();
  };
  const std::string pdf = write("manual.pdf"), png = write("logo.png"), odd = write("notes.unknownext");
  const std::string missing = (dir / "gone.pdf").string();
  // The two paths to be refused come first, which shows that a bad path is skipped without ending
  // the scan and that the rest keep their order: manual.pdf, then logo.png.
  const auto assets = CreateTranslationKeyViewController::readableDocuments({odd, missing, pdf, png},
                                                                           ProjectKeyType::localizableAssets);
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[0].fullName, "manual.pdf");
  EXPECT_EQ(assets[0].dataContents, "content of manual.pdf");
  EXPECT_EQ(assets[1].fullName, "logo.png");
  // The same readable PDF as above, so the project kind alone accounts for the empty result.
  EXPECT_TRUE(CreateTranslationKeyViewController::readableDocuments({pdf}, ProjectKeyType::editableText).empty())
      << "a text project takes no documents";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tavrine
