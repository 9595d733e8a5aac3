// The project screens in a window: the new-project form, typing a name, the
// save button following the form's validity, saving and closing, an existing
// project shown for editing, and the actions menu opening the screens of its cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <map>
#include <optional>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QTest>

#include <QListWidget>
#include <utility>

#include "CountryDatabase/picker/CountryPicker.h"
#include "Tavrine/pickers/CountryRows.h"
#include "Tavrine/pickers/CountrySelectionViewController.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "Tavrine/pickers/PickerTable.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SearchBar.h"
#include "Tavrine/modules/project/adapters/CreateProjectAdapter.h"
#include "Tavrine/modules/project/screens/CreateProjectViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionCell.h"
#include "Tavrine/modules/project/screens/ProjectFormCells.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "platform/rx/DisposeBag.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace create_project_screen_tests {
namespace screens {

namespace rx = platform::rx;
namespace ui = platform::ui;
using Section = CreateProjectSection;

// Locale ids come in two shapes in these tests, a bare language such as "ja" and one with a region
// such as "de_DE"; the base language is passed separately and is not worked out from the id.
KnownLanguage lang(const std::string& localeId, SupportedBaseLanguage base) {
  return LanguageProviderImpl::makeKnownLanguage(localeId, base);
}

// The signed-in user and the organization are fixed, and only `project` can be changed by a test.
// A test that starts from an existing project puts it both here and into the fixture's `stored`,
// because the screens read the selected project from one and the observed project from the other.
struct ScreenSettings : UserSettingsProvider {
  // A relay that already holds a value, so a screen that subscribes before a test has accepted a
  // project gets an empty one at once instead of waiting.
  rx::BehaviorRelay<ProjectViewModel> project{ProjectViewModel::makeEmpty()};
  rx::Observable<UserViewModel> signedInUser() const override {
    UserViewModel u;
    u.id = "u1";
    return rx::Observable<UserViewModel>::just(u);
  }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    auto o = OrganizationViewModel::initEmpty();
    o.id = "o1";
    // Set here and not left to what initEmpty gives, since the tests count the form's countries
    // exactly, for example two after JP and FR.
    o.automaticallyAddCountries = false;
    return rx::Observable<OrganizationViewModel>::just(o);
  }
  rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    // This stream and the next neither emit nor complete, so whatever waits for the full maps of
    // organizations or projects would wait for the whole test. The screens shown here have to fill
    // without them.
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

// Grants every read and write and reports the membership as ready at once. That leaves the content
// of the form as what decides whether Save is enabled, so a Save that stays disabled in a test
// does not come from a missing permission.
struct Writer : PermissionResolver {
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// Returns the same id on every call, so two documents created within one test would share it. The
// tests that save here create one project each.
struct FixedIds : EntityIdGenerator {
  std::string newDocumentId() override { return "NEWPROJECT0000000001"; }
};

// Gives no image for any path, so the form is built without reading image files.
struct NoImages : UrlToUIImageConverter {
  std::optional<platform::images::RgbaImage> convert(const std::filesystem::path&, ImportableImageUti) const override {
    return std::nullopt;
  }
};

// The shared ground of the tests. makeForm() builds a form and its adapter, open() also sets the
// workflow, collects what is saved and shows the window, and the tests then compare what the
// widgets show with what `adapter` holds. The form's work runs on `generic`, so its effects arrive
// later than the key or click that caused them; that is why the tests wait with waitUntil before
// they check a result.
class CreateProjectScreenTest : public ::testing::Test {
 protected:
  // Runs once, before the first fixture object exists, so the main scheduler and the colours are
  // in place before makeForm() asks for MainScheduler::instance() or a widget is drawn.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
  }

  // Besides returning the screen it replaces the fixture's `adapter`, which is null until the
  // first call. Tests that read `adapter` therefore see the adapter of the form made last, also
  // when the form is made inside a factory, as in the actions menu test.
  std::shared_ptr<CreateProjectViewController> makeForm(bool withPickers = false) {
    CreateProjectAdapter::Services s;
    s.urlToUIImageConverter = std::make_shared<NoImages>();
    // The id asked for is ignored and the `stored` stream is returned for any project, so a test
    // decides what the form observes by pushing into `stored`. The lambda captures the fixture,
    // which has to outlive the adapter's use of it.
    s.observeProject = [this](const std::string&) { return stored.asObservable(); };
    s.textUtils = std::make_shared<TextUtilsImpl>();
    s.urlPathEncoder = std::make_shared<UrlPathEncoderImpl>(s.textUtils);
    s.legacyCountryProvider = &LegacyCountryProviderImpl::shared();
    // The one serial queue is passed for both of the first two arguments. Tasks on it run one
    // after another, which a later test uses: a single blocked task holds back whatever the form
    // schedules there afterwards.
    adapter = std::make_shared<CreateProjectAdapter>(generic, generic, std::make_shared<Writer>(), settings,
                                                     std::make_shared<FixedIds>(), s);
    // With null picker factories the adapter's requests still go out but open nothing. The tests
    // then play the picker's part themselves by pushing the chosen languages into
    // `newlyAddedLanguages`.
    if (!withPickers)
      return std::make_shared<CreateProjectViewController>(generic, adapter, nullptr, nullptr, nullptr, nullptr);
    // The pickers the program opens, on their own adapters.
    auto languages = [generic = generic, settings = settings](LanguageSelectionPurpose purpose) {
      // The provider is a shared instance that this pointer must not destroy, so the shared_ptr
      // gets a deleter that does nothing. With the default deleter, the last adapter to go would
      // delete an object it does not own.
      auto a = std::make_shared<LanguageSelectionAdapter>(
          std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](const LanguageProvider*) {}),
          std::make_shared<TextHighlighterImpl>(), generic, settings, rx::MainScheduler::instance());
      auto picker = std::make_shared<LanguageSelectionViewController>(a, generic);
      picker->languageSelectionPurpose = purpose;
      return picker;
    };
    // Like the language factory it copies the scheduler pointer into the lambda instead of
    // capturing the fixture, so the screen can keep the factory without reaching back into the
    // test.
    auto countries = [generic = generic](const CountrySelectionConfig& config) {
      auto a = std::make_shared<CountrySelectionAdapter>(
          std::shared_ptr<const LegacyCountryProvider>(&LegacyCountryProviderImpl::shared(), [](const LegacyCountryProvider*) {}),
          std::make_shared<TextHighlighterImpl>(), generic, rx::MainScheduler::instance());
      // The configuration is on the adapter before the controller is made around it, so the picker
      // starts with the request's settings.
      a->countrySelectionConfig = config;
      return std::make_shared<CountrySelectionViewController>(a, generic);
    };
    return std::make_shared<CreateProjectViewController>(generic, adapter, nullptr, languages, countries, nullptr);
  }
  // The actions menu of a project with a base language, as the factory makes it (not shown yet).
  std::shared_ptr<ProjectActionViewController> actionsMenuOfAProject(ProjectActionViewController::Factories made = {}) {
    // The project goes into the settings and into `stored` before the menu is made; both replay
    // their latest value to later subscribers, so nothing is missed. The fixture's `adapter` is
    // not touched here: it stays null until a factory in `made` calls makeForm().
    auto p = ProjectViewModel::makeEmpty();
    p.id = "p1";
    p.name = "Borealis";
    p.organizationId = "o1";
    p.baseLanguage = lang("en", SupportedBaseLanguage::English);
    settings->project.accept(p);
    stored.onNext(p);
    auto actions = std::make_shared<ProjectActionAdapter>(generic, std::make_shared<Writer>(), settings, generic, generic,
                                                          ProjectActionAdapter::Services{});
    return std::make_shared<ProjectActionViewController>(generic, actions, std::move(made));
  }
  // Puts the screen at the root of a new navigation controller, so a test can tell a pushed screen
  // by a stack of two. The window starts at 760 by 900; tests that depend on the width or on a
  // fold resize it after this call.
  void show(std::shared_ptr<BaseViewController> root) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(760, 900);
    window->makeKeyAndVisible();
  }
  // Opens the form in the create workflow, also for the tests that edit: they call
  // setProjectToEdit() afterwards, and that turns the form to the existing project. The workflow
  // is set before applyWorkflowToAdapters() so that the adapters are handed the new value, and the
  // observer is in place before the window is shown.
  std::shared_ptr<CreateProjectViewController> open(bool withPickers = false) {
    auto screen = makeForm(withPickers);
    screen->workflow = ViewWorkflow::createEntity;
    screen->applyWorkflowToAdapters();
    screen->entityModificationObserver = [this](const EntityPayload& p) {
      // The payload may arrive on another thread while the test polls payloadCount(), so writes
      // and reads of `payloads` both go under `m`.
      std::lock_guard lock(m);
      payloads.push_back(p);
    };
    show(screen);
    return screen;
  }
  // Takes the lock itself, and `m` is not recursive, so it must not be called while the test holds
  // `m`. The tests wait on this count first and lock only afterwards to read the payload.
  size_t payloadCount() {
    std::lock_guard lock(m);
    return payloads.size();
  }

  // One serial queue per test. It is declared first and members are destroyed in reverse order, so
  // the fixture lets go of its window, navigation controller and adapter before it lets go of the
  // queue they work on.
  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<ScreenSettings> settings = std::make_shared<ScreenSettings>();
  // Starts as "no stored project", which is what a new form sees. As a behavior subject it replays
  // its latest value, so a test may push a project before the form that observes it has been made.
  rx::BehaviorSubject<std::optional<ProjectViewModel>> stored{std::nullopt};
  std::shared_ptr<CreateProjectAdapter> adapter;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
  // Guards `payloads` and nothing else.
  std::mutex m;
  std::vector<EntityPayload> payloads;
};

