// The main road through the program's real main window, built by the object
// graph factory on the embedded backends in the test's temporary data folder,
// driven only through the widgets a user sees: first start, sign-up, the
// address verified from the outbox, the terms, an organisation, a project,
// three files imported, their keys listed, a plural value edited in the key
// editor and searched for, two export templates made and run into zip
// archives, the archives' files checked and read back into a second project,
// real files of the corpus imported, signing out and in again.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>
#include <future>
#include <mutex>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QRegularExpression>
#include <QAbstractAnimation>
#include <QTest>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/modules/home/screens/HomeCards.h"
#include "Tavrine/app/AppDelegate.h"
#include "Tavrine/app/deeplinks/DeeplinkManagerImpl.h"
#include "Tavrine/discussions/Mention.h"
#include "Tavrine/discussions/MentionProvider.h"
#include "Tavrine/discussions/MentionService.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/modules/notification/NotificationHandler.h"
#include "Tavrine/shared/coded/TavrineRole.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/e2e/DesktopNotifications.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/import/adapters/ImportAdapter.h"
#include "Tavrine/modules/batch_translate/screens/BatchResultViewController.h"
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"
#include "platform/http/testserver/FakeServer.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/CreateTranslationKeyViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/app/PluginLoader.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/modules/members/screens/CreateMemberViewController.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "Tavrine/tasks/screens/CreateTaskViewController.h"
#include "Tavrine/tasks/screens/ManageTasksViewController.h"
#include "Tavrine/modules/project/screens/CreateProjectViewController.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/pickers/PickerControls.h"
#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/wizard/screens/FileFormatsViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/pickers/PickerTable.h"
#include "platform/ui/ProgressHUD.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

#include <sys/stat.h>

namespace tavrine {
namespace main_road {

using e2e::buttonWithText;
using e2e::click;
using e2e::describeScreen;
using e2e::eventually;
using e2e::fieldWithPlaceholder;
using e2e::KeyValues;
using e2e::valuesOf;
using e2e::typeInto;
using e2e::onScreen;
using e2e::visibleWidgets;
using e2e::widgetShowing;
using platform::strings::localized;

// The key count on the home card of the project called `name`, "" while there is none.
static QString homeKeyCount(HomeViewController* home, const QString& name) {
  for (auto* card : visibleWidgets<ProjectOverviewCell>(home->view()))
    if (card->projectName && e2e::plainText(card->projectName) == name && card->numberOfKeysInProject)
      return e2e::plainText(card->numberOfKeysInProject);
  return {};
}
namespace fs = std::filesystem;

const QString kEmail = QStringLiteral("grace@example.com");
const QString kPassword = QStringLiteral("compiler at sea 1952");
// Who signs up on a road.
struct Person {
  QString first = "Grace", last = "Hopper", email = kEmail, password = kPassword;
  QString organization = "Harvard Computation Lab";
};

class MainRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The widest umask: what the program writes must not depend on it.
    savedUmask = ::umask(0);
    e2e::prepareRoad();
    dir = test::makeTempDir("main-road");
    auto program = e2e::makeEmbeddedProgram(dir);
    backend = program.backend;
    identityService = program.identityService;
    factory = program.factory;
    factory->accounts().registerAccountScenes();
    factory->exports().registerExportScenes();
    window = e2e::openMainWindow(factory);
  }

  void TearDown() override {
    delete window;
    MainWindow::setRootFactory(nullptr);
    ::umask(savedUmask);
  }

  static unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Every folder below `root` (and `root`) has `folderMode`, every file `fileMode`.
  static void expectModes(const fs::path& root, unsigned folderMode, unsigned fileMode) {
    if (!fs::exists(root)) return;
    EXPECT_EQ(modeOf(root), folderMode) << root;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_symlink()) continue;
      EXPECT_EQ(modeOf(entry.path()), entry.is_directory() ? folderMode : fileMode) << entry.path();
    }
  }

  platform::ui::ViewController* center() const { return e2e::centerOf(window); }
  template <class T>
  T* centerIs() const {
    T* screen = nullptr;
    eventually([&] { return (screen = dynamic_cast<T*>(center())) != nullptr; });
    return screen;
  }
  // Clicks the button of the welcome screen until `T` is in the centre.
  template <class T>
  T* throughWelcome(QPointer<QPushButton> WelcomeViewController::*button) const {
    T* reached = nullptr;
    e2e::throughWelcome([this] { return center(); }, button,
                        [&] { return (reached = dynamic_cast<T*>(center())) != nullptr; });
    return reached;
  }
  void shot(const std::string& name) {
    if (eachPicture) eachPicture(name);
    pictures.take(name);
  }
  // Looks at each screen the road pictures, before its picture.
  std::function<void(const std::string&)> eachPicture;
  // In the language picker that is open: each language searched for and
  // ticked, then saved.
  void pickLanguages(const std::vector<QString>& rows, const std::string& picture) {
    e2e::pickLanguages(nullptr, rows, [&] { shot(picture); });
  }
  // The files of the road in the test's folder: the small ones of the
  // repository, and real ones of the corpus when this machine has it.
  std::vector<fs::path> roadFiles() { return e2e::copyRoadFiles(dir / "files"); }
  // The position of the key's row in the list (one row a key, in the list's
  // order), item -1 when it is not listed.
  static platform::ui::IndexPath rowOfKey(ManageKeysViewController& list, const std::string& id) {
    const auto& keys = list.currentSnapshot().keys;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i]->id == id) return {0, static_cast<int>(i)};
    return {0, -1};
  }
  // Every text a widget and its children show, one line each.
  static QString shownTexts(QWidget* widget) {
    QStringList texts;
    for (auto* label : widget->findChildren<QLabel*>())
      if (label->isVisibleTo(widget)) texts << e2e::plainText(label);
    return texts.join('\n');
  }
  // The first button of the navigation bar over the screen that holds `widget`.
  static QWidget* barButtonAbove(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
      for (auto* bar : w->findChildren<platform::ui::NavigationBar*>(Qt::FindDirectChildrenOnly)) {
        auto buttons = visibleWidgets<QToolButton>(bar);
        if (!buttons.empty()) return buttons.front();
      }
    }
    return nullptr;
  }
  // Back from the screen that holds `widget`: its navigation bar's button, or
  // the window toolbar's "Go back" when the screen shows no bar.
  static void goBackFrom(QWidget* widget) {
    if (QWidget* button = barButtonAbove(widget)) {
      click(button);
      return;
    }
    click(buttonWithText(QString::fromStdString(localized("go_back"))));
  }
  // The window toolbar's "Go back" until `arrived`: the toolbar is set up
  // again as screens settle, so a click may find its button already replaced.
  static bool toolbarBackUntil(const std::function<bool()>& arrived) {
    for (int tries = 0; tries < 5 && !arrived(); ++tries) {
      click(buttonWithText(QString::fromStdString(localized("go_back"))));
      if (eventually(arrived, 3)) return true;
    }
    return arrived();
  }
  // First start to the home screen: signed up with an e-mail address and a
  // password, the address verified from the outbox, the first organisation made.
  void signUpWithAnOrganization(HomeViewController*& home, const Person& who = Person()) {
    auto* welcome = centerIs<WelcomeViewController>();
    ROAD_STEP(welcome);
    shot("welcome");
    // A build that is not a Debug build is the production one: no debug labels.
    if (!BuildConfig::current().isDebug()) {
      EXPECT_FALSE(widgetShowing("Dev - Debug")) << describeScreen();
    }
    // The menus of a desktop program.
    QStringList menus;
    for (auto* action : window->menuBar()->actions()) menus << e2e::plainMenuTitle(action->text());
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "Window", "Help"}));

    // Sign up with an e-mail address and a password; the terms are accepted on the form.
    auto* signUp = throughWelcome<SignUpViewController>(&WelcomeViewController::signUpWithEmailOrPhone);
    ROAD_STEP(signUp);
    ASSERT_NO_FATAL_FAILURE(e2e::signUpWith(*signUp, who.first, who.last, who.email, who.password, [&] { shot("sign-up"); }));

    // The address is verified with the message the embedded service left in its outbox.
    auto* verify = centerIs<VerifyEmailViewController>();
    ROAD_STEP(verify);
    ROAD_STEP(eventually([&] { return verify->openOutboxButton->isVisible(); }));
    auto outbox = factory->accounts().makeLocalOutbox();
    ASSERT_TRUE(outbox);
    ROAD_STEP(eventually([&] {
      return outbox->latest(platform::identity::OutboxMessage::Kind::verifyEmail, who.email.toStdString()).has_value();
    }));
    shot("verify-email");
    click(verify->openOutboxButton);

    // The first organisation.
    auto* createOrg = centerIs<CreateOrgViewController>();
    ROAD_STEP(createOrg);
    QLineEdit* orgName = nullptr;
    ROAD_STEP(eventually([&] {
      auto* cell = dynamic_cast<EntityNameCCell*>(
          createOrg->mainCollectionView->cellForItem({static_cast<int>(CreateOrgSection::orgNameTextField), 0}));
      orgName = cell ? cell->entityName->field.data() : nullptr;
      return orgName != nullptr;
    }));
    typeInto(orgName, who.organization);
    ROAD_STEP(eventually([&] { return createOrg->macStyleBottomBar->primaryButton->isEnabled(); }));
    shot("create-organisation");
    // Return submits the form, as its default button.
    QTest::keyClick(orgName, Qt::Key_Return);
    home = centerIs<HomeViewController>();
    ROAD_STEP(home);
    ROAD_STEP(eventually([&] { return buttonOrLabel("Create a project to get started.") != nullptr; }));
    shot("home");
  }
  // A card, row or button showing the text.
  static QWidget* buttonOrLabel(const QString& text) { return e2e::widgetShowing(text, nullptr); }
  // What the shared road steps drive: this window's centre and pictures.
  e2e::RoadHands hands() {
    return {nullptr, [this]() -> QObject* { return center(); }, [this](const std::string& name) { shot(name); }};
  }
  // A project of the organisation from the home screen's button: base English,
  // targets German, French, Arabic and Russian; saved, home shows it again.
  void createProject(HomeViewController* home, const QString& name, const std::string& picture,
                     bool* reachedMembers = nullptr) {
    ROAD_STEP(home);
    e2e::createProject(hands(), home->view(), name, {"German (de)", "French (fr)", "Arabic (ar)", "Russian (ru)"},
                       picture, reachedMembers);
  }
  // From Home: the project's card clicked, its actions shown. A picture of
  // Home first when `homePicture` is given.
  void openProject(HomeViewController* home, const QString& name, const std::string& homePicture = {}) {
    QWidget* card = nullptr;
    ROAD_STEP(eventually([&] { return (card = e2e::widgetShowing(name, home->view())) != nullptr; }));
    if (!homePicture.empty()) shot(homePicture);
    click(card);
    ROAD_STEP(eventually([&] { return buttonOrLabel("Manage imports") != nullptr; }));
  }
  // The list's item scrolled to and clicked in its middle.
  static void itemClicked(platform::ui::CollectionView* list, platform::ui::IndexPath path) {
    ROAD_STEP(eventually([&] { return path.item < list->numberOfItems(path.section); }));
    list->scrollToItem(path);
    QWidget* cell = nullptr;
    ROAD_STEP(eventually([&] { return (cell = list->cellForItem(path)) != nullptr; }));
    click(cell);
  }
  // The members' create card clicked: the new-member form open in the pane beside the list.
  static void openNewMemberPane(ManageMembersViewController& members) {
    ASSERT_NO_FATAL_FAILURE(itemClicked(members.mainCollectionView, {int(ManageMembersSection::createNewProjectMember), 0}));
    ROAD_STEP(eventually([&] {
      auto form = members.inspectorVC.lock();
      return form && form->isViewLoaded() && form->view()->isVisible();
    })) << "the new-member pane did not open";
  }
  // The statuses' create card clicked: the new-status form open in the pane beside the list.
  static void openNewStatusPane(SettingsListViewController& statuses) {
    ASSERT_NO_FATAL_FAILURE(itemClicked(statuses.mainCollectionView, {int(ManageStatusSection::createNewStatus), 0}));
    ROAD_STEP(eventually([&] {
      auto form = statuses.openEditor.lock();
      return form && form->isViewLoaded() && form->view()->isVisible();
    })) << "the new-status pane did not open";
  }
  // From the open project's actions: the files dropped on the import screen
  // and imported with its button; a file the screen cannot tell the language
  // of gets `language` (a row of the language picker). Back on the actions afterwards.
  void importFiles(const std::vector<fs::path>& files, const std::string& picture,
                   std::vector<ImportFileViewModel>& imported, const QString& language = "English (en)") {
    e2e::importFiles(hands(), files, picture, imported, language);
  }

  fs::path dir;
  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  std::shared_ptr<platform::identity::EmbeddedIdentityService> identityService;
  mode_t savedUmask = 0;
  std::shared_ptr<DIFactory> factory;
  MainWindow* window = nullptr;
  e2e::StepPictures pictures;
};