TEST_F(CreateProjectScreenTest, NewProjectIsTypedCompletedAndSaved) {
  auto screen = open();
  ui::CollectionView* list = screen->mainCollectionView;
  // The list fills after the window is shown, so the test waits for the full layout before it
  // touches a cell: 19 sections, with three items in section 1, namely the name at 0, the
  // description at 1 and the base language at 2.
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 19 && list->numberOfItems(1) == 3; }));
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(save);
  // Nothing has been filled in yet. As the permission double allows everything, it is the empty
  // form that keeps Save disabled.
  EXPECT_FALSE(save->isEnabled());
  // No save or delete rows on the desktop: the bottom bar has the buttons.
  EXPECT_EQ(list->numberOfItems(static_cast<int>(Section::saveProject)), 0);
  EXPECT_EQ(list->numberOfItems(static_cast<int>(Section::deleteProject)), 0);

  auto* nameCell = list->cellForItem({1, 0});
  ASSERT_TRUE(nameCell);
  auto* field = nameCell->findChild<QLineEdit*>();
  ASSERT_TRUE(field);
  field->setFocus();
  // The letters go in as key events, so the text takes the same way to the adapter as a user's
  // typing; the wait that follows proves that it got there and not only into the field.
  QTest::keyClicks(field, "Atlas");
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formProjectName() == "Atlas"; }));

  // Two messages as two pickers would send them. The purpose tells the adapter where the languages
  // belong: the first sets the base language, the second adds two project languages. Save is
  // waited for only once both and the name are in.
  adapter->newlyAddedLanguages.onNext({{lang("en", SupportedBaseLanguage::English)}, LanguageSelectionPurpose::baseLanguage, std::nullopt});
  adapter->newlyAddedLanguages.onNext(
      {{lang("de_DE", SupportedBaseLanguage::German), lang("fr_FR", SupportedBaseLanguage::French)},
       LanguageSelectionPurpose::projectLanguages, std::nullopt});
  ASSERT_TRUE(test::waitUntil([&] { return save->isEnabled(); }));
  const int languages = static_cast<int>(Section::languages);
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(languages) == 3; }));  // two and the add card
  test::saveScreenshot(*window, "project-create.png");

  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return payloadCount() == 1; }));
  // Held until the end of the test, because `project` points into `payloads`.
  std::lock_guard lock(m);
  // The conversion is asserted before use, since a payload that carries some other kind of entity
  // would give no project here.
  const auto* project = payloads[0].data.front().as<ProjectViewModel>();
  ASSERT_TRUE(project);
  EXPECT_EQ(project->name, "Atlas");
  EXPECT_EQ(project->additionalLanguages.size(), 2u);
  // A form opened without a project saves as createOrUpdate; the form that the actions menu opens
  // on an existing project reports update instead.
  EXPECT_EQ(payloads[0].transactionMode, TransactionMode::createOrUpdate);
}

TEST_F(CreateProjectScreenTest, TheNameIsBoundedAndTabWalksNameDescriptionAndBaseLanguage) {
  auto screen = open();
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 19 && list->numberOfItems(1) == 3; }));
  // Without an active window the application has no focus widget, and the Tab checks below would
  // have nothing to send keys to.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto* name = list->cellForItem({1, 0})->findChild<QLineEdit*>();
  auto* description = list->cellForItem({1, 1})->findChild<QLineEdit*>();
  auto* base = list->cellForItem({1, 2})->findChild<QLineEdit*>();
  ASSERT_TRUE(name && description && base);
  // A pasted wall of text keeps the names' limit, whole letters only.
  name->setFocus();
  // Inserts 10001 characters, an é and 10000 x, into the empty field. The field must keep the
  // first kMaxEntityNameLength of them.
  name->insert(QString(QChar(0x00e9)) + QString(10000, QChar('x')));
  EXPECT_EQ(name->text().size(), kMaxEntityNameLength);
  // The limit counts letters and not bytes. The é is one letter on screen but two bytes in UTF-8,
  // so with a limit of L the expected string has L letters and L + 1 bytes; a cut at L bytes would
  // lose the last x and fail the comparison.
  const std::string kept = "\xC3\xA9" + std::string(kMaxEntityNameLength - 1, 'x');
  EXPECT_TRUE(test::waitUntil([&] { return adapter->formProjectName() == kept; })) << adapter->formProjectName().size();

  // Each key is sent to whatever has the focus at that moment and not to a fixed field, so a wrong
  // stop in the walk is carried on and shows in the next check.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), description);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), base) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  test::saveScreenshot(*window, "project-create-tab-to-base-language.png");
}

// The cell of type T that holds `w`, if any.
template <class T>
T* cellOf(QWidget* w) {
  // The search starts at `w` itself and climbs through its parents, so the innermost matching cell
  // is returned. A null `w` skips the loop and gives null, which lets callers pass the focus
  // widget without checking it first.
  for (; w; w = w->parentWidget())
    if (auto* cell = qobject_cast<T*>(w)) return cell;
  return nullptr;
}