TEST_F(MainRoad, FromTheFirstStartToAnExportReadBackAndSigningInAgain) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

  // First start: no session, the welcome screen.
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));

  // A project: base English, targets German, French, Arabic and Russian; the
  // organisation's first, so its members come next.
  bool reachedMembers = false;
  ASSERT_NO_FATAL_FAILURE(createProject(home, "Flow-Matic", "project", &reachedMembers));
  EXPECT_TRUE(reachedMembers);
  ASSERT_NO_FATAL_FAILURE(openProject(home, "Flow-Matic", "home-with-project"));
  shot("project-actions");

  // Import: the files dropped on the import screen, imported with its button.
  std::vector<ImportFileViewModel> importedFiles;
  ASSERT_NO_FATAL_FAILURE(importFiles(roadFiles(), "import", importedFiles));
  int importedKeys = 0;
  for (const auto& f : importedFiles) {
    EXPECT_EQ(f.status.kind, ImportFileStatus::Kind::fullyImported) << f.fileName;
    importedKeys += f.status.keys;
  }
  EXPECT_EQ(importedKeys, 8);

  // A tag of the project, made from its actions' tags card; its form takes
  // Return as its Save.
  click(buttonOrLabel("Tags"));
  SettingsListViewController* tags = nullptr;
  ROAD_STEP(eventually([&] { return (tags = dynamic_cast<SettingsListViewController*>(center())) != nullptr; }));
  ROAD_STEP(eventually([&] { return tags->addNewBarButton && tags->addNewBarButton->isEnabled(); }))
      << "the owner may add tags";
  ROAD_STEP(eventually([&] { return tags->mainCollectionView->cellForItem({1, 0}) != nullptr; }));
  click(tags->mainCollectionView->cellForItem({1, 0}));
  QLineEdit* tagName = nullptr;
  ROAD_STEP(eventually([&] { return (tagName = fieldWithPlaceholder("Tag name")) != nullptr; }));
  typeInto(tagName, "reviewed");
  shot("tag-form");
  QTest::keyClick(tagName, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return widgetShowing("reviewed", tags->view()) != nullptr; })) << "Return saved the tag";
  shot("tags");
  // Back with the list's own back button (the toolbar belongs to the tag's form in the inspector).
  goBackFrom(tags->view());
  ROAD_STEP(eventually([&] { return buttonOrLabel("Manage translations") != nullptr; }));

  // The key list shows every imported key with its values.
  click(buttonOrLabel("Manage translations"));
  ManageKeysViewController* keyList = nullptr;
  ROAD_STEP(eventually([&] {
    auto lists = visibleWidgets<ManageKeysViewController>(nullptr);
    keyList = lists.empty() ? nullptr : lists.front();
    return keyList && keyList->currentSnapshot().keys.size() >= 8;
  }));
  // Every key of the three files, each row with its name and base value.
  const std::map<std::string, std::string> imported = {
      {"Compile the program", "Compile the program"},
      {"status::Tape loaded", "Tape loaded"},  // the PO entry has a context: its name carries it
      {"%d card punched", "%d card punched"},
      {"app_name", "Flow-Matic"},
      {"run_button", "Run the routine"},
      {"bugs_found", "%d bug found"},
      {"compiler_ready", "The compiler is ready"},
      {"reels_left", "%lld reel left"},
  };
  ROAD_STEP(eventually([&] { return keyList->currentSnapshot().keys.size() == imported.size(); }));
  for (const auto& [name, value] : imported) {
    const platform::ui::IndexPath row = rowOfKey(*keyList, name);
    ASSERT_GE(row.item, 0) << name;
    keyList->mainView->scrollToItem(row);
    ROAD_STEP(eventually([&] { return keyList->mainView->cellForItem(row) != nullptr; }));
    const QString shown = shownTexts(keyList->mainView->cellForItem(row));
    EXPECT_TRUE(shown.contains(QString::fromStdString(name))) << name << " shows " << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromStdString(value).replace("%d", "[%d]").replace("%lld", "[%lld]")) ||
                shown.contains(QString::fromStdString(value)))
        << name << " shows " << shown.toStdString();
  }
  keyList->mainView->scrollToItem({0, 0});
  shot("key-list");

  // A plural value edited in the key editor: the English "one" form of
  // reels_left; the editor's window stores it when it closes.
  {
    const platform::ui::IndexPath row = rowOfKey(*keyList, "reels_left");
    ASSERT_GE(row.item, 0);
    keyList->mainView->scrollToItem(row);
    ROAD_STEP(eventually([&] { return keyList->mainView->cellForItem(row) != nullptr; }));
    click(keyList->mainView->cellForItem(row));
    auto* presenter = keyList->findChild<KeyEditorPresenter*>();
    ROAD_STEP(presenter);
    QTextEdit* one = nullptr;
    // The rows come before the key's values: typing waits for the stored text.
    ROAD_STEP(eventually([&] {
      QWidget* editor = presenter->editorView();
      one = editor ? editor->findChild<QTextEdit*>("translationText:en|~|one") : nullptr;
      return one && one->isVisible() && !one->toPlainText().isEmpty();
    }));
    // The editor is the list's detail in the main window, no window of its own:
    // the centre panel's screen, on its stack over the list's prompt.
    EXPECT_EQ(presenter->window(), nullptr);
    EXPECT_EQ(one->window(), window) << "the key editor sits in the main window";
    EXPECT_EQ(center(), presenter->container().get()) << "the key editor is the centre's screen";
    EXPECT_TRUE(onScreen(keyList)) << "beside the list, not over it";
    EXPECT_EQ(one->toPlainText(), "%lld reel left");
    click(one->viewport());
    QTest::keyClick(one, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(one, "%lld reel remains");
    // Qt's own undo takes the typing back, and redo brings it again.
    // (Typing over a selection may be two steps: the selection's removal, then the text.)
    for (int step = 0; step < 3 && one->toPlainText() != "%lld reel left"; ++step) {
      QTest::keyClick(one, Qt::Key_Z, Qt::ControlModifier);
      QTest::qWait(100);
    }
    ROAD_STEP(one->toPlainText() == "%lld reel left") << one->toPlainText().toStdString();
    for (int step = 0; step < 3 && one->toPlainText() != "%lld reel remains"; ++step) {
      QTest::keyClick(one, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      QTest::qWait(100);
    }
    ROAD_STEP(one->toPlainText() == "%lld reel remains") << one->toPlainText().toStdString();
    shot("key-editor");
    auto* closeEditor = window->findChild<QToolButton*>("closeKeyEditorButton");
    ROAD_STEP(closeEditor && onScreen(closeEditor));
    click(closeEditor);
    ROAD_STEP(eventually([&] { return presenter->editorView() == nullptr; }));
    ROAD_STEP(eventually([&] { return dynamic_cast<CallToActionViewController*>(center()) != nullptr; }))
        << "the list's prompt is back in the centre";
  }
  // Stored and shown in the list; the search finds the key by its new text.
  ROAD_STEP(eventually([&] {
    const platform::ui::IndexPath row = rowOfKey(*keyList, "reels_left");
    auto* cell = row.item >= 0 ? keyList->mainView->cellForItem(row) : nullptr;
    return cell && shownTexts(cell).contains("reel remains");
  }));
  typeInto(keyList->searchBar->field(), "remains");
  ROAD_STEP(eventually([&] { return keyList->currentSnapshot().keys.size() == 1; }));
  EXPECT_EQ(keyList->currentSnapshot().keys.front()->id, "reels_left");
  shot("key-list-search");
  typeInto(keyList->searchBar->field(), "");
  ROAD_STEP(eventually([&] { return keyList->currentSnapshot().keys.size() == imported.size(); }));

  // A key added by hand with the "+" beside the search, which the owner may use.
  ROAD_STEP(eventually([&] { return keyList->addNewKeyButton->isEnabled(); })) << "the owner may add keys";
  click(keyList->addNewKeyButton);
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  ROAD_STEP(keys);
  std::shared_ptr<CreateTranslationKeyViewController> newKey;
  QTextEdit* baseText = nullptr;
  ROAD_STEP(eventually([&] {
    newKey = keys->createForm();
    baseText = newKey ? newKey->view()->findChild<QTextEdit*>("baseTranslationText") : nullptr;
    return baseText && baseText->isVisible();
  }));
  QLineEdit* keyName = nullptr;
  for (auto* edit : newKey->view()->findChildren<QLineEdit*>())
    if (!keyName && edit->isVisible() && edit->isEnabled()) keyName = edit;
  ROAD_STEP(keyName);
  typeInto(keyName, "tape_rewound");
  click(baseText->viewport());
  QTest::keyClicks(baseText, "The tape is rewound");
  ROAD_STEP(eventually([&] { return newKey->primaryActionBarButton && newKey->primaryActionBarButton->isEnabled(); }));
  shot("create-key");
  // Return in the name field is the form's Save.
  keyName->setFocus();
  QTest::keyClick(keyName, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !keys->createForm(); })) << "the form closes once the key is made";
  ROAD_STEP(eventually([&] { return rowOfKey(*keyList, "tape_rewound").item >= 0; }));

  // The new key tagged in the key editor: "Add tags" opens the project's tags
  // as a picker, a click ticks one and Done links it.
  ROAD_STEP(eventually([&] {
    auto editor = keys->container();
    return editor && editor->updateKeyVC && editor->updateKeyVC->updateKeyAdapter->formFields().formTags.empty() &&
           keys->editorView() && keys->editorView()->isVisible();
  })) << "the new key opens in the editor";
  auto editor = keys->container();
  ROAD_STEP(eventually([&] { return editor->pageControl && editor->pageControl->segmentedControl; }));
  click(editor->pageControl->segmentedControl->segmentButton(static_cast<int>(UpdateKeyPage::tags)));
  QWidget* addTags = nullptr;
  ROAD_STEP(eventually([&] { return (addTags = widgetShowing("Add tags", keys->editorView())) != nullptr; }));
  click(addTags);
  SettingsListViewController* tagPicker = nullptr;
  ROAD_STEP(eventually([&] {
    auto picker = editor->updateKeyVC->entityPicker.lock();
    tagPicker = dynamic_cast<SettingsListViewController*>(picker.get());
    return tagPicker && tagPicker->view()->isVisible() && tagPicker->mainCollectionView->cellForItem({0, 0});
  })) << "Add tags opens the tags";
  click(tagPicker->mainCollectionView->cellForItem({0, 0}));
  ROAD_STEP(eventually([&] { return !tagPicker->mainCollectionView->indexPathsForSelectedItems().empty(); }));
  shot("tag-picker");
  ROAD_STEP(tagPicker->primaryActionBarButton && tagPicker->primaryActionBarButton->trigger());
  ROAD_STEP(eventually([&] {
    const auto tagged = editor->updateKeyVC->updateKeyAdapter->formFields().formTags;
    return tagged.size() == 1 && tagged.front().name == "reviewed";
  })) << "the chosen tag is linked";
  ROAD_STEP(eventually([&] { return widgetShowing("reviewed", keys->editorView()) != nullptr; }));
  shot("key-editor-tagged");
  click(window->findChild<QToolButton*>("closeKeyEditorButton"));
  ROAD_STEP(eventually([&] { return keys->editorView() == nullptr; }));
  const KeyValues firstProject = valuesOf(*keyList);
  ASSERT_EQ(firstProject.at("reels_left").at("en|~|one"), "%lld reel remains");

  // Back to the project's actions with the key list's close button.
  goBackFrom(keyList);
  ROAD_STEP(eventually([&] { return buttonOrLabel("Manage exports") != nullptr; }));

  // Two export templates, Android strings and a string catalog, each in a zip
  // archive of all five languages, each run at the end of its wizard and the
  // archive saved into a folder picked in the folder dialog.
  click(buttonOrLabel("Manage exports"));
  ExportTemplatesViewController* templates = nullptr;
  ROAD_STEP(eventually([&] { return (templates = dynamic_cast<ExportTemplatesViewController*>(center())) != nullptr; }));
  const std::vector<std::pair<SupportedExportFile, std::string>> formats = {
      {SupportedExportFile::androidXml, "android"}, {SupportedExportFile::xcodeStringCatalog, "catalog"}};
  std::map<std::string, fs::path> archives;
  for (const auto& formatAndName : formats) {
    const auto& format = formatAndName.first;
    const auto& name = formatAndName.second;
    ROAD_STEP(eventually([&] { return templates->createNewCard && onScreen(templates->createNewCard); }));
    click(templates->createNewCard);
    CreateTemplateViewController* wizard = nullptr;
    ROAD_STEP(eventually([&] { return (wizard = dynamic_cast<CreateTemplateViewController*>(center())) != nullptr; }));
    auto& v = wizard->views;
    auto reached = [&](WizardStep step) {
      return eventually([&] { return wizard->shownStep == step && v.stepPage && v.stepPage->isVisible(); });
    };
    auto next = [&](WizardStep step) {
      EXPECT_TRUE(eventually([&] { return v.nextButton && v.nextButton->isEnabled(); })) << describeScreen();
      click(v.nextButton);
      return reached(step);
    };
    ROAD_STEP(reached(WizardStep::chooseFileFormat));
    EXPECT_FALSE(v.nextButton->isEnabled()) << "no format chosen yet";
    // The format is a row of the format step's list: scrolled to and clicked.
    auto* formats = dynamic_cast<FileFormatsViewController*>(wizard->stepScreen.get());
    ROAD_STEP(formats);
    platform::ui::CollectionView* formatList = formats->mainCollectionView;
    QWidget* formatRow = nullptr;
    ROAD_STEP(eventually([&] {
      for (int section = 0; section < formatList->numberOfSections() && !formatRow; ++section)
        for (int item = 0; item < formatList->numberOfItems(section) && !formatRow; ++item) {
          formatList->scrollToItem({section, item});
          auto* row = dynamic_cast<OptionWCheckmarkCell*>(formatList->cellForItem({section, item}));
          if (row && row->optionLabel->text() == QString::fromStdString(exportFormatName(format))) formatRow = row;
        }
      return formatRow != nullptr;
    }));
    click(formatRow);
    ROAD_STEP(eventually([&] {
      return formats->fileFormatsAdapter->selectedFileFormatRelay.value() == format && v.nextButton->isEnabled();
    }));
    shot(name + "-template-format");
    ROAD_STEP(next(WizardStep::selectScope));
    ROAD_STEP(next(WizardStep::selectLanguage));
    // A new template starts with all five languages chosen.
    auto* languages = dynamic_cast<ProjectLangsViewController*>(wizard->stepScreen.get());
    ROAD_STEP(languages);
    ROAD_STEP(eventually([&] { return languages->projectLangsAdapter->chosenLanguages().size() == 5; }));
    shot(name + "-template-languages");
    ROAD_STEP(next(WizardStep::fileDeliveryOptions));
    ROAD_STEP(e2e::choose(QString::fromStdString(deliveryName(ExportFileDelivery::zipArchive)), v.stepPage));
    ROAD_STEP(reached(WizardStep::fileDeliveryOptions));
    // Where each language's file goes in the archive.
    auto* path = v.stepPage->findChild<QLineEdit*>("dynamicPath");
    ROAD_STEP(path);
    if (format == SupportedExportFile::androidXml) {
      typeInto(path, "values-{android_language_tag}/strings.xml");
    } else {
      typeInto(path, "Localizable.xcstrings");
    }
    shot(name + "-template-delivery");
    ROAD_STEP(next(WizardStep::exportOptions));
    ROAD_STEP(next(WizardStep::nameTemplate));
    typeInto(v.stepPage->findChild<QLineEdit*>("templateName"), QString::fromStdString("Flow-Matic " + name));
    ROAD_STEP(next(WizardStep::wizardComplete));
    // Every step before the run is done.
    for (const auto& step : wizard->createTemplateAdapter->items()) {
      if (step.step != WizardStep::wizardComplete) {
        EXPECT_TRUE(step.completed) << name << " " << int(step.step);
      }
    }

    // The run page: the archive is ready and saved into a picked folder.
    ExportCompleteViewController* run = wizard->exportCompleteScreen.get();
    ROAD_STEP(run);
    ROAD_STEP(eventually([&] { return run->views.browseButtonMac && onScreen(run->views.browseButtonMac); }));
    EXPECT_EQ(run->views.viewTitleLabel->text().toStdString(), localized("your_files_are_ready"));
    shot(name + "-export-run");
    const fs::path folder = dir / ("export-" + name);
    fs::create_directories(folder);
    e2e::answerNextFolderDialog(QString::fromStdString(folder.string()));
    click(run->views.browseButtonMac);
    QAbstractButton* ok = nullptr;
    QLabel* said = nullptr;
    ROAD_STEP(eventually([&] {
      ok = buttonWithText(QString::fromStdString(localized("common_ok")));
      auto labels = visibleWidgets<QLabel>(nullptr, [](QLabel* l) {
        return e2e::plainText(l).startsWith(QString::fromStdString(localized("files_exported")));
      });
      said = labels.empty() ? nullptr : labels.front();
      return ok && said;
    }));
    // Android's resource compiler refuses names such as "Compile the program":
    // such keys stay out of the files, and the result names them.
    if (format == SupportedExportFile::androidXml) {
      for (const char* leftOut : {"Compile the program", "Tape loaded", "%d card punched"})
        EXPECT_TRUE(e2e::plainText(said).contains(leftOut)) << leftOut << " in " << e2e::plainText(said).toStdString();
    } else {
      EXPECT_EQ(e2e::plainText(said), QString::fromStdString(localized("files_exported")));
    }
    shot(name + "-exported");
    click(ok);
    archives[name] = folder / "tavrine.zip";
    ROAD_STEP(fs::is_regular_file(archives[name]));
    click(v.nextButton);
    ROAD_STEP(eventually([&] { return dynamic_cast<ExportTemplatesViewController*>(center()) == templates; }));
  }
  // Both saved templates are cards of the list.
  ROAD_STEP(eventually([&] { return templates->cards.size() == 2; }));
  for (const char* name : {"Flow-Matic android", "Flow-Matic catalog"})
    EXPECT_TRUE(e2e::widgetShowing(name, templates->view())) << name;
  shot("export-templates");

  // The archives' files: well-formed XML and JSON.
  std::vector<fs::path> androidFiles;
  fs::path catalogFile;
  for (const auto& [name, archive] : archives) {
    const fs::path out = dir / ("unpacked-" + name);
    QString said;
    ASSERT_EQ(e2e::runTool("unzip", {"-q", "-o", QString::fromStdString(archive.string()), "-d",
                                     QString::fromStdString(out.string())}, &said), 0)
        << said.toStdString();
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (!entry.is_regular_file()) continue;
      const auto file = entry.path();
      if (file.extension() == ".xml") {
        EXPECT_EQ(e2e::runTool("xmllint", {"--noout", QString::fromStdString(file.string())}, &said), 0)
            << file << ": " << said.toStdString();
        androidFiles.push_back(file);
      } else if (file.extension() == ".xcstrings") {
        QFile json(QString::fromStdString(file.string()));
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const auto document = QJsonDocument::fromJson(json.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << file << ": " << error.errorString().toStdString();
        EXPECT_TRUE(document.isObject()) << file;
        catalogFile = file;
      } else {
        ADD_FAILURE() << "unexpected file in the archive: " << file;
      }
    }
  }
  std::sort(androidFiles.begin(), androidFiles.end());
  ASSERT_EQ(androidFiles.size(), 5u) << "one strings.xml a language";
  ASSERT_FALSE(catalogFile.empty());

  // After the sign-up and the exports, under a umask of 0: the program's data
  // is the user's alone, and the unpacked archive is readable, not writable,
  // by others.
  for (const char* part : {"cache", "backend", "identity"}) expectModes(dir / part, 0700, 0600);
  for (const char* part : {"telemetry", "icons", "cache", "config"}) expectModes(test::dataDir() / part, 0700, 0600);
  for (const auto& [name, archive] : archives) {
    for (const auto& entry : fs::recursive_directory_iterator(dir / ("unpacked-" + name)))
      EXPECT_EQ(modeOf(entry.path()), entry.is_directory() ? 0755u : 0644u) << entry.path();
  }


  // Back from the exports to the project's actions, and from there home.
  ROAD_STEP(toolbarBackUntil([&] { return buttonOrLabel("Manage exports") != nullptr; }));
  shot("back-to-project-actions");
  ROAD_STEP(toolbarBackUntil([&] { return dynamic_cast<HomeViewController*>(center()) == home; }));
  // The key added by hand counts on the project's card.
  const QString keysOfFirstProject =
      QString::fromStdString(platform::strings::localizedFormat("number_of_keys", {static_cast<int>(firstProject.size())}));
  ROAD_STEP(eventually([&] { return homeKeyCount(home, "Flow-Matic") == keysOfFirstProject; }, 30))
      << homeKeyCount(home, "Flow-Matic").toStdString() << ", not " << keysOfFirstProject.toStdString();

  // The files read back into a second project: the catalog, then each
  // language's Android file with its language (the folder names it).
  // Not the first project: saved, the form closes on home.
  bool secondReachedMembers = true;
  ASSERT_NO_FATAL_FAILURE(createProject(home, "Flow-Matic read back", "second-project", &secondReachedMembers));
  EXPECT_FALSE(secondReachedMembers);
  ASSERT_NO_FATAL_FAILURE(openProject(home, "Flow-Matic read back"));
  std::vector<ImportFileViewModel> readBack;
  ASSERT_NO_FATAL_FAILURE(importFiles({catalogFile}, "read-back-catalog", readBack));
  ASSERT_EQ(readBack.size(), 1u);
  EXPECT_EQ(readBack.front().status.keys, static_cast<int>(firstProject.size())) << "the catalog carries every key";
  // The folder names the language: "values-de", or a BCP 47 tag ("values-b+ar").
  // Key names Android's resource compiler would refuse ("Compile the program",
  // "%d card punched") are written as they are and read back as they were.
  const std::map<std::string, QString> languageOfTag = {{"", "English (en)"}, {"en", "English (en)"},
      {"de", "German (de)"}, {"fr", "French (fr)"}, {"ar", "Arabic (ar)"}, {"ru", "Russian (ru)"}};
  for (const auto& file : androidFiles) {
    std::string tag = file.parent_path().filename().string();
    tag = tag == "values" ? "" : tag.substr(std::string("values-").size());
    if (tag.rfind("b+", 0) == 0) tag = tag.substr(2);
    ASSERT_TRUE(languageOfTag.count(tag)) << file;
    std::vector<ImportFileViewModel> android;
    ASSERT_NO_FATAL_FAILURE(importFiles({file}, "read-back-android-" + (tag.empty() ? "base" : tag), android,
                                        languageOfTag.at(tag)));
    ASSERT_EQ(android.size(), 1u);
    EXPECT_EQ(android.front().status.kind, ImportFileStatus::Kind::fullyImported) << file;
  }
  click(buttonOrLabel("Manage translations"));
  ManageKeysViewController* secondList = nullptr;
  ROAD_STEP(eventually([&] {
    auto lists = visibleWidgets<ManageKeysViewController>(nullptr);
    secondList = lists.empty() ? nullptr : lists.front();
    return secondList && secondList->currentSnapshot().keys.size() >= firstProject.size();
  }));
  QTest::qWait(300);
  shot("read-back-key-list");
  const KeyValues secondProject = valuesOf(*secondList);
  EXPECT_EQ(secondProject, firstProject);
  goBackFrom(secondList);
  ROAD_STEP(eventually([&] { return buttonOrLabel("Manage exports") != nullptr; }));

  // Real files of other projects, where this machine has them: a PO catalogue
  // with a plural and a string catalog with three plural forms, read as they are.
  if (const auto corpus = test::corpusDir()) {
    const std::vector<fs::path> real = {*corpus / "po" / "symfony" / "plurals.po",
                                        *corpus / "xcstrings" / "xcstrings-tool" / "LocalizationTests-PluralVariation.xcstrings"};
    std::vector<ImportFileViewModel> fromCorpus;
    ASSERT_NO_FATAL_FAILURE(importFiles(real, "corpus", fromCorpus));
    for (const auto& f : fromCorpus) EXPECT_EQ(f.status.kind, ImportFileStatus::Kind::fullyImported) << f.fileName;
    click(buttonOrLabel("Manage translations"));
    ROAD_STEP(eventually([&] {
      auto lists = visibleWidgets<ManageKeysViewController>(nullptr);
      secondList = lists.empty() ? nullptr : lists.front();
      return secondList && secondList->currentSnapshot().keys.size() > firstProject.size();
    }));
    QTest::qWait(300);
    const KeyValues withCorpus = valuesOf(*secondList);
    ASSERT_TRUE(withCorpus.count("String.Plural"));
    EXPECT_EQ(withCorpus.at("String.Plural").at("en|~|zero"), "I have no strings");
    EXPECT_EQ(withCorpus.at("String.Plural").at("en|~|other"), "I have %lld strings");
    ASSERT_TRUE(withCorpus.count("foo")) << "the PO plural's key";
    shot("corpus-key-list");
    goBackFrom(secondList);
    ROAD_STEP(eventually([&] { return buttonOrLabel("Manage exports") != nullptr; }));
  }

  // Signing out from the side menu, and in again: the projects and keys are there.
  ROAD_STEP(toolbarBackUntil([&] { return dynamic_cast<HomeViewController*>(center()) == home; }));
  QAbstractButton* confirm = nullptr;
  const auto confirmationShown = [&] {
    auto found = visibleWidgets<QAbstractButton>(nullptr, [](QAbstractButton* b) { return b->objectName() == "signOutButton"; });
    confirm = found.empty() ? nullptr : found.front();
    return confirm != nullptr;
  };
  // The side menu builds its rows again as the account's data settles: a click
  // may find its row already replaced, and is then made on the new row.
  ROAD_STEP(eventually([&] {
    if (confirmationShown()) return true;
    if (QWidget* signOut = buttonOrLabel(QString::fromStdString(localized("sign_out")))) click(signOut);
    return eventually(confirmationShown, 3);
  }));
  shot("sign-out");
  click(confirm);
  auto* signIn = throughWelcome<SignInViewController>(&WelcomeViewController::signInWithEmailOrPhone);
  ROAD_STEP(signIn);
  typeInto(signIn->usernameTextField, kEmail);
  typeInto(signIn->passwordTextField, kPassword);
  ROAD_STEP(eventually([&] { return signIn->signInButtonMac->isEnabled(); }));
  shot("sign-in");
  click(signIn->signInButtonMac);
  ROAD_STEP(platform::ui::ProgressHUD::shared().isShowing());  // "Signing in"
  // Signing in waits two seconds before it starts, then loads the account's
  // organisations and projects: a loaded machine takes a while.
  home = nullptr;
  ROAD_STEP(eventually([&] { return (home = dynamic_cast<HomeViewController*>(center())) != nullptr; }, 60));
  QWidget* again = nullptr;
  ROAD_STEP(eventually([&] { return (again = widgetShowing("Flow-Matic", home->view())) != nullptr; }));
  ROAD_STEP(widgetShowing("Flow-Matic read back", home->view()));
  ROAD_STEP(eventually([&] { return homeKeyCount(home, "Flow-Matic") == keysOfFirstProject; }))
      << homeKeyCount(home, "Flow-Matic").toStdString() << " after signing in again";
  shot("home-after-sign-in");
  click(again);
  ROAD_STEP(eventually([&] { return buttonOrLabel("Manage translations") != nullptr; }));
  click(buttonOrLabel("Manage translations"));
  ROAD_STEP(eventually([&] {
    auto lists = visibleWidgets<ManageKeysViewController>(nullptr);
    keyList = lists.empty() ? nullptr : lists.front();
    return keyList && keyList->currentSnapshot().keys.size() == firstProject.size();
  }));
  EXPECT_EQ(valuesOf(*keyList), firstProject);
  shot("key-list-after-sign-in");
}