// By Tab, Space and Return alone at 800 x 600: the name typed, the base
// language and the languages asked for on their cells, the custom attribute
// below the fold added, and Save reached and pressed.
TEST_F(CreateProjectScreenTest, TabAloneWalksTheFormDownToItsLowerCellsAndSaves) {
  auto screen = open();
  // Lower than the window that open() makes, so that the custom attribute section is out of view
  // and has to be brought in by Tab.
  window->resize(800, 600);
  std::vector<LanguageSelectionPurpose> asked;
  // Declared after `asked`, so it is destroyed first and the subscription has ended before the
  // vector it writes to goes away.
  rx::DisposeBag watch;
  // No picker opens in this test, so the request itself is recorded; the order in `asked` shows
  // which cell sent it.
  adapter->didRequestToAddAnotherLanguage.asObservable()
      .subscribe([&](LanguageSelectionPurpose p) { asked.push_back(p); })
      .disposed(watch);
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 19 && list->numberOfItems(1) == 3; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  // The name field takes the focus by itself.
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
  QTest::keyClicks(QApplication::focusWidget(), "Atlas");
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formProjectName() == "Atlas"; }));
  const auto focus = [] { return QApplication::focusWidget(); };
  const auto tab = [&] { QTest::keyClick(focus(), Qt::Key_Tab); };
  // Tab until `reached`, at most 40 times; the controls passed on the way by class.
  QStringList passed;
  // The goal is tested before each Tab, so a focus that is already there costs no key press. It
  // gives up after 40 presses, or at once when a Tab leaves nothing focused, and `passed` then
  // names the way taken for the failure message.
  const auto tabUntil = [&](const std::function<bool()>& reached) {
    for (int i = 0; i < 40 && !reached(); ++i) {
      tab();
      passed << (focus() ? focus()->metaObject()->className() : "nothing");
      if (!focus()) return false;
    }
    return reached();
  };
  // Two presses lead from the name over the description to the base language.
  tab();
  tab();
  ASSERT_TRUE(cellOf<DropdownCCell>(focus())) << passed.join(", ").toStdString();
  QTest::keyClick(focus(), Qt::Key_Space);
  // The request is waited for and not checked directly after the key, and the exact size also
  // catches a key that asks twice and is seen in time.
  ASSERT_TRUE(test::waitUntil([&] { return asked.size() == 1; }));
  EXPECT_EQ(asked.back(), LanguageSelectionPurpose::baseLanguage);
  adapter->newlyAddedLanguages.onNext({{lang("en", SupportedBaseLanguage::English)}, LanguageSelectionPurpose::baseLanguage, std::nullopt});

  // The add cards for languages, countries and custom attributes share one class, so the class
  // alone does not tell which was reached; the entity type does.
  const auto onAddCell = [&](EntityType type) {
    auto* cell = cellOf<MiniAddAnotherCell>(focus());
    return cell && cell->entityType == type;
  };
  ASSERT_TRUE(tabUntil([&] { return onAddCell(EntityType::language); })) << passed.join(", ").toStdString();
  // The frame is looked up inside the focused widget itself, so this checks that the control with
  // the focus shows its ring and not just that some ring is visible.
  auto* ring = focus()->findChild<QWidget*>("tapFocusFrame");
  ASSERT_TRUE(ring && ring->isVisible()) << "the focus shows";
  test::saveScreenshot(*window, "project-create-tab-to-add-languages.png");
  // The names are joined into one string and compared with the empty one, so that a failure prints
  // which controls have no name.
  EXPECT_EQ(test::unnamedControls(window.get()).join("; ").toStdString(), "");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(focus())->role(), QAccessible::Button);
  QTest::keyClick(focus(), Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return asked.size() == 2; }));
  EXPECT_EQ(asked.back(), LanguageSelectionPurpose::projectLanguages);
  adapter->newlyAddedLanguages.onNext(
      {{lang("de_DE", SupportedBaseLanguage::German), lang("fr_FR", SupportedBaseLanguage::French)},
       LanguageSelectionPurpose::projectLanguages, std::nullopt});
  // Qt's Tab passes over a disabled button, so Save has to be enabled before the later walk can
  // reach it.
  ASSERT_TRUE(test::waitUntil([&] { return save->isEnabled(); }));

  // Below the fold: made only as Tab scrolls it in.
  passed.clear();
  ASSERT_TRUE(tabUntil([&] { return onAddCell(EntityType::customAttribute); })) << passed.join(", ").toStdString();
  QTest::keyClick(focus(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formRequiredAttributes().size() == 1; }));
  // The new attribute's name field takes the focus: typing names it.
  ASSERT_TRUE(test::waitUntil([&] {
    // The cell alone is not enough: the focus must be on its key field, because the next keys are
    // typed into whatever has the focus.
    auto* row = cellOf<RequiredAttributesCell>(focus());
    return row && focus() == row->keyField;
  })) << (focus() ? focus()->metaObject()->className() : "nothing") << " has the focus";
  QTest::keyClicks(focus(), "screen");
  // The size is checked together with the key, so typing must fill the attribute just added and
  // not make a second one.
  ASSERT_TRUE(test::waitUntil([&] {
    const auto attributes = adapter->formRequiredAttributes();
    return attributes.size() == 1 && attributes[0].key == "screen";
  }));
  test::saveScreenshot(*window, "project-create-tab-to-custom-attribute.png");

  passed.clear();
  // The walk starts from the attribute's field, so this also shows that the new row leaves a way
  // by Tab down to the bottom bar.
  ASSERT_TRUE(tabUntil([&] { return focus() == save; })) << passed.join(", ").toStdString();
  test::saveScreenshot(*window, "project-create-tab-to-save.png");
  QTest::keyClick(focus(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return payloadCount() == 1; }));
  std::lock_guard lock(m);
  const auto* project = payloads[0].data.front().as<ProjectViewModel>();
  ASSERT_TRUE(project);
  EXPECT_EQ(project->name, "Atlas");
  EXPECT_EQ(project->additionalLanguages.size(), 2u);
}

TEST_F(CreateProjectScreenTest, ExistingProjectOpensForEditing) {
  auto p = ProjectViewModel::makeEmpty();
  p.id = "p1";
  p.name = "Borealis";
  p.organizationId = "o1";
  p.baseLanguage = lang("en", SupportedBaseLanguage::English);
  p.additionalLanguages = {lang("ja", SupportedBaseLanguage::Japanese)};
  p.softwareAvailability = {LegacyCountryProviderImpl::shared().countryByAlpha2("JP")};
  p.requiredAttributes = {"screen"};
  // Both sources get the project before the form is made, so the form finds the same project
  // wherever it looks. setProjectToEdit() follows once the form is on screen.
  settings->project.accept(p);
  stored.onNext(p);
  auto screen = open();
  screen->setProjectToEdit(p);
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formProjectName() == "Borealis"; }));
  // One required attribute was stored, so one row is expected; the add card for attributes is in a
  // section of its own and does not count here.
  ASSERT_TRUE(test::waitUntil(
      [&] { return list->numberOfItems(static_cast<int>(Section::requiredAttributes)) == 1; }));
  EXPECT_TRUE(test::waitUntil([&] { return screen->macStyleBottomBar->primaryButton->isEnabled(); }));
  // The delete button is what an existing project has in the bottom bar.
  EXPECT_TRUE(test::waitUntil([&] { return screen->macStyleBottomBar->deleteButton->isVisible(); }));
  test::saveScreenshot(*window, "project-edit.png");
}

// Tab reaches each Remove button of the form's rows and a screen reader hears what it
// removes, in the words of its row; Return on one and a click on the middle of another ask first.
TEST_F(CreateProjectScreenTest, EachRemoveButtonSaysWhatItRemoves) {
  auto p = ProjectViewModel::makeEmpty();
  p.id = "p1";
  p.name = "Borealis";
  p.organizationId = "o1";
  p.baseLanguage = lang("en", SupportedBaseLanguage::English);
  p.additionalLanguages = {lang("ja", SupportedBaseLanguage::Japanese), lang("de_DE", SupportedBaseLanguage::German)};
  p.softwareAvailability = {LegacyCountryProviderImpl::shared().countryByAlpha2("JP"),
                            LegacyCountryProviderImpl::shared().countryByAlpha2("FR")};
  p.requiredAttributes = {"screen"};
  settings->project.accept(p);
  stored.onNext(p);
  auto screen = open();
  window->resize(800, 600);
  screen->setProjectToEdit(p);
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil(
      [&] { return list->numberOfItems(static_cast<int>(Section::requiredAttributes)) == 1; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
  // Made once the name field has the focus, so the log starts with the walk. It is not cleared on
  // the way, because a later check looks through all of its events for the attribute's field.
  test::AccessibleEventLog log;
  // The indexes are crossed because the rows are sorted by name while the project lists them as
  // ja, de_DE and JP, FR. So expected[0] is German, expected[1] Japanese, expected[2] France and
  // expected[3] Japan; the presses below rely on these positions.
  const std::vector<std::string> expected = {
      "Remove " + p.additionalLanguages[1].localizedNameCountryAndIdentifier,  // rows in the order of their names
      "Remove " + p.additionalLanguages[0].localizedNameCountryAndIdentifier,
      "Remove " + p.softwareAvailability[1].localizedName,
      "Remove " + p.softwareAvailability[0].localizedName,
      "Remove screen"};
  // Tab down the whole form: each remove button is heard once, as a button naming its row.
  std::vector<std::string> heard;
  // The buttons are used again after the walk, so their rows must still be there. They are, as
  // long as neither question is answered with a removal.
  std::map<std::string, QWidget*> buttons;
  // Ends at Save, the first control past the form, or after 80 presses, so that a walk going in
  // circles still ends and fails the comparison below.
  for (int i = 0; i < 80 && QApplication::focusWidget() != screen->macStyleBottomBar->primaryButton; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const auto told = log.lastFocus();
    // Other stops of the walk, such as text fields, are passed over; only a button whose name
    // starts with "Remove" counts.
    if (!told || !told->name.startsWith("Remove") || told->role != QAccessible::Button) continue;
    const std::string name = told->name.toStdString();
    // A name heard before is skipped, so `heard` holds the names in the order of their first
    // hearing and a second stop on the same button does not add to it.
    if (buttons.count(name)) continue;
    heard.push_back(name);
    buttons[name] = QApplication::focusWidget();
    // The spoken form is the number of the role, a space and the name, the same shape that heard()
    // builds further down.
    EXPECT_EQ(test::spokenFocus().toStdString(), std::to_string(int(QAccessible::Button)) + " " + name);
  }
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(test::unnamedControls(window.get()).join("; ").toStdString(), "");
  // Return on the language's, a click on the middle of the country's: each asks before removing.
  ASSERT_TRUE(buttons.count(expected[0]) && buttons.count(expected[3]));
  // Copied once, so that begin and end in the search belong to the same list.
  const auto told = log.focusEvents();
  EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const auto& focus) {
    return focus.role == QAccessible::EditableText && focus.name == "Attribute name";
  })) << "the attribute's field is named by what it holds";
  buttons[expected[0]]->setFocus(Qt::TabFocusReason);
  // The focused button is brought into view for the picture; German is the first language row.
  list->scrollToItem({static_cast<int>(Section::languages), 0});
  test::saveScreenshot(*window, "project-remove-language-named.png");
  QTest::keyClick(buttons[expected[0]], Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() != nullptr; }));
  // The question is closed without an answer, so nothing is removed. The wait after it matters:
  // the next check for a presented screen would otherwise be met by this one.
  screen->dismiss(false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
  QWidget* country = buttons[expected[3]];
  // Japan is row 1 of the countries, behind France. The events are then processed so that the
  // scroll is laid out before the click is aimed at the middle of the button.
  list->scrollToItem({static_cast<int>(Section::countries), 1});
  QCoreApplication::processEvents();
  ASSERT_TRUE(country->isVisible());
  QTest::mouseClick(country, Qt::LeftButton, {}, country->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() != nullptr; }));
  screen->dismiss(false);
  // Both questions were dismissed, so two countries and two languages must remain: asking alone
  // removes nothing.
  EXPECT_EQ(adapter->formProjectCountries().size(), 2u);
  EXPECT_EQ(adapter->formProjectLanguages().size(), 2u);
}

TEST_F(CreateProjectScreenTest, ActionsMenuOpensTheScreensOfItsCards) {
  ProjectActionViewController::Factories made;
  std::vector<std::shared_ptr<BaseViewController>> opened;
  // One factory serves both cards. It keeps the screens it makes in `opened`, in the order of
  // opening, so the test can look at a child after the menu has pushed it.
  auto screenFor = [&opened] {
    auto s = std::make_shared<BaseViewController>(rx::ImmediateScheduler::instance(), "Child");
    opened.push_back(s);
    return s;
  };
  made.screens[FrequentAction::manageTags] = screenFor;
  made.screens[ProjectSettingAction::playground] = screenFor;
  // Making the form here also sets the fixture's `adapter`, which the last checks of this test
  // read. Before the settings card is clicked there is no form and `adapter` is null.
  made.projectSettings = [this] { return makeForm(); };
  auto menu = actionsMenuOfAProject(made);
  show(menu);
  ui::CollectionView* list = menu->mainCollectionView;
  // The five sections are the three groups of cards with a line between neighbours: cards in 0, 2
  // and 4, lines in 1 and 3.
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 5 && list->numberOfItems(0) == 8; }));
  ASSERT_TRUE(test::waitUntil([&] { return menu->title() == "Borealis"; }));
  // A card tells what it is for under its title.
  auto* tags = dynamic_cast<ProjectActionCell*>(list->cellForItem({0, 1}));
  ASSERT_TRUE(tags && tags->actionBody);
  EXPECT_TRUE(tags->actionBody->isVisible());
  EXPECT_FALSE(tags->actionBody->text().isEmpty());
  EXPECT_FALSE(tags->actionIcon->pixmap().isNull());
  test::saveScreenshot(*window, "project-actions.png");

  // The second frequent card is the tags one: a managing screen is pushed.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rectForItem({0, 1}).center());
  ASSERT_TRUE(test::waitUntil([&] { return nav->viewControllers().size() == 2; }));
  EXPECT_EQ(opened.at(0)->workflow, ViewWorkflow::manageEntity);
  // Back to a stack of one, without animation. Otherwise the next wait for a stack of two would be
  // met at once by the tags screen.
  nav->popViewController(false);

  // The settings card opens the project form on the current project.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rectForItem({2, 0}).center());
  ASSERT_TRUE(test::waitUntil([&] { return nav->viewControllers().size() == 2; }));
  auto form = std::dynamic_pointer_cast<CreateProjectViewController>(nav->viewControllers().back());
  ASSERT_TRUE(form);
  // The workflow stays the create one even for an existing project; what marks the edit is the
  // adapter's transaction mode, checked below as update.
  EXPECT_EQ(form->workflow, ViewWorkflow::createEntity);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formProjectName() == "Borealis"; }));
  EXPECT_EQ(adapter->transactionMode(), TransactionMode::update);
}

// The menu's groups at the widths of two and of three columns: each group's rows are even (the fuller
// first, never a row short by two), edge to edge, and no group leaves a hole after its last card; in
// narrow columns a card grows to show its description whole.
TEST_F(CreateProjectScreenTest, TheActionGroupsRowsAreEvenAtEveryWidth) {
  auto menu = actionsMenuOfAProject();
  show(menu);
  ui::CollectionView* list = menu->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 5 && list->numberOfItems(4) > 0; }));
  // The first two widths are expected to give two columns and the last one three.
  for (const int width : {590, 760, 1000}) {
    SCOPED_TRACE(width);
    window->resize(width, 900);
    // Lets the resize reach the layout before any card is measured.
    QCoreApplication::processEvents();
    for (auto* card : list->findChildren<ProjectActionCell*>()) {
      if (!card->isVisible() || !card->actionBody || !card->actionBody->isVisible()) continue;
      QLabel* body = card->actionBody;
      // The description wraps, so the height it needs depends on its width. A label lower than
      // that height would cut its last lines.
      EXPECT_GE(body->height(), body->heightForWidth(body->width())) << body->text().toStdString() << " is cut";
      // The label's lower edge is mapped into the card, so a description that is high enough but
      // hangs out of its card fails too.
      EXPECT_LE(body->mapTo(card, QPoint(0, body->height())).y(), card->height()) << body->text().toStdString();
    }
    const auto groups = {int(ProjectActionGroup::frequentActions), int(ProjectActionGroup::settingActions),
                         int(ProjectActionGroup::taskActions)};
    // The right edge is taken over all the groups in a pass of its own, before any row is judged,
    // so that every group is held to the same edge and not to its own widest row.
    int gridRight = 0, widest = 0;
    for (int section : groups)
      for (int i = 0; i < list->numberOfItems(section); ++i) gridRight = std::max(gridRight, list->rectForItem({section, i}).right());
    for (int section : groups) {
      // Holds the number of cards in each row. A new entry starts when a card's top differs from
      // that of the card before it, so eight cards in three columns give 3, 3, 2.
      std::vector<int> rows;
      const int n = list->numberOfItems(section);
      for (int i = 0; i < n; ++i) {
        const QRect r = list->rectForItem({section, i});
        if (i == 0 || r.top() != list->rectForItem({section, i - 1}).top()) rows.push_back(0);
        ++rows.back();
        // A row's last card ends at the grid's edge: no hole after it.
        if (i + 1 == n || list->rectForItem({section, i + 1}).top() != r.top()) {
          EXPECT_EQ(r.right(), gridRight) << "section " << section << ", card " << i;
        }
      }
      for (std::size_t i = 1; i < rows.size(); ++i) {
        // Together with the next check this allows 3, 3, 2 but not 2, 3, 3, where a fuller row
        // follows, nor 3, 1, where the rows differ by two; four cards have to stand as 2, 2
        // instead.
        EXPECT_LE(rows[i], rows[i - 1]) << "section " << section << ": the fuller rows first";
        EXPECT_LE(rows.front() - rows[i], 1) << "section " << section << ": rows of even width";
      }
      // The columns are read from the widest row of any group, because a single group may use
      // fewer: four cards in a grid of three stand as 2, 2. An empty group counts as 0.
      widest = std::max(widest, rows.empty() ? 0 : rows.front());
    }
    EXPECT_EQ(widest, width < 900 ? 2 : 3);
    test::saveScreenshot(*window, width < 700   ? "project-actions-narrow-columns.png"
                                  : width < 900 ? "project-actions-two-columns.png"
                                                : "project-actions-three-columns.png");
  }
}