// A fresh install whose backend settings hold a DeepL key: the batch of a
// new project's imported keys is translated through the embedded backend,
// which calls the provider (a fake one here) with the key from backend.json.
// The File menu's command chosen as a user does: the menu opened with a click
// on its title in the menu bar, the entry clicked in its middle.
static void chooseFromMenu(QWidget* window, const char* menuName, const char* actionName) {
  auto* bar = window->findChild<QMenuBar*>();
  auto* menu = window->findChild<QMenu*>(menuName);
  auto* action = window->findChild<QAction*>(actionName);
  ASSERT_TRUE(bar && menu && action) << menuName << " " << actionName;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  ASSERT_TRUE(eventually([&] { return menu->isVisible(); }, 5)) << menuName << " opens";
  ASSERT_TRUE(action->isEnabled()) << actionName << " is enabled here";
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  ASSERT_TRUE(eventually([&] { return !menu->isVisible(); }, 5));
}

// Off the main road: the File menu's export over the key list and back to the
// project by the list's "<"; the list's prompt left by the toolbar's "Go back";
// a milestone set in the key editor and kept when the editor is left by "Go
// back"; File > New Project over the key list, and Home's cards after it; the
// window closed during a large import asks first, then stops it and closes.
// The export wizard's delivery page in its panel of the main window, at the
// window's least size and at 800 x 600, from the project's
// actions and by File > Export over the key list: every delivery's page fits its
// panel's width, with no scroll bar sideways.
TEST_F(MainRoad, TheDeliveryPageFitsItsPanelAtTheWindowsFirstSize) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));
  ASSERT_NO_FATAL_FAILURE(createProject(home, "Mark I", "fit-project"));
  ASSERT_NO_FATAL_FAILURE(openProject(home, "Mark I"));
  // The way there at a size that shows every action; the page is built anew at the small size
  // for each delivery chosen there.
  const QSize firstSize = window->minimumSize();  // the least size
  for (const bool overTheKeyList : {false, true}) {
    const std::string way = overTheKeyList ? "over-the-key-list" : "from-the-actions";
    if (overTheKeyList) {
      click(buttonOrLabel("Manage translations"));
      ROAD_STEP(eventually([&] { return !visibleWidgets<ManageKeysViewController>(nullptr).empty(); }));
      ASSERT_NO_FATAL_FAILURE(chooseFromMenu(window, "fileMenu", "exportAction"));
    } else {
      click(buttonOrLabel("Manage exports"));
    }
    auto* templates = centerIs<ExportTemplatesViewController>();
    ROAD_STEP(templates);
    ROAD_STEP(eventually([&] { return templates->createNewCard && onScreen(templates->createNewCard); }));
    click(templates->createNewCard);
    CreateTemplateViewController* wizard = nullptr;
    ROAD_STEP(eventually([&] { return (wizard = dynamic_cast<CreateTemplateViewController*>(center())) != nullptr; }));
    auto& v = wizard->views;
    auto next = [&](WizardStep step) {
      EXPECT_TRUE(eventually([&] { return v.nextButton && v.nextButton->isEnabled(); })) << describeScreen();
      click(v.nextButton);
      return eventually([&] { return wizard->shownStep == step && v.stepPage && v.stepPage->isVisible(); });
    };
    ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::chooseFileFormat && wizard->stepScreen; }));
    auto* formats = dynamic_cast<FileFormatsViewController*>(wizard->stepScreen.get());
    ROAD_STEP(formats);
    platform::ui::CollectionView* formatList = formats->mainCollectionView;
    const QString json = QString::fromStdString(exportFormatName(SupportedExportFile::json));
    QWidget* formatRow = nullptr;
    ROAD_STEP(eventually([&] {
      for (int section = 0; section < formatList->numberOfSections() && !formatRow; ++section)
        for (int item = 0; item < formatList->numberOfItems(section) && !formatRow; ++item) {
          formatList->scrollToItem({section, item});
          auto* row = dynamic_cast<OptionWCheckmarkCell*>(formatList->cellForItem({section, item}));
          if (row && row->optionLabel->text() == json) formatRow = row;
        }
      return formatRow != nullptr;
    }));
    click(formatRow);
    ROAD_STEP(next(WizardStep::selectScope));
    ROAD_STEP(next(WizardStep::selectLanguage));
    ROAD_STEP(next(WizardStep::fileDeliveryOptions));
    window->resize(firstSize);
    QTest::qWait(200);
    QStringList deliveries;
    for (auto* r : v.stepPage->findChildren<QRadioButton*>()) deliveries << r->text();
    ROAD_STEP(deliveries.size() >= 2) << deliveries.join(", ").toStdString();
    for (const QString& delivery : deliveries) {
      ROAD_STEP(e2e::choose(delivery, v.stepPage));
      ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::fileDeliveryOptions && v.stepPage->isVisible(); }));
      for (const QSize size : {firstSize, QSize(800, 600)}) {
        window->resize(size);
        QTest::qWait(200);
        auto* scroll = v.stepPage->findChild<QScrollArea*>();
        ROAD_STEP(scroll);
        const QString where = delivery + QStringLiteral(" at %1 x %2, %3").arg(window->width()).arg(window->height()).arg(QString::fromStdString(way));
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << where.toStdString();
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width())
            << where.toStdString() << ": the page needs " << scroll->widget()->minimumSizeHint().width() << " of "
            << scroll->viewport()->width();
        if (size == firstSize) shot("delivery-" + way + "-" + QString::number(deliveries.indexOf(delivery)).toStdString());
      }
    }
    window->resize(1280, 800);
    QTest::qWait(200);
    if (!overTheKeyList) {
      goBackFrom(wizard->view());
      ROAD_STEP(eventually([&] { return center() == templates; }));
      goBackFrom(templates->view());
      ROAD_STEP(eventually([&] { return buttonOrLabel("Manage translations") != nullptr; }));
    }
  }
}