// The arrows walk every card of the menu in order, two columns wide, and each framed card is what a
// screen reader hears; the lines between the groups are passed over, never framed as an unnamed row.
TEST_F(CreateProjectScreenTest, TheArrowsWalkEveryCardOverTheGroupsLinesEachToldByName) {
  auto menu = actionsMenuOfAProject();
  test::AccessibleEventLog log;
  show(menu);
  ui::CollectionView* list = menu->mainCollectionView;
  const auto groups = {int(ProjectActionGroup::frequentActions), int(ProjectActionGroup::settingActions),
                       int(ProjectActionGroup::taskActions)};
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 5 && list->numberOfItems(4) > 0; }));
  // The cards of the three groups in one flat order. Going from one entry to the next crosses from
  // the last card of a group to the first of the next, so the line sections are missing here and a
  // stop on one fails the index check.
  std::vector<ui::IndexPath> cards;
  for (int section : groups)
    for (int i = 0; i < list->numberOfItems(section); ++i) cards.push_back({section, i});
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  list->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_EQ(list->currentIndexPath(), cards.front());

  // Checks the last focus event against the card at `at`: its role, a name that is not blank, and
  // that the object told is the very cell now shown there.
  auto toldCard = [&](const char* key, size_t at) {
    const auto told = log.lastFocus();
    ASSERT_TRUE(told) << key << " to card " << at;
    EXPECT_EQ(told->role, QAccessible::ListItem) << key << " to card " << at << ": " << told->name.toStdString();
    EXPECT_FALSE(told->name.trimmed().isEmpty()) << key << " to card " << at;
    EXPECT_TRUE(told->state.focused);
    EXPECT_EQ(told->object, list->cellForItem(cards[at])) << key << " to card " << at;
  };
  for (size_t at = 1; at < cards.size(); ++at) {
    QTest::keyClick(list, Qt::Key_Right);
    ASSERT_EQ(list->currentIndexPath(), cards[at]) << "Right " << at;
    toldCard("Right", at);
  }
  test::saveScreenshot(*window, "project-actions-last-card.png");
  // The index is lowered in the condition, so the walk begins at the last card but one and ends
  // with 0 without the unsigned value wrapping. With ten cards it visits 8 down to 0.
  for (size_t at = cards.size() - 1; at-- > 0;) {
    QTest::keyClick(list, Qt::Key_Left);
    ASSERT_EQ(list->currentIndexPath(), cards[at]) << "Left to " << at;
    toldCard("Left", at);
  }
  // Up and Down keep the column, into the next group as within one: the card of the row
  // below (above) that stands nearest, as the cards are laid out.
  const auto nearestInNextRow = [&](size_t from, bool down) -> std::optional<size_t> {
    const QRect at = list->rectForItem(cards[from]);
    std::optional<size_t> best;
    for (size_t i = 0; i < cards.size(); ++i) {
      const QRect r = list->rectForItem(cards[i]);
      // Cards in the same row or behind are skipped, and with them the starting card, whose top
      // equals its own.
      if (down ? r.top() <= at.top() : r.top() >= at.top()) continue;
      if (!best) {
        best = i;
        continue;
      }
      const QRect b = list->rectForItem(cards[*best]);
      // A nearer row beats any card of a farther one; only within the same row does the distance
      // between the centres decide. The comparison is strict, so of two equally near cards the
      // earlier one stays: from a centre at 300, with cards at 150 and 450, the one at 150.
      const bool nearerRow = down ? r.top() < b.top() : r.top() > b.top();
      const bool sameRow = r.top() == b.top();
      if (nearerRow || (sameRow && std::abs(r.center().x() - at.center().x()) < std::abs(b.center().x() - at.center().x())))
        best = i;
    }
    return best;
  };
  ASSERT_GT(list->rectForItem(cards[1]).left(), list->rectForItem(cards[0]).left()) << "two columns";
  int crossed = 0, crossedOnTheRight = 0;
  for (const bool down : {true, false}) {
    const char* key = down ? "Down" : "Up";
    for (size_t from = 0; from < cards.size(); ++from) {
      const auto to = nearestInNextRow(from, down);
      if (!to) continue;
      // Selecting puts the current position on the starting card and deselecting takes the
      // selection away again; the check after it makes sure that the position has stayed.
      list->selectItem(cards[from]);
      list->deselectAll();
      ASSERT_EQ(list->currentIndexPath(), cards[from]);
      // Clears what the placing may have told, so the event read after the key belongs to the key.
      log.clear();
      QTest::keyClick(list, down ? Qt::Key_Down : Qt::Key_Up);
      ASSERT_EQ(list->currentIndexPath(), cards[*to]) << key << " from card " << from;
      toldCard(key, *to);
      const int column = list->rectForItem(cards[from]).left();
      if (cards[*to].section != cards[from].section) {
        ++crossed;
        // Counts a crossing that starts right of the first column and lands on a card with the
        // same left edge. The picture is taken at the first such crossing only.
        if (column > list->rectForItem(cards[0]).left() && list->rectForItem(cards[*to]).left() == column)
          if (++crossedOnTheRight == 1) test::saveScreenshot(*window, "project-actions-down-keeps-the-column.png");
      }
    }
  }
  // Three groups have two lines between them, each crossed down and up, which makes four at least.
  EXPECT_GE(crossed, 4) << "each line between groups crossed both ways";
  EXPECT_GE(crossedOnTheRight, 1) << "a group left from the right column is entered in the right column";
}

TEST_F(CreateProjectScreenTest, WithTheModuleFlagOnTheCountryPickerHidesTheProjectsCountriesAndAddsTheChosen) {
  auto p = ProjectViewModel::makeEmpty();
  p.id = "p1";
  p.name = "Borealis";
  p.organizationId = "o1";
  p.baseLanguage = lang("en", SupportedBaseLanguage::English);
  p.softwareAvailability = {LegacyCountryProviderImpl::shared().countryByAlpha2("JP")};
  settings->project.accept(p);
  stored.onNext(p);
  // Built by hand and not through open(), because the flag and the country provider have to be on
  // the screen before the workflow is applied and the window is shown.
  auto screen = makeForm();
  rx::BehaviorSubject<bool> flag{true};
  screen->useModuleCountryPicker = flag.asObservable();
  auto provider = std::make_shared<countries::CountryProviderImpl>();
  screen->moduleCountryProvider = provider;
  screen->workflow = ViewWorkflow::createEntity;
  screen->applyWorkflowToAdapters();
  show(screen);
  screen->setProjectToEdit(p);
  // Waited for before the request is built, since the request takes a copy of the form's
  // countries; taken too early it would not contain Japan.
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formProjectCountries().size() == 1; }));

  // The last field carries the countries the project already has. They come out in the picker as
  // excluded and not as preselected, which the checks below tell apart.
  CountrySelectionConfig request{true, false, {}, "", false, adapter->formProjectCountries()};
  adapter->didRequestToAddCountry.accept(request);
  countries::CountryPicker* picker = nullptr;
  // The picker sits at the front of a navigation controller that is presented over the form.
  // Waiting for more than 200 rows makes sure that its list has been filled and not only created.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* presented = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    if (presented && !presented->viewControllers().empty())
      picker = dynamic_cast<countries::CountryPicker*>(presented->viewControllers().front().get());
    return picker && picker->pickerView && picker->pickerView->count() > 200;
  }));
  ASSERT_EQ(picker->pickerConfiguration.excludedCountries.size(), 1u);
  EXPECT_EQ(picker->pickerConfiguration.excludedCountries[0]->alpha2Code(), "JP");
  EXPECT_TRUE(picker->pickerConfiguration.preselectedCountries.empty());
  QTest::qWait(50);
  // Its sheet is a dialog named as the built-in picker's.
  QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(picker->view()->window());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->role(), QAccessible::Dialog);
  EXPECT_EQ(sheet->text(QAccessible::Name).toStdString(), platform::strings::localized("countries_or_regions"));
  test::saveScreenshot(*picker->view()->window(), "project-module-country-picker.png");

  // Calls the delegate as the picker would when the user is done. Japan is kept and France is
  // added, which makes two.
  picker->delegate->didFinishCountrySelection({provider->countryWithAlpha2Code("FR")});
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formProjectCountries().size() == 2; }));

  // Off, the built-in picker serves the request (none is built here, so nothing opens).
  screen->dismiss(false);
  // The picker is chosen by the latest value of the flag, so the same request now goes to the
  // built-in factory, which is null in a form made without pickers.
  flag.onNext(false);
  QTest::qWait(50);
  adapter->didRequestToAddCountry.accept(request);
  // There is no event to wait for when nothing is expected to open, so the test gives the request
  // a fixed time before it looks.
  QTest::qWait(100);
  EXPECT_FALSE(screen->presentedViewController());
}

// "role name" of a control as a screen reader hears it.
QString heard(QWidget* w) {
  // A null widget, or one without an accessible interface, reads as an empty string, so this may
  // be called on the focus widget while nothing has the focus, as the failure messages do.
  QAccessibleInterface* i = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
  return i ? QStringLiteral("%1 %2").arg(int(i->role())).arg(i->text(QAccessible::Name)) : QString();
}