TEST_F(MainRoad, EveryScreenLeadsBackAndNothingIsLostOnTheWayOut) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));
  ASSERT_NO_FATAL_FAILURE(createProject(home, "Analytical Engine", "project"));
  ASSERT_NO_FATAL_FAILURE(openProject(home, "Analytical Engine"));
  std::vector<ImportFileViewModel> importedFiles;
  ASSERT_NO_FATAL_FAILURE(importFiles(roadFiles(), "import", importedFiles));
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);

  // File > Export Files... over the key list; the list's "<" goes back to the project's actions.
  auto openKeyList = [&]() -> ManageKeysViewController* {
    click(buttonOrLabel("Manage translations"));
    ManageKeysViewController* list = nullptr;
    eventually([&] {
      auto lists = visibleWidgets<ManageKeysViewController>(nullptr);
      list = lists.empty() ? nullptr : lists.front();
      return list && list->currentSnapshot().keys.size() >= 8;
    });
    return list;
  };
  ManageKeysViewController* keyList = openKeyList();
  ROAD_STEP(keyList);
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(window, "fileMenu", "exportAction"));
  ROAD_STEP(centerIs<ExportTemplatesViewController>());
  shot("file-export-over-the-key-list");
  goBackFrom(keyList);
  ROAD_STEP(eventually([&] { return center() == actions && buttonOrLabel("Manage exports") != nullptr; }))
      << "the list's back button leads to the project's actions";
  EXPECT_TRUE(visibleWidgets<ManageKeysViewController>(nullptr).empty());
  shot("back-from-the-key-list");

  // File > Import Files... with the key list open: the keys the import writes show in the
  // list left open beside it, without opening the list again.
  keyList = openKeyList();
  ROAD_STEP(keyList);
  QPointer<ManageKeysViewController> listUnderImport(keyList);
  const fs::path late = dir / "files" / "late.po";
  {
    std::ofstream out(late);
    out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: en\\n\"\n\n"
        << "msgid \"late arrival\"\nmsgstr \"Late arrival\"\n";
  }
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(window, "fileMenu", "importAction"));
  ImportViewController* importOverList = nullptr;
  ROAD_STEP(eventually([&] { return (importOverList = dynamic_cast<ImportViewController*>(center())) != nullptr; }));
  {
    std::vector<ImportFileViewModel> lateFiles;
    ASSERT_NO_FATAL_FAILURE(e2e::importOnScreen(hands(), *importOverList, {late}, "import-over-the-key-list", lateFiles));
  }
  ROAD_STEP(eventually([&] { return listUnderImport && listUnderImport->isVisible(); }))
      << "the key list is there as it was left";
  ROAD_STEP(eventually([&] {
    for (const auto& key : listUnderImport->currentSnapshot().keys)
      if (key->key.string == "late arrival") return true;
    return false;
  })) << "the key list shows the key the import just wrote";
  ROAD_STEP(eventually([&] { return widgetShowing("late arrival", listUnderImport.data()) != nullptr; }));
  shot("key-list-after-an-import-over-it");
  goBackFrom(listUnderImport.data());
  ROAD_STEP(eventually([&] { return center() == actions && buttonOrLabel("Manage exports") != nullptr; }));

  // The list's prompt left by the window's "Go back": the project's actions again, never an empty window.
  keyList = openKeyList();
  ROAD_STEP(keyList);
  ROAD_STEP(eventually([&] { return dynamic_cast<CallToActionViewController*>(center()) != nullptr; }));
  ROAD_STEP(toolbarBackUntil([&] { return center() == actions; }));
  ROAD_STEP(eventually([&] { return buttonOrLabel("Manage exports") != nullptr; }));
  EXPECT_FALSE(widgetShowing("tavrine")) << "the launch view is not back";

  // A milestone of the project, set on a key in the key editor, and the editor
  // left by the window's "Go back": the milestone is stored.
  click(buttonOrLabel("Milestones"));
  SettingsListViewController* milestones = nullptr;
  ROAD_STEP(eventually([&] { return (milestones = dynamic_cast<SettingsListViewController*>(center())) != nullptr; }));
  // The owner adds it with the window's add-new, as the create card would.
  ROAD_STEP(eventually([&] { return widgetShowing("Create a new milestone", milestones->view()) != nullptr; }));
  QAbstractButton* addNewMilestone = nullptr;
  ROAD_STEP(eventually([&] { return (addNewMilestone = e2e::toolbarButton(window, identifier(MacToolbarItem::addNew))) != nullptr; }))
      << "the toolbar's add-new is enabled for the owner";
  click(addNewMilestone);
  QLineEdit* milestoneName = nullptr;
  ROAD_STEP(eventually([&] { return (milestoneName = fieldWithPlaceholder("Milestone name")) != nullptr; }));
  typeInto(milestoneName, "First light");
  QTest::keyClick(milestoneName, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return widgetShowing("First light", milestones->view()) != nullptr; })) << "Return saved the milestone";
  goBackFrom(milestones->view());
  ROAD_STEP(eventually([&] { return center() == actions && buttonOrLabel("Manage translations") != nullptr; }));
  keyList = openKeyList();
  ROAD_STEP(keyList);
  const std::string milestoneKey = keyList->currentSnapshot().keys.front()->id;
  {
    const platform::ui::IndexPath row = rowOfKey(*keyList, milestoneKey);
    ASSERT_GE(row.item, 0);
    ROAD_STEP(eventually([&] { return keyList->mainView->cellForItem(row) != nullptr; }));
    click(keyList->mainView->cellForItem(row));
  }
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  ROAD_STEP(keys);
  ROAD_STEP(eventually([&] {
    auto editor = keys->container();
    return editor && editor->updateKeyVC && editor->pageControl && editor->pageControl->segmentedControl &&
           keys->editorView() && keys->editorView()->isVisible();
  })) << "the key opens in the editor";
  EXPECT_FALSE(window->findChild<QMessageBox*>()) << "a click on a key row asked for nothing";
  auto editor = keys->container();
  click(editor->pageControl->segmentedControl->segmentButton(static_cast<int>(UpdateKeyPage::tags)));
  QWidget* addMilestone = nullptr;
  ROAD_STEP(eventually([&] { return (addMilestone = widgetShowing("Add a milestone", keys->editorView())) != nullptr; }));
  click(addMilestone);
  SettingsListViewController* milestonePicker = nullptr;
  ROAD_STEP(eventually([&] {
    auto picker = editor->updateKeyVC->entityPicker.lock();
    milestonePicker = dynamic_cast<SettingsListViewController*>(picker.get());
    return milestonePicker && milestonePicker->view()->isVisible() && widgetShowing("First light", milestonePicker->view());
  })) << "Add a milestone opens the milestones";
  click(widgetShowing("First light", milestonePicker->view()));
  ROAD_STEP(eventually([&] { return !milestonePicker->mainCollectionView->indexPathsForSelectedItems().empty(); }));
  ROAD_STEP(milestonePicker->primaryActionBarButton && milestonePicker->primaryActionBarButton->trigger());
  ROAD_STEP(eventually([&] { return editor->updateKeyVC->updateKeyAdapter->formFields().formMilestones.size() == 1; }));
  ROAD_STEP(eventually([&] { return widgetShowing("First light", keys->editorView()) != nullptr; }));
  shot("key-editor-milestone");
  ROAD_STEP(toolbarBackUntil([&] { return center() == actions; })) << "Go back leaves the editor and the list";
  keyList = openKeyList();
  ROAD_STEP(keyList);
  ROAD_STEP(eventually([&] {
    for (const auto& key : keyList->currentSnapshot().keys)
      if (key->id == milestoneKey) return key->milestones().size() == 1 && key->milestones().front().displayName() == "First light";
    return false;
  })) << "the milestone set before Go back is stored";

  // File > New Project over the key list: the new project is made, and Home's cards still open their projects.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(window, "fileMenu", "newProjectAction"));
  ASSERT_NO_FATAL_FAILURE(e2e::fillProjectForm(hands(), "Difference Engine", {"German (de)"}, "new-project-over-the-key-list"));
  home = centerIs<HomeViewController>();
  ROAD_STEP(home);
  QWidget* secondCard = nullptr;
  ROAD_STEP(eventually([&] { return (secondCard = e2e::widgetShowing("Difference Engine", home->view())) != nullptr; }));
  shot("home-after-new-project-over-the-key-list");
  // Home's card still opens its project.
  ASSERT_NO_FATAL_FAILURE(openProject(home, "Analytical Engine"));
  actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);

  // A large import, and the window closed while it runs: asked first; Escape keeps both.
  const fs::path large = dir / "files" / "engine.po";
  {
    std::ofstream out(large);
    out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: en\\n\"\n\n";
    for (int i = 0; i < 150000; ++i) out << "msgid \"card " << i << "\"\nmsgstr \"Card " << i << "\"\n\n";
  }
  click(buttonOrLabel("Manage imports"));
  ImportViewController* import = centerIs<ImportViewController>();
  ROAD_STEP(import);
  ROAD_STEP(eventually([&] { return import->dropCell && import->dropCell->isVisible(); }));
  e2e::dropFiles(import->dropCell->dragAndDropArea, {large});
  QPushButton* importButton = import->macStyleBottomBar->primaryButton;
  ROAD_STEP(eventually([&] { return importButton->isEnabled(); }, 60));
  click(importButton);
  QPointer<MainWindow> closing(window);
  window->close();
  QMessageBox* question = nullptr;
  ROAD_STEP(eventually([&] { return (question = window->findChild<QMessageBox*>("closeWithRunningWorkAlert")) && question->isVisible(); }))
      << "closing during the import asks first";
  shot("close-during-import");
  QTest::keyClick(question, Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !window->findChild<QMessageBox*>("closeWithRunningWorkAlert"); }));
  EXPECT_TRUE(window->isVisible()) << "Escape keeps the window and the import";
  // Closed again and stopped: the window goes once the import has (at once when the import has ended by now;
  // the window then deletes itself, so it is only reached through `closing`).
  window->close();
  ROAD_STEP(eventually([&] {
    return !closing || !closing->isVisible() ||
           ((question = closing->findChild<QMessageBox*>("closeWithRunningWorkAlert")) && question->isVisible());
  }));
  if (closing && closing->isVisible())
    click(buttonWithText(QString::fromStdString(localized("close_with_running_work_stop")), question));
  ROAD_STEP(eventually([&] { return !closing || !closing->isVisible(); }, 120)) << "the window closes once the import stopped";
  if (closing) {
    EXPECT_FALSE(import->importAdapter->isImporting());
  }
  eventually([&] { return closing.isNull(); }, 5);
  window = closing.data();  // closed, the window deleted itself
}

class FreshInstallWithADeeplKey : public MainRoad {
 protected:
  void SetUp() override {
    deepl.onRequest("POST", "/v2/translate", e2e::deeplTranslations);
    const fs::path settings = test::dataDir() / "backend.json";
    std::ofstream(settings) << R"({"deepl": {"authKey": "road-key", "url": ")" << deepl.url() << R"("}})";
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    MainRoad::SetUp();
  }

  platform::http::test::FakeServer deepl;
};

TEST_F(FreshInstallWithADeeplKey, TranslatesABatchOfImportedKeys) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));
  ASSERT_NO_FATAL_FAILURE(createProject(home, "Flow-Matic", "mt-project"));
  ASSERT_NO_FATAL_FAILURE(openProject(home, "Flow-Matic"));
  std::vector<ImportFileViewModel> importedFiles;
  ASSERT_NO_FATAL_FAILURE(importFiles(roadFiles(), "mt-import", importedFiles));

  // The batch translate screen, DeepL chosen on it, the job started.
  click(buttonOrLabel(QString::fromStdString(localized("title_batch_translate"))));
  BatchTranslateViewController* batch = nullptr;
  ROAD_STEP(eventually([&] { return (batch = dynamic_cast<BatchTranslateViewController*>(center())) != nullptr; }));
  ROAD_STEP(eventually([&] { return batch->macStyleBottomBar->primaryButton->isEnabled(); }));
  const int providers = static_cast<int>(BatchTranslateSection::translationProvider);
  QWidget* deeplRow = nullptr;
  ROAD_STEP(eventually([&] {
    for (int i = 0; i < batch->mainCollectionView->numberOfItems(providers); ++i) {
      QWidget* cell = batch->mainCollectionView->cellForItem({providers, i});
      if (cell && shownTexts(cell).contains(QString::fromStdString(localized("deepl_translate")))) deeplRow = cell;
    }
    return deeplRow != nullptr;
  }));
  click(deeplRow);
  QTest::qWait(300);
  ROAD_STEP(eventually([&] { return batch->macStyleBottomBar->primaryButton->isEnabled(); }));
  shot("mt-batch-translate");
  click(batch->macStyleBottomBar->primaryButton);

  BatchResultViewController* results = nullptr;
  ROAD_STEP(eventually([&] { return (results = dynamic_cast<BatchResultViewController*>(center())) != nullptr; }, 60));
  shot("mt-results");
  ASSERT_GT(deepl.requestCount(), 0u);
  for (const auto& request : deepl.requests())
    EXPECT_EQ(request.header("Authorization").value_or(""), "DeepL-Auth-Key road-key");
  EXPECT_FALSE(results->numberOfTranslationsPerformedLabel->text().startsWith("0"))
      << results->numberOfTranslationsPerformedLabel->text().toStdString();

  // The translations are stored: the key list shows them.
  click(buttonWithText("Done", results->view()));
  ROAD_STEP(toolbarBackUntil([&] { return buttonOrLabel("Manage translations") != nullptr; }));
  click(buttonOrLabel("Manage translations"));
  ManageKeysViewController* keyList = nullptr;
  ROAD_STEP(eventually([&] {
    auto lists = visibleWidgets<ManageKeysViewController>(nullptr);
    keyList = lists.empty() ? nullptr : lists.front();
    return keyList && !keyList->currentSnapshot().keys.empty();
  }));
  ROAD_STEP(eventually([&] {
    const KeyValues values = valuesOf(*keyList);
    auto key = values.find("run_button");
    if (key == values.end()) return false;
    for (const auto& [id, text] : key->second)
      if (id.rfind("de", 0) == 0 && text == "[DE] Run the routine") return true;
    return false;
  })) << [&] {
    std::string shown;
    const KeyValues values = valuesOf(*keyList);
    if (auto key = values.find("run_button"); key != values.end())
      for (const auto& [id, text] : key->second) shown += id + " = " + text + "\n";
    return shown;
  }();
  shot("mt-key-list");
}