// Tab round the window at 800 x 600 (the form scrolled to its end on the way) comes back
// into the form on its first control, scrolled into view, told once; Backtab round comes
// into it from below on its last control.
TEST_F(CreateProjectScreenTest, TabIntoTheFormFromOutsideLandsOnItsFirstControlAndBacktabOnItsLast) {
  auto screen = open();
  window->resize(800, 600);
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 19 && list->numberOfItems(1) == 3; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
  QWidget* name = QApplication::focusWidget();
  // The form starts on the name field, which is not its first control: section 0 above it has a
  // button. So landing on the first control is different from returning to where the form began.
  ASSERT_EQ(cellOf<EntityNameCCell>(name), list->cellForItem({1, 0}));
  const auto focus = [] { return QApplication::focusWidget(); };
  const auto inList = [&] { return focus() && list->isAncestorOf(focus()); };
  // The whole widget has to lie inside the viewport, measured in the viewport's own coordinates; a
  // control that is only partly scrolled in does not count.
  const auto shown = [&](QWidget* w) {
    return list->viewport()->rect().contains(QRect(w->mapTo(list->viewport(), QPoint(0, 0)), w->size()));
  };
  test::AccessibleEventLog log;
  // Out of the form below its last control, then round the window and into it again.
  const auto roundTo = [&](Qt::Key key) {
    for (int i = 0; i < 80 && inList(); ++i) QTest::keyClick(focus(), key);
    EXPECT_FALSE(inList()) << "the form is left";
    for (int i = 0; i < 20 && !inList(); ++i) {
      log.clear();
      QTest::keyClick(focus(), key);
    }
    return inList() ? focus() : nullptr;
  };
  QWidget* first = roundTo(Qt::Key_Tab);
  ASSERT_TRUE(first);
  // The first row's (i), above the name field.
  ASSERT_TRUE(list->cellForItem({0, 0}));
  EXPECT_TRUE(list->cellForItem({0, 0})->isAncestorOf(first)) << "came in on " << heard(first).toStdString();
  EXPECT_TRUE(shown(first));
  // One event exactly: a second one would mean that the focus went over another control before it
  // settled, and a screen reader would speak both.
  ASSERT_EQ(log.focusEvents().size(), 1u) << log.lastFocusSpoken().toStdString();
  EXPECT_EQ(log.lastFocus()->object, first);
  EXPECT_EQ(log.lastFocus()->role, QAccessible::Button);
  EXPECT_EQ(test::spokenFocus(), heard(first));
  test::saveScreenshot(*window, "project-create-tab-round-to-first.png");

  // Starts on the first control, so Backtab soon leaves the form at the top, goes round the window
  // the other way and comes in from below.
  QWidget* last = roundTo(Qt::Key_Backtab);
  ASSERT_TRUE(last);
  auto* add = cellOf<MiniAddAnotherCell>(last);
  ASSERT_TRUE(add) << "came in on " << heard(last).toStdString();
  EXPECT_EQ(add->entityType, EntityType::customAttribute);
  EXPECT_TRUE(shown(last));
  ASSERT_EQ(log.focusEvents().size(), 1u) << log.lastFocusSpoken().toStdString();
  EXPECT_EQ(log.lastFocus()->object, last);
  EXPECT_EQ(log.lastFocus()->role, QAccessible::Button);
  test::saveScreenshot(*window, "project-create-backtab-round-to-last.png");
}

// Each picker the form opens, closed by Save, by a choice or by Escape, gives the focus back to
// the control of the row that opened it, rebuilt as it is now ("Add languages" becomes
// "Add another"), told once, by the name it has with the choice; Tab goes on from there into
// the rows below it.
TEST_F(CreateProjectScreenTest, APickerClosedGivesTheFocusBackToItsOpenersRowAsRebuilt) {
  auto screen = open(true);
  // As wide as the form beside the program's side menu: two language cards a line, so
  // that the rebuilt add card stands on a line of its own below where it was.
  window->resize(560, 600);
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 19 && list->numberOfItems(1) == 3; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
  const auto focus = [] { return QApplication::focusWidget(); };
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(focus(), key, modifiers); };
  const auto tabUntil = [&](const std::function<bool()>& reached) {
    for (int i = 0; i < 40 && !reached(); ++i) press(Qt::Key_Tab);
    return reached();
  };
  const auto addCard = [&](EntityType type) {
    auto* cell = cellOf<MiniAddAnotherCell>(focus());
    return cell && cell->entityType == type;
  };
  const int languages = static_cast<int>(Section::languages);
  // The picker over the form, its list filled and its window active.
  LanguageSelectionViewController* picker = nullptr;
  // Finds the picker anew each time, as a pointer from an earlier opening would be stale. It
  // reports failure by its result because gtest's ASSERT macros need a function without a return
  // value; the callers assert on it.
  const auto pickerOpen = [&] {
    picker = nullptr;
    if (!test::waitUntil([&] {
          auto* nav = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
          picker = nav ? dynamic_cast<LanguageSelectionViewController*>(nav->topViewController()) : nullptr;
          return picker && picker->views.table && picker->views.table->numberOfVisibleRows() > 0;
        }))
      return false;
    QWidget* sheet = picker->view()->window();
    sheet->activateWindow();
    if (!QTest::qWaitForWindowActive(sheet)) return false;
    QLineEdit* search = picker->views.searchBar->field();
    // The search field is given the focus when the sheet did not do so itself, so that choose()
    // starts from a known place.
    if (focus() != search) search->setFocus(Qt::OtherFocusReason);
    return true;
  };
  // Empty for now and filled in below, once the gate it uses exists; choose() refers to it by
  // reference and calls it only when told to hold.
  std::function<void()> holdTheForm;
  // Types the name into the search, waits until the first row is that very language, then goes to
  // the row by Tab and presses Space. With `hold` the form is blocked directly before Space, for a
  // picker in which Space is already the key that closes it.
  const auto choose = [&](const char* text, bool hold = false) {
    QLineEdit* search = picker->views.searchBar->field();
    // After an earlier choice the focus is still on a row, and one Backtab leads back to the
    // search field. The text left there is then selected whole, so that the new name replaces it.
    if (focus() != search) press(Qt::Key_Backtab);
    ASSERT_EQ(focus(), search);
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(search, text);
    ASSERT_TRUE(test::waitUntil([&] {
      auto* row = dynamic_cast<LanguageTCell*>(picker->views.table->cellForRowAt({0, 0}));
      return row && row->languageSelectionInfo && row->languageSelectionInfo->language.localizedName == text;
    }));
    press(Qt::Key_Tab);
    ASSERT_TRUE(dynamic_cast<LanguageTCell*>(focus()));
    if (hold) holdTheForm();
    press(Qt::Key_Space);
  };
  test::AccessibleEventLog log;
  // The form's work held back while the sheet goes, as when the choice takes a while to make
  // its way through the form: under a window manager, the window under a sheet that closes is
  // active again at once, and its control is told as it reads then.
  std::optional<std::promise<void>> gate;
  holdTheForm = [&] {
    // A fresh promise for each hold, since a promise can be fulfilled only once.
    gate.emplace();
    // The task waits on the serial queue, so form work scheduled there later stays behind it. The
    // future is shared to make the lambda copyable. If the test returns early, destroying the
    // promise also ends the wait, so the queue is not left blocked.
    generic->schedule([held = gate->get_future().share()] { held.wait(); });
  };
  // The log hears the picker's window as well; only the events of the form's window count for the
  // checks below.
  const auto toldInTheForm = [&] {
    std::vector<test::AccessibleEventLog::Told> told;
    for (const auto& t : log.focusEvents())
      if (t.window == window.get()) told.push_back(t);
    return told;
  };
  // The picker left with a choice the form has not applied yet: its sheet stays up, and
  // nothing in the form is told; then the form goes on.
  const auto sheetWaitsForTheForm = [&](QPointer<QWidget> sheet, const char* step) {
    // holdTheForm() must have run before the key that closed the picker, because the gate is
    // opened at the end here. The controller counts as dismissed first while its window is still
    // up; the window is held by a QPointer, which turns null if the widget is deleted.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->presentedViewController(); })) << step;
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(sheet && sheet->isVisible()) << step << ": the sheet closed before the form had the choice";
    EXPECT_EQ(toldInTheForm().size(), 0u) << step << ": told " << log.lastFocusSpoken().toStdString();
    gate->set_value();
    gate.reset();
  };
  // After the picker has gone: the focus on the row's control in the form, told once, as it reads now.
  const auto backOn = [&](const std::function<bool()>& opener, const char* step) {
    // The log has to be cleared before the key that closes the picker. The fixed wait after this
    // one leaves time for a second telling, so that the count of one is not taken too early.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->presentedViewController() && focus() && focus()->window() == window.get(); }))
        << step;
    QTest::qWait(150);
    EXPECT_TRUE(opener()) << step << ": the focus is on " << heard(focus()).toStdString();
    const auto told = toldInTheForm();
    QStringList spoken;
    for (const auto& t : told) spoken << QStringLiteral("%1 %2").arg(int(t.role)).arg(t.name);
    ASSERT_EQ(told.size(), 1u) << step << ": told " << spoken.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(told[0].object, focus()) << step;
    // What was told is compared with how the control reads now. A control told before the row was
    // rebuilt would have been heard under its old name and fail here.
    EXPECT_EQ(QStringLiteral("%1 %2").arg(int(told[0].role)).arg(told[0].name), heard(focus())) << step;
    EXPECT_TRUE(told[0].state.focused) << step;
  };

  // The project's languages: German and French chosen, Save.
  ASSERT_TRUE(tabUntil([&] { return addCard(EntityType::language); }));
  QWidget* opener = focus();
  // How the card reads while the project has no languages, kept as text because the card itself is
  // rebuilt after Save.
  const QString before = heard(opener);
  press(Qt::Key_Return);
  ASSERT_TRUE(pickerOpen());
  choose("German");
  choose("French");
  QPushButton* save = picker->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(tabUntil([&] { return focus() == save; }));
  // Taken while the picker is still open, for the check that its window stays up after Save.
  QPointer<QWidget> sheet = picker->view()->window();
  // The sheet's window is a dialog named by its picker's title, for a screen reader as on screen.
  ASSERT_FALSE(picker->title().empty());
  EXPECT_EQ(sheet->windowTitle(), QString::fromStdString(picker->title()));
  EXPECT_EQ(heard(sheet), QStringLiteral("%1 %2").arg(int(QAccessible::Dialog)).arg(QString::fromStdString(picker->title())));
  // The order matters: the log is emptied of the picker's own events, the form is blocked, and
  // only then does Return save, so that the choice queues behind the block.
  log.clear();
  holdTheForm();
  press(Qt::Key_Return);
  sheetWaitsForTheForm(sheet, "Save");
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(languages) == 3; }));
  // German and French are items 0 and 1, so the add card must now be item 2, and the focus has to
  // be in the cell that the list shows there at this moment.
  backOn([&] { return addCard(EntityType::language) && cellOf<MiniAddAnotherCell>(focus()) == list->cellForItem({languages, 2}); },
         "Save");
  EXPECT_NE(heard(focus()), before) << "the card reads as it is now";
  test::saveScreenshot(*window, "project-create-languages-saved-focus-back.png");

  // Escape on the picker opened from the rebuilt card: back on it.
  QWidget* another = focus();
  press(Qt::Key_Return);
  ASSERT_TRUE(pickerOpen());
  log.clear();
  press(Qt::Key_Escape);
  backOn([&] { return focus() == another; }, "Escape");

  // Tab goes on from there, into the countries below, not out of the form.
  press(Qt::Key_Tab);
  // Finds the section by comparing the focused cell with the visible ones; -1 means that the focus
  // is in none of them, for instance outside the list.
  const auto sectionOfFocus = [&] {
    auto* cell = cellOf<ui::CollectionViewCell>(focus());
    for (auto p : list->indexPathsForVisibleItems())
      if (cell && list->cellForItem(p) == cell) return p.section;
    return -1;
  };
  EXPECT_EQ(sectionOfFocus(), static_cast<int>(Section::countriesTitle)) << heard(focus()).toStdString();
  // Also stops when the focus leaves the list, so that a walk out of the form fails the assertion
  // below instead of coming round to the card a second time.
  EXPECT_TRUE(tabUntil([&] { return addCard(EntityType::country) || !list->isAncestorOf(focus()); }));
  ASSERT_TRUE(addCard(EntityType::country)) << heard(focus()).toStdString();

  // The countries: France chosen, Save; "Add countries" is told once, as "Add another".
  const QString noCountries = heard(focus());
  press(Qt::Key_Return);
  // The country picker has its own controller and table type, so the opening steps are written out
  // here and not shared with pickerOpen().
  CountrySelectionViewController* countryPicker = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    auto* nav = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    countryPicker = nav ? dynamic_cast<CountrySelectionViewController*>(nav->topViewController()) : nullptr;
    return countryPicker && countryPicker->mainView->numberOfVisibleRows() > 0;
  }));
  sheet = countryPicker->view()->window();
  sheet->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
  QLineEdit* countrySearch = countryPicker->searchBar->field();
  countrySearch->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(countrySearch, "France");
  ASSERT_TRUE(test::waitUntil([&] {
    // Rows are looked up in the picker's country section, and the code "FR" is compared, so the
    // wait ends only when the search has brought France to the top.
    auto* row = dynamic_cast<CountryTCell*>(countryPicker->mainView->cellForRowAt({CountrySelectionAdapter::countrySection, 0}));
    return row && row->countrySelectionInfo && row->countrySelectionInfo->country.alpha2Code == "FR";
  }));
  press(Qt::Key_Tab);
  ASSERT_TRUE(dynamic_cast<CountryTCell*>(focus())) << heard(focus()).toStdString();
  press(Qt::Key_Space);
  QPushButton* saveCountries = countryPicker->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(tabUntil([&] { return focus() == saveCountries; }));
  log.clear();
  holdTheForm();
  press(Qt::Key_Return);
  sheetWaitsForTheForm(sheet, "countries");
  const int countries = static_cast<int>(Section::countries);
  // One country and the add card, which is therefore item 1.
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(countries) == 2; }));
  backOn([&] { return addCard(EntityType::country) && cellOf<MiniAddAnotherCell>(focus()) == list->cellForItem({countries, 1}); },
         "countries");
  EXPECT_NE(heard(focus()), noCountries) << "the card reads as it is now";
  test::saveScreenshot(*window, "project-create-countries-saved-focus-back.png");

  // The base language: a single choice closes the picker, the field shows it.
  for (int i = 0; i < 40 && !cellOf<DropdownCCell>(focus()); ++i) press(Qt::Key_Backtab);
  ASSERT_TRUE(cellOf<DropdownCCell>(focus()));
  press(Qt::Key_Space);
  ASSERT_TRUE(pickerOpen());
  sheet = picker->view()->window();
  log.clear();
  // A single choice closes the picker without Save, so the hold has to come in the middle of
  // choose(), between reaching the row and pressing Space.
  choose("Italian", true);
  sheetWaitsForTheForm(sheet, "base language");
  ASSERT_TRUE(test::waitUntil([&] { return !adapter->formBaseLanguage().isUnknown(); }));
  backOn([&] { return cellOf<DropdownCCell>(focus()) && cellOf<DropdownCCell>(focus()) == list->cellForItem({1, 2}); },
         "base language");
  test::saveScreenshot(*window, "project-create-base-language-focus-back.png");
}

// The focus events of the form's window, as "role name".
QStringList toldIn(const test::AccessibleEventLog& log, const QWidget* window) {
  // Gives the same "role name" text as heard(), so that the two can be compared directly.
  QStringList told;
  for (const auto& t : log.focusEvents())
    if (t.window == window)
      told << QStringLiteral("%1 %2").arg(int(t.role)).arg(t.name);
  return told;
}

// Return on "Add a custom attribute": the new row's name field takes the focus, told once;
// the card rebuilt as "Add another" is not told on the way.
TEST_F(CreateProjectScreenTest, ANewCustomAttributeIsToldOnceOnItsNameField) {
  auto screen = open();
  window->resize(800, 600);
  ui::CollectionView* list = screen->mainCollectionView;
  const int addAttribute = static_cast<int>(Section::requiredAttributeAddAnother);
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 19 && list->numberOfItems(addAttribute) == 1; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The add card is far down the form, so it is scrolled in and laid out before its cell is asked
  // for.
  list->scrollToItem({addAttribute, 0});
  QCoreApplication::processEvents();
  auto* card = dynamic_cast<MiniAddAnotherCell*>(list->cellForItem({addAttribute, 0}));
  ASSERT_TRUE(card);
  QWidget* button = nullptr;
  // Takes the first visible child that Tab can reach; the test on `button` keeps later ones from
  // replacing it.
  for (auto* w : card->findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !button) button = w;
  ASSERT_TRUE(button);
  button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(button->hasFocus());
  // Made after the button has the focus, so that this first focus is not counted among what the
  // key causes.
  test::AccessibleEventLog log;
  QTest::keyClick(button, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->formRequiredAttributes().size() == 1; }));
  ASSERT_TRUE(test::waitUntil([&] {
    auto* row = cellOf<RequiredAttributesCell>(QApplication::focusWidget());
    return row && QApplication::focusWidget() == row->keyField;
  }));
  // The focus is already right at this point; the pause leaves time for a further event, which
  // would then show in the comparison.
  QTest::qWait(150);
  const QStringList told = toldIn(log, window.get());
  // Compared as one joined string, so the field must be the only thing told; the rebuilt add card
  // would add a second part and be printed in the failure.
  EXPECT_EQ(told.join("; ").toStdString(),
            QStringLiteral("%1 Attribute name").arg(int(QAccessible::EditableText)).toStdString());
  test::saveScreenshot(*window, "project-create-custom-attribute-added-focus.png");
}