// A mention that another member writes in a key's discussion reaches the
// mentioned member's desktop as a notification; clicking it opens the
// discussion in the main window.
class MentionOnTheDesktop : public MainRoad {
 protected:
  void SetUp() override {
    if (!e2e::DesktopNotificationsOnBus::hasSessionBus())
      GTEST_SKIP() << "no D-Bus session (scripts/run-tests starts a private one)";
    const QString failed = bus.start("road-notifications");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    MainRoad::SetUp();
  }
  void TearDown() override {
    if (!bus.running()) return;
    MainRoad::TearDown();
    AppDelegate::notificationCenter().setDelegate({});
    bus.stop();
  }
  // The second member's program: its own cache and settings over the same
  // embedded database and identity service.
  std::shared_ptr<DIFactory> secondClient() {
    DIFactory::Options options;
    options.db = platform::docdb::Database::open({dir / "cache-second", backend});
    options.remoteConfigSource = std::make_shared<platform::cloud::InMemoryRemoteConfigSource>();
    options.userDefaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
    options.keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
    options.identityService = identityService;
    options.identityOutbox = dir / "identity" / "outbox";
    return DIFactory::make(options);
  }
  static void write(platform::docdb::Database& db, const std::string& path, platform::docdb::Map data) {
    auto done = std::make_shared<e2e::Reply<platform::docdb::Status>>();
    db.document(path).setData(std::move(data), [done](const platform::docdb::Status& s) { done->set(s); });
    ROAD_STEP(eventually([&] { return done->has_value(); }));
    const auto status = done->value();
    ASSERT_TRUE(status.ok()) << path << ": " << status.message();
  }

  e2e::DesktopNotificationsOnBus bus;
  e2e::DesktopNotifications& service = bus.service;
  QDBusConnection& connection = bus.connection;
};

TEST_F(MentionOnTheDesktop, AMentionByAnotherMemberIsShownAndOpensTheDiscussion) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto handler = factory->makeNotificationHandler();
  AppDelegate::notificationCenter().setDelegate(
      std::dynamic_pointer_cast<platform::notifications::UserNotificationCenterDelegate>(handler));
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));
  ASSERT_NO_FATAL_FAILURE(createProject(home, "Flow-Matic", "mention-project"));
  ASSERT_NO_FATAL_FAILURE(openProject(home, "Flow-Matic"));
  std::vector<ImportFileViewModel> importedFiles;
  ASSERT_NO_FATAL_FAILURE(importFiles(roadFiles(), "mention-import", importedFiles));
  const auto grace = factory->userSettingsProvider->signedInUser();
  const auto organization = factory->userSettingsProvider->selectedOrganization();
  const auto project = factory->userSettingsProvider->selectedProject();
  ASSERT_TRUE(grace && organization && project);

  // This installation registered, and its token is in Grace's record.
  std::string token;
  ROAD_STEP(eventually([&] {
    token = factory->userSettingsProvider->cloudMessagingToken().value_or("");
    if (token.empty()) return false;
    auto listed = std::make_shared<std::promise<bool>>();
    auto answer = listed->get_future();
    factory->firestoreReference->firestoreDb->document("notificationTokens/" + grace->id)
        .getDocument([listed, token](const platform::docdb::DocumentSnapshot& doc, const platform::docdb::Status&) {
          const auto data = doc.dataCopy();
          auto tokens = data.find("tokens");
          bool found = false;
          if (tokens != data.end() && tokens->second.type() == platform::docdb::Value::Type::Array)
            for (const auto& t : tokens->second.arrayValue())
              found = found || (t.type() == platform::docdb::Value::Type::Map &&
                                t.mapValue().count("token") && t.mapValue().at("token") == platform::docdb::Value(token));
          listed->set_value(found);
        });
    return answer.get();
  }));

  // Bob, a developer of the project, signs in on his own program and mentions Grace.
  auto bob = secondClient();
  // Answers may come through the GUI thread's loop: waited for while it runs.
  auto signedUp = std::make_shared<e2e::Reply<std::string>>();
  bob->firebaseAuth->createUser("bob@example.com", "compiler at sea 1953",
                                [signedUp](std::optional<platform::identity::AuthResult> result, std::exception_ptr) {
                                  signedUp->set(result ? result->user->uid() : std::string());
                                });
  ROAD_STEP(eventually([&] { return signedUp->has_value(); }));
  const std::string bobUid = signedUp->value();
  ASSERT_FALSE(bobUid.empty());
  auto& bobsDb = *bob->firestoreReference->firestoreDb;
  ASSERT_NO_FATAL_FAILURE(write(bobsDb, "users/u-bob",
                                {{"id", "u-bob"}, {"firebaseUserId", bobUid}, {"email", "bob@example.com"},
                                 {"firstName", "Bob"}, {"lastName", "Bemer"}}));
  // Grace, who owns the organisation, invites him as a developer of the project, and he accepts.
  platform::docdb::Map bobsMembership{{"id", "m-bob"},
                                      {"userId", "u-bob"},
                                      {"orgId", organization->id},
                                      {"projectId", project->id},
                                      {"role", std::string(toRaw(TavrineRole::developer))},
                                      {"invitationStatus", std::int64_t{42}},
                                      {"isDeleted", false}};
  ASSERT_NO_FATAL_FAILURE(write(*factory->firestoreReference->firestoreDb, "membership/m-bob", bobsMembership));
  bobsMembership["invitationStatus"] = std::int64_t{76};
  ASSERT_NO_FATAL_FAILURE(write(bobsDb, "membership/m-bob", bobsMembership));
  MentionViewModel mention;
  mention.id = "mention-1";
  mention.projectId = project->id;
  mention.keyId = "run_button";
  mention.mentionedUsers = {{grace->id, std::nullopt}};
  mention.createdBy = mention.modifiedBy = "u-bob";
  mention.creationDate = mention.modifiedDate = platform::docdb::Timestamp::now();
  auto saved = std::make_shared<e2e::Reply<bool>>();
  auto s1 = bob->mentionProvider()->save(mention).subscribe([saved](const MentionViewModel&) { saved->set(true); },
                                                             [saved](std::exception_ptr) { saved->set(false); });
  ROAD_STEP(eventually([&] { return saved->has_value(); }));
  ASSERT_TRUE(saved->value());
  MentionRequest request;
  request.mentionId = mention.id;
  request.keyId = mention.keyId;
  request.mentionedUserId = grace->id;
  request.authorName = "Bob Bemer";
  request.authorId = "u-bob";
  request.chatText = "@Grace Hopper the run button reads oddly";
  request.mentionedUsersEmail = grace->email;
  request.orgId = organization->id;
  request.projectId = project->id;
  auto notified = std::make_shared<e2e::Reply<std::string>>();
  auto mentions = bob->keyList().makeMentionService();  // its calls hold it weakly
  auto s2 = mentions->notifyMentionedUser(request).subscribe(
      [notified](const MentionResponse& r) { notified->set(r.notifiedUserId); },
      [notified](std::exception_ptr e) { notified->set("failed: " + platform::rx::errorMessage(e)); });
  ROAD_STEP(eventually([&] { return notified->has_value(); }));
  ASSERT_EQ(notified->value(), grace->id);

  // Grace's desktop shows it.
  ROAD_STEP(eventually([&] { return !service.shown().empty(); }));
  EXPECT_EQ(service.shown().front().summary, "Bob Bemer mentioned you");
  EXPECT_EQ(service.shown().front().body, "@Grace Hopper the run button reads oddly");
  shot("mention-notification-shown");

  // Clicked: the key's discussion opens over the main window.
  auto clicked = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                            "ActionInvoked");
  clicked << uint(101) << QString("default");
  connection.send(clicked);
  ROAD_STEP(eventually([&] {
    auto discussion = factory->deeplinkManager()->keyDiscussVC;
    return discussion && discussion->view()->isVisible();
  }));
  QTest::qWait(500);  // the sheet's fade
  shot("mention-discussion-opened");
  EXPECT_EQ(service.shown().size(), 1u) << "shown once";
}

// The roads' click, when the widget's screen leaves the window while the
// pointer is on its way (a wizard's page replaced by the next one): nothing is
// clicked, neither the widget nor what the window now shows in its place.
TEST(RoadClicks, AWidgetWhoseScreenLeavesTheWindowOnTheWayIsNotClicked) {
  QWidget window;
  window.resize(320, 200);
  auto* submit = new QPushButton("Submit", &window);  // the next page's button, under the leaving one
  submit->setGeometry(110, 80, 100, 30);
  QPointer<QWidget> page = new QWidget(&window);
  page->setGeometry(window.rect());
  auto* next = new QPushButton("Next", page);
  next->setGeometry(110, 80, 100, 30);
  int nextClicks = 0, submitClicks = 0;
  QObject::connect(next, &QPushButton::clicked, [&] { ++nextClicks; });
  QObject::connect(submit, &QPushButton::clicked, [&] { ++submitClicks; });
  struct PageLeaves : QObject {
    QPointer<QWidget> page;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Enter && page && page->parentWidget()) {
        page->hide();
        page->setParent(nullptr);
      }
      return false;
    }
  } leaves;
  leaves.page = page;
  next->installEventFilter(&leaves);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  click(next);
  EXPECT_FALSE(page->parentWidget()) << "the page left the window on the way";
  EXPECT_EQ(nextClicks, 0);
  EXPECT_EQ(submitClicks, 0);
  delete page.data();
}

// Two accounts take turns on one program's data folder in the embedded
// default: Grace signs out, Bob signs up on her program, and Grace signs in
// again; each one's writes go out as their own and reach the database.
TEST_F(MainRoad, TwoAccountsTakeTurnsOnOneDataFolder) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));
  auto& db = *factory->firestoreReference->firestoreDb;
  auto reader = platform::docdb::Database::open({dir / "reader", backend});
  // A note in the signed-in user's own record through the program's database, and
  // what the database (not this program's cache) then holds of it.
  auto note = [&](const std::string& text) {
    const auto user = factory->userSettingsProvider->signedInUser();
    EXPECT_TRUE(user);
    if (!user) return std::string("nobody");
    auto done = std::make_shared<e2e::Reply<platform::docdb::Status>>();
    db.document("users/" + user->id).setData({{"roadNote", text}}, true, [done](const platform::docdb::Status& st) {
      done->set(st);
    });
    EXPECT_TRUE(eventually([&] { return done->has_value(); }));
    EXPECT_TRUE(done->value_or(platform::docdb::Status()).ok()) << done->value_or(platform::docdb::Status()).toString();
    auto read = std::make_shared<e2e::Reply<std::string>>();
    reader->document("users/" + user->id)
        .getDocument(platform::docdb::Source::Server,
                     [read](const platform::docdb::DocumentSnapshot& d, const platform::docdb::Status&) {
                       auto v = d.exists() ? d.get("roadNote") : std::nullopt;
                       read->set(v && v->ifString() ? *v->ifString() : std::string());
                     });
    EXPECT_TRUE(eventually([&] { return read->has_value(); }));
    return read->value_or("");
  };
  auto signOut = [&] {
    ROAD_STEP(toolbarBackUntil([&] { return dynamic_cast<HomeViewController*>(center()) != nullptr; }));
    QAbstractButton* confirm = nullptr;
    const auto confirmationShown = [&] {
      auto found = visibleWidgets<QAbstractButton>(nullptr, [](QAbstractButton* b) { return b->objectName() == "signOutButton"; });
      confirm = found.empty() ? nullptr : found.front();
      return confirm != nullptr;
    };
    ROAD_STEP(eventually([&] {
      if (confirmationShown()) return true;
      if (QWidget* row = buttonOrLabel(QString::fromStdString(localized("sign_out")))) click(row);
      return eventually(confirmationShown, 3);
    }));
    click(confirm);
    ROAD_STEP(centerIs<WelcomeViewController>());
  };

  EXPECT_EQ(note("Grace was here"), "Grace was here");
  ASSERT_NO_FATAL_FAILURE(signOut());
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(
      home, Person{"Bob", "Bemer", "bob@example.com", "compiler at sea 1953", "Remington Rand"}));
  shot("second-account-home");
  EXPECT_EQ(note("Bob was here"), "Bob was here") << "the second account's writes land";

  ASSERT_NO_FATAL_FAILURE(signOut());
  auto* signIn = throughWelcome<SignInViewController>(&WelcomeViewController::signInWithEmailOrPhone);
  ROAD_STEP(signIn);
  typeInto(signIn->usernameTextField, kEmail);
  typeInto(signIn->passwordTextField, kPassword);
  ROAD_STEP(eventually([&] { return signIn->signInButtonMac->isEnabled(); }));
  click(signIn->signInButtonMac);
  ROAD_STEP(eventually([&] { return dynamic_cast<HomeViewController*>(center()) != nullptr; }, 60));
  ROAD_STEP(eventually([&] {
    auto user = factory->userSettingsProvider->signedInUser();
    return user && user->email == kEmail.toStdString();
  }, 30));
  shot("first-account-home-again");
  EXPECT_EQ(note("Grace again"), "Grace again") << "and the first one's again";
}

// The toolbar's search field (the plug-in's, as the program has it) over the
// project's lists: the members and the tasks from the project's actions, and
// the filters of the task wizard's scope step.
TEST_F(MainRoad, TheToolbarSearchFieldSearchesEachProjectList) {
  // Deliberately never unloaded: the window's field comes from it.
  static auto* plugin = new PluginLoader;
  ASSERT_TRUE(plugin->api() || plugin->load(TAVRINE_PLUGIN_FILE)) << plugin->lastError();
  delete window;
  window = MainWindow::open(plugin->api());
  window->resize(1280, 800);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto searchField = [&]() -> QLineEdit* {
    auto* field = window->mainToolbar()->findChild<QLineEdit*>("vondrelashire.search");
    return field && field->isVisible() && field->isEnabled() ? field : nullptr;
  };
  // Typed as a user does: a click in the field, the old text selected away, the new one.
  auto search = [&](const QString& text) {
    QLineEdit* field = nullptr;
    ROAD_STEP(eventually([&] { return (field = searchField()) != nullptr; })) << "no search field in the toolbar";
    click(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
      QTest::keyClick(field, Qt::Key_Backspace);
    else
      QTest::keyClicks(field, text);
  };
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));
  EXPECT_FALSE(searchField()) << "Home has nothing to search";

  ASSERT_NO_FATAL_FAILURE(createProject(home, "Mark I", "search-project"));
  // Each list is pictured at the smallest size the window is given.
  auto smallShot = [&](const std::string& name) {
    window->resize(800, 600);
    QTest::qWait(300);
    shot(name);
    window->resize(1280, 800);
    QTest::qWait(100);
  };
  auto memberCards = [](ManageMembersViewController* list) {
    return list->mainCollectionView->numberOfItems(static_cast<int>(ManageMembersSection::currentProjectMembers));
  };
  // Home, the project's actions, then its members: the field is back over the list.
  home = nullptr;
  ROAD_STEP(eventually([&] {
    if (!home) home = dynamic_cast<HomeViewController*>(center());
    if (!home) click(buttonWithText(QString::fromStdString(localized("go_back"))));
    return home != nullptr;
  }, 30));
  ASSERT_NO_FATAL_FAILURE(openProject(home, "Mark I"));
  EXPECT_FALSE(searchField()) << "the project's actions have nothing to search";
  click(buttonOrLabel(QString::fromStdString(localized("title_members"))));
  auto* members = centerIs<ManageMembersViewController>();
  ROAD_STEP(members);
  ROAD_STEP(eventually([&] { return memberCards(members) == 1; }));
  ASSERT_NO_FATAL_FAILURE(search("Hopper"));
  QTest::qWait(400);
  EXPECT_EQ(memberCards(members), 1) << "the owner matches their name";
  ASSERT_NO_FATAL_FAILURE(search("Lovelace"));
  ROAD_STEP(eventually([&] { return memberCards(members) == 0; })) << "the members list was not searched";
  smallShot("search-members");
  goBackFrom(members->view());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);

  // The tasks: the field and add-new are the list's, and add-new opens the wizard.
  click(buttonOrLabel(QString::fromStdString(localized("manage_tasks_action"))));
  auto* tasks = centerIs<ManageTasksViewController>();
  ROAD_STEP(tasks);
  ASSERT_NO_FATAL_FAILURE(search("release"));
  ROAD_STEP(eventually([&] { return tasks->manageTasksAdapter->isInSearchMode; })) << "the tasks list was not searched";
  smallShot("search-tasks");
  ASSERT_NO_FATAL_FAILURE(search(""));
  ROAD_STEP(eventually([&] { return !tasks->manageTasksAdapter->isInSearchMode; }));
  QAbstractButton* addTask = nullptr;
  ROAD_STEP(eventually([&] { return (addTask = e2e::toolbarButton(window, identifier(MacToolbarItem::addNew))) != nullptr; }))
      << "the owner may add tasks from the toolbar";
  click(addTask);
  CreateTaskViewController* wizard = nullptr;
  ROAD_STEP(eventually([&] {
    wizard = dynamic_cast<CreateTaskViewController*>(center());
    return wizard && wizard->shownStep == WizardStep::selectScope && wizard->stepScreen;
  }));
  auto* filters = dynamic_cast<ManageFiltersViewController*>(wizard->stepScreen.get());
  ROAD_STEP(filters);
  ASSERT_NO_FATAL_FAILURE(search("blank"));
  ROAD_STEP(eventually([&] { return filters->manageFiltersAdapter->isInSearchMode; }))
      << "the scope step's filters were not searched";
  smallShot("search-task-scope");

  // At the smallest size, what opens over the window fits in it: My profile,
  // a language picker, the project's filters.
  window->resize(800, 600);
  auto sheetFits = [&](const std::string& picture) {
    QWidget* sheet = nullptr;
    ROAD_STEP(eventually([&] {
      for (QWidget* w : e2e::windowsOf(window))
        if (w != window) sheet = w;
      return sheet != nullptr;
    })) << picture << " opened nothing";
    QTest::qWait(300);
    EXPECT_LE(sheet->width(), window->width()) << picture;
    EXPECT_LE(sheet->height(), window->height()) << picture;
    shot(picture);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 1; })) << picture << " stayed open";
  };
  click(buttonOrLabel(QString::fromStdString(localized("my_profile"))));
  ASSERT_NO_FATAL_FAILURE(sheetFits("small-my-profile"));
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(window, "fileMenu", "newProjectAction"));
  QLineEdit* baseLanguage = nullptr;
  ROAD_STEP(eventually([&] { return (baseLanguage = fieldWithPlaceholder("Base language")) != nullptr; }));
  click(baseLanguage);
  ASSERT_NO_FATAL_FAILURE(sheetFits("small-language-picker"));
  delete window;
  window = nullptr;
}

// The window fits a small screen: 800 x 600 at scale 1, 1280 x 720 device pixels at 1.5
// (run with QT_SCALE_FACTOR=1.5). On such a screen every button of every screen the road
// passes (welcome, sign-in, sign-up, verify, the organisation's name, Home, the new project's steps,
// the project's actions, import, the key list, the members and statuses with their panes
// open, the task wizard) is shown whole, or once scrolled to, never cut off at an edge.
TEST_F(MainRoad, TheWindowFitsASmallScreenAndItsScreensShowTheirButtonsWhole) {
  const qreal scale = window->devicePixelRatio();
  const QSize screen = scale > 1.25 ? QSize(1280, 720) : QSize(800, 600);
  const QSize room(int(screen.width() / scale), int(screen.height() / scale));
  const auto fitsAndResize = [&](const std::string& where) {
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width(), room.width()) << where;
    EXPECT_LE(least.height(), room.height()) << where;
    window->resize(room);
    QTest::qWait(300);  // past the layout's settling
    EXPECT_EQ(window->size(), room) << where;
  };
  // `w` lies whole inside every widget around it up to its window, or inside what a scroll
  // area around it scrolls to: a look that moves nothing, so the road's clicks land as before.
  const auto shownWhole = [&](QWidget* w) -> bool {
    if (!w->isVisible()) return false;
    // Along one axis: [from, to] lies in the view [0, length), or in what its bar reaches.
    const auto reachable = [](int from, int to, int length, const QScrollBar* bar, Qt::ScrollBarPolicy policy) {
      if (from >= 0 && to < length) return true;
      return policy != Qt::ScrollBarAlwaysOff && bar->maximum() > 0 && from >= -bar->value() &&
             to < length + bar->maximum() - bar->value();
    };
    QWidget* subject = w;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
      auto* area = qobject_cast<QAbstractScrollArea*>(p);
      if (auto* around = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); around && around->viewport() == p)
        continue;  // looked at with its area
      if (area) {
        const QRect r(subject->mapTo(area->viewport(), QPoint(0, 0)), subject->size());
        const QSize view = area->viewport()->size();
        if (!reachable(r.left(), r.right(), view.width(), area->horizontalScrollBar(), area->horizontalScrollBarPolicy()) ||
            !reachable(r.top(), r.bottom(), view.height(), area->verticalScrollBar(), area->verticalScrollBarPolicy()))
          return false;
        subject = area;
        continue;
      }
      const QRect inside(subject->mapTo(p, QPoint(0, 0)), subject->size());
      if (!p->rect().contains(inside)) return false;
      if (p->isWindow()) break;
    }
    return true;
  };
  const auto everyButtonShownWhole = [&](QWidget* root, const std::string& where) {
    int buttons = 0;
    for (auto* b : visibleWidgets<QPushButton>(root)) {
      ++buttons;
      EXPECT_TRUE(shownWhole(b)) << where << ": \"" << b->text().toStdString() << "\" is cut off";
    }
    return buttons;
  };
  // Every screen the road pictures from here on, in the window and its sheets.
  const auto everyScreenLookedAt = [&] {
    eachPicture = [&](const std::string& name) {
      // Past the slides and fades (a pane coming in lies beyond the edge until it is in).
      const auto animating = [] {
        for (auto* top : QApplication::topLevelWidgets())
          for (auto* animation : top->findChildren<QAbstractAnimation*>())
            if (animation->state() == QAbstractAnimation::Running) return true;
        return false;
      };
      QTest::qWait(100);
      for (int waited = 0; animating() && waited < 3000; waited += 20) QTest::qWait(20);
      QTest::qWait(150);
      for (QWidget* w : e2e::windowsOf(window)) everyButtonShownWhole(w, name);
    };
  };

  auto* welcome = centerIs<WelcomeViewController>();
  ROAD_STEP(welcome);
  fitsAndResize("welcome");
  EXPECT_GT(everyButtonShownWhole(welcome->view(), "welcome"), 0);
  EXPECT_TRUE(shownWhole(welcome->installedVersionLabel)) << "the welcome screen's foot is cut off";
  shot("small-screen-welcome-foot");
  // At the window's least size the welcome screen scrolls to its foot.
  window->resize(window->minimumSize());
  QTest::qWait(300);
  EXPECT_GT(everyButtonShownWhole(welcome->view(), "welcome at the least size"), 0);
  EXPECT_TRUE(shownWhole(welcome->installedVersionLabel)) << "the welcome screen's foot is cut off at the least size";
  shot("least-size-welcome-foot");

  window->resize(room);
  everyScreenLookedAt();
  auto* signIn = throughWelcome<SignInViewController>(&WelcomeViewController::signInWithEmailOrPhone);
  ROAD_STEP(signIn);
  shot("small-screen-sign-in");
  ROAD_STEP(toolbarBackUntil([&] { return dynamic_cast<WelcomeViewController*>(center()) != nullptr; }));
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));
  ASSERT_NO_FATAL_FAILURE(createProject(home, "Mark I", "small-screen-project"));
  home = nullptr;
  ROAD_STEP(eventually([&] { return (home = dynamic_cast<HomeViewController*>(center())) != nullptr; }, 2) ||
            toolbarBackUntil([&] { return (home = dynamic_cast<HomeViewController*>(center())) != nullptr; }));
  QWidget* card = nullptr;
  ROAD_STEP(eventually([&] { return (card = e2e::widgetShowing("Mark I", home->view())) != nullptr; }));
  click(card);
  ROAD_STEP(centerIs<ProjectActionViewController>());
  shot("small-screen-actions");
  // Each of the project's screens opened from its card (in a window large enough to show
  // them all), then looked at on the small screen.
  const auto openAction = [&](const QString& action) {
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) != nullptr; }, 2) ||
              toolbarBackUntil([&] { return dynamic_cast<ProjectActionViewController*>(center()) != nullptr; }));
    window->resize(1280, 800);
    QWidget* shown = nullptr;
    ROAD_STEP(eventually([&] { return (shown = buttonOrLabel(action)) != nullptr; })) << action.toStdString();
    click(shown);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == nullptr; }));
  };

  ASSERT_NO_FATAL_FAILURE(openAction("Manage imports"));
  auto* import = centerIs<ImportViewController>();
  ROAD_STEP(import);
  ROAD_STEP(eventually([&] { return import->dropCell && import->dropCell->isVisible(); }));
  fitsAndResize("import");
  EXPECT_GT(everyButtonShownWhole(import->view(), "import"), 0);
  ROAD_STEP(import->macStyleBottomBar->primaryButton);
  EXPECT_TRUE(shownWhole(import->macStyleBottomBar->primaryButton)) << "Import is cut off";
  shot("small-screen-import");

  ASSERT_NO_FATAL_FAILURE(openAction("Manage translations"));
  ROAD_STEP(eventually([&] { return !visibleWidgets<ManageKeysViewController>(nullptr).empty(); }));
  window->resize(room);
  shot("small-screen-key-list");

  ASSERT_NO_FATAL_FAILURE(openAction(QString::fromStdString(localized("title_members"))));
  auto* members = centerIs<ManageMembersViewController>();
  ROAD_STEP(members);
  window->resize(room);
  ASSERT_NO_FATAL_FAILURE(openNewMemberPane(*members));
  shot("small-screen-member-pane");

  ASSERT_NO_FATAL_FAILURE(openAction(QString::fromStdString(localized("manage_statuses_action"))));
  auto* statuses = centerIs<SettingsListViewController>();
  ROAD_STEP(statuses);
  window->resize(room);
  ASSERT_NO_FATAL_FAILURE(openNewStatusPane(*statuses));
  shot("small-screen-status-pane");
}