// A stored country's Remove button, pressed by Return and confirmed by keys: the alert closes
// once the row has gone, and the focus goes to the next row's Remove button, else to the add
// card, told once.
TEST_F(CreateProjectScreenTest, ARemovedCountryGivesTheFocusToTheNextCountrysRemoveButtonElseTheAddCard) {
  auto p = ProjectViewModel::makeEmpty();
  p.id = "p1";
  p.name = "Borealis";
  p.organizationId = "o1";
  p.baseLanguage = lang("en", SupportedBaseLanguage::English);
  p.additionalLanguages = {lang("ja", SupportedBaseLanguage::Japanese), lang("de_DE", SupportedBaseLanguage::German)};
  p.softwareAvailability = {LegacyCountryProviderImpl::shared().countryByAlpha2("JP"),
                            LegacyCountryProviderImpl::shared().countryByAlpha2("FR")};
  settings->project.accept(p);
  stored.onNext(p);
  auto screen = open();
  window->resize(800, 600);
  screen->setProjectToEdit(p);
  ui::CollectionView* list = screen->mainCollectionView;
  const int countries = static_cast<int>(Section::countries);
  // Two countries and the add card.
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(countries) == 3; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Scrolls over all the items of the section first so that their cells are made, then looks for a
  // visible control that Tab can reach and whose accessible name matches exactly. It returns null
  // when there is none.
  const auto control = [&](int section, const QString& name) -> QWidget* {
    for (int i = 0; i < list->numberOfItems(section); ++i) list->scrollToItem({section, i});
    QCoreApplication::processEvents();
    for (int i = 0; i < list->numberOfItems(section); ++i) {
      QWidget* cell = list->cellForItem({section, i});
      if (!cell) continue;
      for (auto* w : cell->findChildren<QWidget*>()) {
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(w);
        if (told && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && told->text(QAccessible::Name) == name)
          return w;
      }
    }
    return nullptr;
  };
  // The role number fills the first marker here and the second is left open, so
  // remove.arg("Japan") later completes the text that is expected for Japan's button.
  const QString remove = QStringLiteral("%1 Remove %2").arg(int(QAccessible::Button));
  const QString button = QStringLiteral("%1 %2").arg(int(QAccessible::Button));
  struct Case {
    const char* what;
    int section;
    QString removed;
    QString wanted;  // as a screen reader hears it
  };
  // The cases run in this order on the same form and build on each other. Removing France leaves
  // Japan, whose button gets the focus; removing Japan then leaves no country, so the focus falls
  // to the add card, which reads "title_add_countries" again.
  const std::vector<Case> cases = {
      {"the first country: the next one's", countries, "France", remove.arg("Japan")},
      {"the last country: the add card", countries, "Japan",
       button.arg(QString::fromStdString(platform::strings::localized("title_add_countries")))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Three items in the first case and two in the second, each time with the add card included.
    const int before = list->numberOfItems(c.section);
    QWidget* target = control(c.section, "Remove " + c.removed);
    ASSERT_TRUE(target) << "no Remove " << c.removed.toStdString();
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key_Return);
    ui::ViewController* alert = nullptr;
    // The alert must be loaded and visible before its window can be made active and its buttons
    // searched.
    ASSERT_TRUE(test::waitUntil([&] {
      alert = screen->presentedViewController();
      return alert && alert->isViewLoaded() && alert->view()->isVisible();
    }));
    QWidget* sheet = alert->view()->window();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // The button is found by its localized text, so the test does not depend on the order of the
    // alert's buttons.
    QPushButton* confirm = nullptr;
    for (auto* b : alert->view()->findChildren<QPushButton*>())
      if (b->text() == QString::fromStdString(platform::strings::localized("common_delete"))) confirm = b;
    ASSERT_TRUE(confirm);
    confirm->setFocus(Qt::TabFocusReason);
    // Made after the confirm button has taken the focus, so it records only what follows the
    // confirmation.
    test::AccessibleEventLog log;
    QTest::keyClick(confirm, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(c.section) == before - 1; }));
    // The row goes first and the alert closes after it, so the focus is read only when no screen
    // is presented and the form's window is active again.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->presentedViewController() && QApplication::activeWindow() == window.get(); }));
    QTest::qWait(150);
    EXPECT_EQ(heard(QApplication::focusWidget()).toStdString(), c.wanted.toStdString());
    const QStringList told = toldIn(log, window.get());
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.back().toStdString(), c.wanted.toStdString()) << told.join("; ").toStdString();
    // The check above tells that the last thing heard is right; this one tells that nothing was
    // spoken before it, such as the button of the row that was being removed.
    EXPECT_EQ(told.size(), 1) << told.join("; ").toStdString();
  }
  test::saveScreenshot(*window, "project-remove-country-focus-on-add-card.png");
  EXPECT_EQ(adapter->formProjectCountries().size(), 0u);
}

// On a new project a language goes at once: Return on the last one's Remove button gives the
// focus to the previous one's, told once.
TEST_F(CreateProjectScreenTest, ARemovedLanguageGivesTheFocusToThePreviousLanguagesRemoveButton) {
  auto screen = open();
  window->resize(800, 600);
  ui::CollectionView* list = screen->mainCollectionView;
  const int languages = static_cast<int>(Section::languages);
  // A new form has no languages, so the one item is the add card.
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfSections() == 19 && list->numberOfItems(languages) == 1; }));
  const auto german = lang("de_DE", SupportedBaseLanguage::German);
  const auto japanese = lang("ja", SupportedBaseLanguage::Japanese);
  adapter->newlyAddedLanguages.onNext({{german, japanese}, LanguageSelectionPurpose::projectLanguages, std::nullopt});
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(languages) == 3; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  list->scrollToItem({languages, 1});
  QCoreApplication::processEvents();
  // German stands in row 0 and Japanese in row 1, sorted by name, so this is the last language and
  // there is no next one to take the focus.
  const QString removeJapanese = "Remove " + QString::fromStdString(japanese.localizedNameCountryAndIdentifier);
  QWidget* target = nullptr;
  // Looks through the two language rows only and leaves out the add card in row 2.
  for (int i = 0; i < 2 && !target; ++i)
    if (QWidget* cell = list->cellForItem({languages, i}))
      for (auto* w : cell->findChildren<QWidget*>())
        if (auto* told = QAccessible::queryAccessibleInterface(w);
            told && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && told->text(QAccessible::Name) == removeJapanese)
          target = w;
  ASSERT_TRUE(target);
  target->setFocus(Qt::TabFocusReason);
  test::AccessibleEventLog log;
  QTest::keyClick(target, Qt::Key_Return);
  // Return alone removes the language, so no alert is looked for as with a stored country; German
  // and the add card remain.
  ASSERT_TRUE(test::waitUntil([&] { return list->numberOfItems(languages) == 2; }));
  QTest::qWait(150);
  const QString wanted = QStringLiteral("%1 Remove %2")
                             .arg(int(QAccessible::Button))
                             .arg(QString::fromStdString(german.localizedNameCountryAndIdentifier));
  EXPECT_EQ(heard(QApplication::focusWidget()).toStdString(), wanted.toStdString());
  // The whole log of the window must be this one text: the focus goes straight to German's button,
  // without a stop on the add card.
  EXPECT_EQ(toldIn(log, window.get()).join("; ").toStdString(), wanted.toStdString());
  test::saveScreenshot(*window, "project-remove-language-focus-on-previous.png");
}

}  // namespace screens
}  // namespace create_project_screen_tests
}  // namespace tavrine