// The labels under `root` whose plain text is wider than their room, so shown cut or ending
// in an ellipsis: a line that does not wrap, or a word of one that does. "text" (needed >
// room) each.
QStringList cutLabels(QWidget* root) {
  QStringList cut;
  for (auto* label : visibleWidgets<QLabel>(root)) {
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (text.isEmpty() || rich) continue;
    const QStringList pieces = label->wordWrap() ? text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)
                                                 : text.split('\n');
    int needed = 0;
    for (const QString& piece : pieces) needed = std::max(needed, label->fontMetrics().horizontalAdvance(piece));
    const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    if (needed > room) cut << QString("\"%1\" (%2 > %3)").arg(text).arg(needed).arg(room);
  }
  return cut;
}

// A project's lists with what opens beside or over them, at the window's first size, on a
// small screen (800 x 600 at scale 1, 1280 x 720 device pixels at 1.5) and at the window's
// least size: every label of the
// window and its sheets shows its whole text. The members with the new-member pane open,
// the statuses with the new-status pane open, the project's filters and the key list's
// filters sheet with its quality-control tiles.
TEST_F(MainRoad, TheListsOfAProjectShowTheirTextsWholeBesideAnOpenPane) {
  const qreal scale = window->devicePixelRatio();
  const QSize screen = scale > 1.25 ? QSize(1280, 720) : QSize(800, 600);
  const QSize small(int(screen.width() / scale), int(screen.height() / scale));
  const QSize first = window->size();
  // Beside the side menu and an open pane, a list at the window's least size is narrower than
  // a member card's least width: the members are checked at the other two sizes.
  // A sheet takes its size from the window it opens over: `openSheet` (when given) opens it
  // once the window has its size, and it is closed after the look.
  const auto wholeAtEachSize = [&](const std::string& where, bool atTheLeastSize = true,
                                   const std::function<void()>& openSheet = nullptr) {
    std::vector<QSize> sizes{first, small};
    if (atTheLeastSize) sizes.push_back(window->minimumSize());
    for (const QSize size : sizes) {
      window->resize(size);
      QTest::qWait(400);  // past the panes' settling
      if (openSheet) {
        ASSERT_NO_FATAL_FAILURE(openSheet());
      }
      const std::string name = where + "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
      QStringList cut;
      for (QWidget* w : e2e::windowsOf(window)) cut << cutLabels(w);
      EXPECT_TRUE(cut.isEmpty()) << name << ": " << cut.join(", ").toStdString();
      shot(name);
      if (openSheet) {
        QAbstractButton* close = buttonWithText("Close", e2e::windowsOf(window).back());
        ROAD_STEP(close) << name << ": the sheet has no Close";
        click(close);
        ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 1; })) << name << ": the sheet stayed open";
      }
    }
    window->resize(first);
    QTest::qWait(100);
  };
  const auto backToTheActions = [&] {
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) != nullptr; }, 2) ||
              toolbarBackUntil([&] { return dynamic_cast<ProjectActionViewController*>(center()) != nullptr; }));
  };
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));
  ASSERT_NO_FATAL_FAILURE(createProject(home, "Mark I", "whole-texts-project"));
  home = nullptr;
  ROAD_STEP(eventually([&] { return (home = dynamic_cast<HomeViewController*>(center())) != nullptr; }, 2) ||
            toolbarBackUntil([&] { return (home = dynamic_cast<HomeViewController*>(center())) != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(openProject(home, "Mark I"));

  click(buttonOrLabel(QString::fromStdString(localized("title_members"))));
  auto* members = centerIs<ManageMembersViewController>();
  ROAD_STEP(members);
  ASSERT_NO_FATAL_FAILURE(openNewMemberPane(*members));
  ASSERT_NO_FATAL_FAILURE(wholeAtEachSize("whole-texts-members", false));
  ASSERT_NO_FATAL_FAILURE(backToTheActions());

  click(buttonOrLabel(QString::fromStdString(localized("manage_statuses_action"))));
  auto* statuses = centerIs<SettingsListViewController>();
  ROAD_STEP(statuses);
  ASSERT_NO_FATAL_FAILURE(openNewStatusPane(*statuses));
  ASSERT_NO_FATAL_FAILURE(wholeAtEachSize("whole-texts-statuses"));
  ASSERT_NO_FATAL_FAILURE(backToTheActions());

  click(buttonOrLabel(QString::fromStdString(localized("manage_filters_action"))));
  auto* filters = centerIs<ManageFiltersViewController>();
  ROAD_STEP(filters);
  ROAD_STEP(eventually([&] { return filters->mainCollectionView->numberOfItems(int(ManageFiltersSection::createNewFilter)) > 0; }));
  ASSERT_NO_FATAL_FAILURE(wholeAtEachSize("whole-texts-filters"));
  ASSERT_NO_FATAL_FAILURE(backToTheActions());

  click(buttonOrLabel("Manage translations"));
  ASSERT_NO_FATAL_FAILURE(wholeAtEachSize("whole-texts-filters-sheet", true, [&] {
    ManageKeysViewController* keys = nullptr;
    ROAD_STEP(eventually([&] {
      const auto lists = visibleWidgets<ManageKeysViewController>(nullptr);
      keys = lists.empty() ? nullptr : lists.front();
      return keys && keys->filterButton && keys->filterButton->isVisible();
    }));
    QTest::qWait(200);  // past the sheet's going
    click(keys->filterButton);
    ROAD_STEP(eventually([&] {
      const auto shown = e2e::windowsOf(window);
      return shown.size() > 1 &&
             widgetShowing(QString::fromStdString(localized("title_quality_control_filters")), shown.back()) != nullptr;
    })) << "the filters sheet did not open";
    QTest::qWait(300);  // past its arrival
  }));
}

// The project's actions after Home and back, at the window's first size, at its smallest and at
// 1024 x 605: each group's cards fill their rows in reading order, no empty cell before the next
// group; every card the keys move to (Home, Down to the end, End, Up to the start) is framed and
// shown whole, its frame inside the list, not cut at the top or the bottom.
TEST_F(MainRoad, TheProjectActionsGridHasNoHolesAndShowsItsFramedCardWholeAfterHome) {
  HomeViewController* home = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpWithAnOrganization(home));
  ASSERT_NO_FATAL_FAILURE(createProject(home, "Mark I", "grid-project"));
  const int cardGroups[] = {int(ProjectActionGroup::frequentActions), int(ProjectActionGroup::settingActions),
                            int(ProjectActionGroup::taskActions)};
  for (const QSize size : {QSize(1024, 605), QSize(1280, 800), QSize(800, 600)}) {
    const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
    SCOPED_TRACE(name);
    window->resize(size);
    home = nullptr;
    ROAD_STEP(eventually([&] { return (home = dynamic_cast<HomeViewController*>(center())) != nullptr; }, 2) ||
              toolbarBackUntil([&] { return (home = dynamic_cast<HomeViewController*>(center())) != nullptr; }));
    QWidget* card = nullptr;
    ROAD_STEP(eventually([&] { return (card = e2e::widgetShowing("Mark I", home->view())) != nullptr; }));
    click(card);
    auto* actions = centerIs<ProjectActionViewController>();
    ROAD_STEP(actions);
    platform::ui::CollectionView* list = actions->mainCollectionView;
    ROAD_STEP(eventually([&] { return list->numberOfItems(int(ProjectActionGroup::taskActions)) > 0; }));
    QTest::qWait(300);  // past the push
    // No hole: every row of a group ends where its group's full rows end.
    for (const int group : cardGroups) {
      const int n = list->numberOfItems(group);
      const int rightEdge = list->rectForItem({group, 0}).right();
      int widest = rightEdge;
      for (int i = 0; i < n; ++i) widest = std::max(widest, list->rectForItem({group, i}).right());
      for (int i = 0; i < n; ++i) {
        const QRect r = list->rectForItem({group, i});
        const bool endsItsRow = i == n - 1 || list->rectForItem({group, i + 1}).top() != r.top();
        if (endsItsRow) {
          EXPECT_EQ(r.right(), widest) << "group " << group << ", card " << i << ": an empty cell after it";
        }
      }
    }
    // By keys: Tab into the grid, then Home, Down to the last card, End, Up to the first, Home.
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    QStringList passed;
    ROAD_STEP(test::tabUntil(*window, [&] { return list->hasFocus(); }, 60, passed)) << passed.join(", ").toStdString();
    const auto framedWhole = [&](const char* key) {
      const auto current = list->currentIndexPath();
      ASSERT_TRUE(current) << key;
      auto* cell = list->currentCell();
      ASSERT_TRUE(cell && cell->isVisible()) << key << ": the current card is shown";
      QWidget* frame = list->viewport()->findChild<QWidget*>("currentFrame");
      ASSERT_TRUE(frame && frame->isVisible()) << key << ": the current card is framed";
      EXPECT_EQ(frame->geometry(), cell->geometry()) << key;
      EXPECT_TRUE(list->viewport()->rect().contains(cell->geometry()))
          << key << " to " << current->section << "," << current->item << ": the card at " << cell->geometry().y()
          << ".." << cell->geometry().bottom() << " in a list " << list->viewport()->height() << " high";
    };
    const auto walk = [&](Qt::Key key, const char* what) {
      for (int i = 0; i < 40; ++i) {
        const auto before = list->currentIndexPath();
        QTest::keyClick(list, key);
        ASSERT_NO_FATAL_FAILURE(framedWhole(what));
        if (list->currentIndexPath() == before) return;
      }
    };
    QTest::keyClick(list, Qt::Key_Home);
    ASSERT_NO_FATAL_FAILURE(framedWhole("Home"));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0) << "Home shows the grid from its top";
    shot("actions-grid-" + name + "-home-key");
    ASSERT_NO_FATAL_FAILURE(walk(Qt::Key_Down, "Down"));
    QTest::keyClick(list, Qt::Key_End);
    ASSERT_NO_FATAL_FAILURE(framedWhole("End"));
    shot("actions-grid-" + name + "-end-key");
    ASSERT_NO_FATAL_FAILURE(walk(Qt::Key_Up, "Up"));
    QTest::keyClick(list, Qt::Key_Home);
    ASSERT_NO_FATAL_FAILURE(framedWhole("Home"));
  }
}

}  // namespace main_road
}  // namespace tavrine
