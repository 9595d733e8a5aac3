/*
 * Drives the export-template list, the template wizard and the export window through real Qt
 * widgets, and checks what a user sees, what the keyboard focus does and what gets saved. The
 * fixture builds the screens over fakes: show() puts the list in a window, its create cards open
 * wizard(), and the wizard ends on runScreen(). Templates flow in through one relay, while saved
 * templates and opened windows are recorded in fixture members that the tests read. Some work
 * finishes on a serial queue or a later turn of the event loop, so tests wait for a visible state
 * before they act on it. Widget pointers are looked up again after a page or card may have been
 * rebuilt.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/export/model/ExportFileOptions.h"
#include "Tavrine/filters/activity/FilterEditorActivity.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/modules/export/adapters/ExportFileDragInteraction.h"
#include "Tavrine/modules/export/adapters/ExportRunTestSupport.h"
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/export/screens/ExportFilesWindow.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/wizard/screens/FileFormatsViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::export_template_screens_tests {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
using exporttest::FakeExporter;
using exporttest::FakeSettings;
using exporttest::PrefixFilter;
using platform::strings::localized;
using Templates = std::vector<ExportTemplateViewModel>;

// The id equals the createdBy that stored() writes, so the templates in these tests belong to the
// user who looks at them.
UserViewModel member() {
  UserViewModel u;
  u.id = "u1";
  return u;
}

// Expected texts go through the same string table as the screens, so a reworded string does not
// break a comparison; only a wrong key does.
QString l10n(const char* key) { return QString::fromStdString(localized(key)); }

// Whether a card's mark is the catalogue's placeholder for names it has no drawing of.
bool isPlaceholder(const QLabel& mark) {
  // QImage equality also compares the pixel format, so both pictures are brought to one format
  // first. Without that, two pictures that look alike could compare as different and a placeholder
  // would go unnoticed.
  const auto argb = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
  const QPixmap shown = mark.pixmap();
  // A mark with no picture counts as a placeholder too, and the short circuit keeps a zero width
  // from being asked of the catalogue. The reference is drawn at the width of the shown mark,
  // because pictures of different sizes never compare equal.
  return shown.isNull() || argb(shown) == argb(assetImage("no_such_image", shown.width()));
}

// Gives a JSON template in English that differs from its siblings only by id, name and delivery.
// The project id is the one textProject() passes to exporttest::project. Tests that need another
// format, path or set of options change the returned value before they use it.
ExportTemplateViewModel stored(const std::string& id, const std::string& name, ExportFileDelivery delivery) {
  auto t = ExportTemplateViewModel::initEmpty();
  t.id = id;
  t.projectId = "p1";
  t.name = name;
  t.createdBy = "u1";
  t.fileFormat = SupportedExportFile::json;
  t.languages = {test::exportLanguage("en")};
  t.fileDeliveryOptions = {delivery, "{locale_id}.json", std::nullopt};
  return t;
}

// Holds the fakes and the live window for one test. The screens' callbacks capture this fixture
// and read its members when they are called, so a test may set granted or replace a callback after
// the fixture is built, as long as it does so before the screen asks.
struct TemplateScreens : ::testing::Test {
  // Runs once, before the first test of the suite builds a view, so the tests share one main
  // scheduler and one set of colours.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
  }

  ProjectViewModel textProject() const {
    auto p = exporttest::project("p1");
    p.organizationId = "o1";
    return p;
  }

  // Builds the last page of the wizard, which is also the content of the export window. Its one
  // key, "in.a", is answered on the subscribing call, and exports go to the shared fake exporter,
  // so a test shapes the result through exporter->textResult.
  std::shared_ptr<ExportCompleteViewController> runScreen() {
    ExportCompleteAdapter::Dependencies d;
    d.keysWithAttributes = [](const std::string&, const std::string&) {
      return rx::Observable<std::vector<TranslationKeyViewModel>>::just({test::exportKey("in.a", {})});
    };
    d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
    d.userSettingsProvider = settings;
    d.filterApplicator = std::make_shared<PrefixFilter>();
    d.masterFileExporter = exporter;
    // Dragging and the normal export share one fake exporter, and both the drag's files and the
    // parsed paths use this test's scratch folder.
    d.fileDragInteraction = std::make_shared<ExportFileDragInteraction>(exporter, scratch);
    // The folder is read from the fixture at the time of the call, and the next callback drops
    // whatever it is told. The grant is therefore exactly what the test put in granted, and
    // running an export never changes it.
    d.grantedFolder = [this](const std::string&, const std::string&) { return granted; };
    d.rememberGrantedFolder = [](const std::string&, const std::string&, const std::filesystem::path&) {};
    d.dynamicPathParser = DynamicPathParserImpl(scratch.string());
    // With the immediate scheduler the adapter's work runs inside the call that starts it, so the
    // waits in the tests are for widgets and for the step screens' queue, not for this adapter.
    d.genericScheduler = d.networkScheduler = d.computationScheduler = rx::ImmediateScheduler::instance();
    return std::make_shared<ExportCompleteViewController>(std::make_shared<ExportCompleteAdapter>(std::move(d)),
                                                          nullptr, rx::ImmediateScheduler::instance());
  }

  // Makes a fresh wizard on each call. The list calls it when a create card is opened, and the
  // options test calls it directly to skip the list.
  std::shared_ptr<CreateTemplateViewController> wizard() {
    CreateTemplateAdapter::Dependencies d;
    d.keysWithAttributes = [](const std::string&, const std::string&) {
      return rx::Observable<std::vector<TranslationKeyViewModel>>::just({test::exportKey("in.a", {})});
    };
    d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
    // A fixed id lets a test recognise the new template both in saves and on the run page.
    d.newDocumentId = [] { return std::string("new-template-id"); };
    d.genericScheduler = d.networkScheduler = d.computationScheduler = rx::ImmediateScheduler::instance();
    auto adapter = std::make_shared<CreateTemplateAdapter>(std::move(d), textProject(), member());
    auto wizard = std::make_shared<CreateTemplateViewController>(adapter, [this] { return runScreen(); },
                                                                 rx::ImmediateScheduler::instance());
    // Handed over as the wizard is made, so a test that wants filters in the scope step assigns
    // savedFilters before it opens a create card. In the other tests it is an empty function.
    wizard->savedFilters = savedFilters;
    wizard->fileFormatsVCFactory = [this] {
      // The step screens get the serial queue instead of the immediate scheduler the wizard has.
      // Their lists and selections can settle after the call that caused them, which is why the
      // tests poll for rows and marks.
      return std::make_shared<FileFormatsViewController>(steps, std::make_shared<FileFormatsAdapter>(steps));
    };
    wizard->projectLangsVCFactory = [this] {
      // The scope must hold the project before the adapter that reads its languages is built. The
      // factory does it each time, so going back and forward to the languages step finds it set as
      // well.
      scope->project.accept(textProject());
      return std::make_shared<ProjectLangsViewController>(
          steps, std::make_shared<ProjectLangsAdapter>(steps, steps, scope, permissions, nullptr));
    };
    return wizard;
  }

  // The step screen's list and the row of a cell that shows `text`.
  static std::optional<ui::IndexPath> rowShowing(ui::CollectionView& view, const QString& text) {
    // Searches section by section and gives the first cell with a label of exactly this text, or
    // nothing. An empty list also gives nothing, so callers can poll it until the rows have
    // loaded. The view stays scrolled to the row that was found.
    for (int section = 0; section < view.numberOfSections(); ++section)
      for (int item = 0; item < view.numberOfItems(section); ++item) {
        // A row outside the visible part may have no cell yet, so it is brought into view before
        // its cell is asked for.
        view.scrollToItem({section, item});
        auto* cell = view.cellForItem({section, item});
        if (!cell) continue;
        for (auto* label : cell->findChildren<QLabel*>())
          if (label->text() == text) return ui::IndexPath{section, item};
      }
    return std::nullopt;
  }
  static void click(ui::CollectionView& view, ui::IndexPath path, Qt::KeyboardModifiers modifiers = {}) {
    view.scrollToItem(path);
    // The item's rectangle is in content coordinates, while the mouse event wants viewport ones.
    // With an item centred at y = 700 and the bar at 300, the click goes to y = 400. The offset is
    // read after scrollToItem, because scrolling changes it.
    const QPoint offset(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.rectForItem(path).center() - offset);
  }

  // Opens the template list in a 900 x 600 window and returns it, usually before its cards are on
  // screen, so a test waits for the cards next. The stream's value at this moment is what the list
  // starts with; a test that wants other templates changes the stream first.
  std::shared_ptr<ExportTemplatesViewController> show(ViewWorkflow workflow) {
    ExportTemplatesAdapter::Dependencies d;
    d.entityStream = [this](const DbQueryParams&) { return stream.asObservable(); };
    // New templates are recorded and answered at once. Updates are answered below without being
    // recorded, so the size of saves counts new templates only.
    d.save = [this](const ExportTemplateViewModel& t) {
      saves.push_back(t);
      return rx::Single<ExportTemplateViewModel>::just(t);
    };
    d.update = [](const ExportTemplateViewModel& t) { return rx::Single<ExportTemplateViewModel>::just(t); };
    d.genericScheduler = d.networkScheduler = rx::ImmediateScheduler::instance();
    auto adapter = std::make_shared<ExportTemplatesAdapter>(std::move(d), textProject(), member());
    auto list = std::make_shared<ExportTemplatesViewController>(adapter, [this] { return wizard(); },
                                                                rx::ImmediateScheduler::instance());
    list->workflow = workflow;
    // Stands in for the export window and only notes the template's id. A test that needs the real
    // window assigns its own callback after show() returns.
    list->openExportWindow = [this](const ExportTemplateViewModel& t) { windowsOpened.push_back(t.id); };
    nav = std::make_shared<ui::NavigationController>(list);
    window = std::make_unique<ui::Window>(nav);
    window->resize(900, 600);
    window->makeKeyAndVisible();
    return list;
  }

  // Declared ahead of the screens on purpose worth keeping: members are destroyed in reverse
  // order, so the window and the navigation controller go first, and the queue, relay and fakes
  // they use are still alive at that time.
  rx::SchedulerPtr steps = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.steps"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  std::filesystem::path scratch = test::makeTempDir("export-templates");
  std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
  std::shared_ptr<FakeExporter> exporter = std::make_shared<FakeExporter>();
  // A behaviour relay hands its current value to a new subscriber and later ones as they are
  // accepted, so accept() plays the part of a server answer. The default pair covers both kinds of
  // card: t1 can be exported here, t2 belongs to Git.
  rx::BehaviorRelay<Templates> stream{Templates{stored("t1", "Web", ExportFileDelivery::zipArchive),
                                                stored("t2", "Repository", ExportFileDelivery::gitRepository)}};
  Templates saves;
  // The folder the user gave the templates' exports once.
  std::optional<std::filesystem::path> granted;
  std::function<rx::Observable<std::vector<FilterViewModel>>()> savedFilters;
  std::vector<std::string> windowsOpened;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

TEST_F(TemplateScreens, CardsShowTheirDeliveryActionsAndRunOnlyFolderAndZipTemplates) {
  auto list = show(ViewWorkflow::manageEntity);
  // Qt reports a widget as visible only when its ancestors are shown too. Without this wait the
  // button checks below could fail simply because the window had not appeared yet.
  ASSERT_TRUE(test::waitUntil([&] { return list->cards.size() == 2 && list->cards[0]->isVisible(); }));
  auto& zip = *list->cards[0];
  auto& git = *list->cards[1];
  EXPECT_TRUE(zip.exportButton->isVisible());
  EXPECT_FALSE(zip.infoButton->isVisible());
  EXPECT_FALSE(git.exportButton->isVisible());
  EXPECT_TRUE(git.infoButton->isVisible());
  EXPECT_TRUE(list->createNewCard && list->separator && list->exportOnceCard);
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-templates-list.png");
  {
    // The create cards stand under the first template card, as wide as it, as in the other lists.
    const QRect card = zip.geometry();
    for (QWidget* create : {list->createNewCard.data(), list->exportOnceCard.data()}) {
      EXPECT_EQ(create->geometry().left(), card.left());
      EXPECT_EQ(create->geometry().width(), card.width());
      EXPECT_GT(create->geometry().top(), card.bottom());
      EXPECT_EQ(create->parentWidget(), zip.parentWidget());
    }
  }
  for (auto* card : {&zip, &git})
    EXPECT_FALSE(isPlaceholder(*card->primarySectionIcon)) << card->templateNameLabel->text().toStdString();

  std::unique_ptr<QMenu> zipMenu(zip.contextMenu()), gitMenu(git.contextMenu());
  // The test owns the menus it asks for, hence the unique_ptr. The folder or ZIP kind of card
  // offers three actions and the Git card two.
  EXPECT_EQ(zipMenu->actions().size(), 3);
  EXPECT_EQ(gitMenu->actions().size(), 2);
  // Turning interaction off must reduce a fresh menu to the single Inspect action. The menu is
  // asked for again because the earlier gitMenu was built while interaction was still on.
  git.interactionEnabled = false;
  std::unique_ptr<QMenu> inspect(git.contextMenu());
  ASSERT_EQ(inspect->actions().size(), 1);
  EXPECT_EQ(inspect->actions()[0]->text(), l10n("common_inspect"));

  // One template is run through its button and the other by calling the list directly, since the
  // Git card shows no Export button to click. The single id recorded shows that the refusal sits
  // in exportTemplate itself and not only in the hidden button.
  zip.exportButton->click();
  list->exportTemplate(*git.viewModel);  // a Git template never runs here
  EXPECT_EQ(windowsOpened, std::vector<std::string>{"t1"});
}

// Under the dark palette a desktop theme hands the program the cards are dark and their texts readable.
TEST_F(TemplateScreens, UnderADarkPaletteTheTemplateCardsStayReadable) {
  // The palette is in place before show(), so the cards are built under it instead of being
  // repainted later.
  test::ApplicationPalette dark(test::darkDesktopPalette());
  auto list = show(ViewWorkflow::manageEntity);
  ASSERT_TRUE(test::waitUntil([&] { return list->cards.size() == 2 && list->cards[0]->isVisible(); }));
  QTest::qWait(400);  // past the push animation
  const QImage image = window->grab().toImage();
  for (auto* card : {list->cards[0].data(), list->cards[1].data()}) {
    const QString name = card->templateNameLabel->text();
    // The colour is sampled 6 pixels in from the card's corner, and the label areas below are
    // measured against it. Both are mapped to window coordinates because the picture is of the
    // whole window.
    const QColor behind = test::pixelAt(image, card->cardBackground->mapTo(window.get(), QPoint(6, 6)));
    EXPECT_LT(behind.lightnessF(), 0.5) << name.toStdString() << "'s card is " << behind.name().toStdString();
    for (QWidget* text : std::initializer_list<QWidget*>{card->templateNameLabel, card->primarySectionLabel}) {
      const QRect area(text->mapTo(window.get(), QPoint()), text->size());
      // Counts the pixels in the label's area that stand out from the sampled colour. More than
      // ten are needed, so a label that blends into the card fails even though its text is set.
      EXPECT_GT(test::pixelsStandingOut(image, area, behind, 4.5), 10) << name.toStdString();
    }
  }
  test::saveScreenshot(*window, "export-templates-list-dark.png");
}

// The list's next answer (another member's template, the server after the cache)
// rebuilds the template cards: the keyboard focus stays where the user had it.
TEST_F(TemplateScreens, AReloadKeepsTheFocusOnTheCreateCardAndOnATemplatesButton) {
  auto list = show(ViewWorkflow::manageEntity);
  ASSERT_TRUE(test::waitUntil([&] { return list->cards.size() == 2 && list->createNewCard && list->createNewCard->isVisible(); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // A QPointer turns null when its widget is deleted. Still being set after the reload proves that
  // the create card itself survived, and not that a similar one took its place.
  QPointer<QWidget> create = list->createNewCard;
  create->setFocus(Qt::TabFocusReason);
  auto more = stream.value();
  more.push_back(stored("t3", "Shop", ExportFileDelivery::zipArchive));
  stream.accept(more);
  ASSERT_TRUE(test::waitUntil([&] { return list->cards.size() == 3; }));
  QTest::qWait(0);  // the old cards' deferred deletion
  ASSERT_TRUE(create);
  EXPECT_EQ(list->createNewCard.data(), create.data());
  EXPECT_EQ(QApplication::focusWidget(), create.data());

  list->cards[0]->exportButton->setFocus(Qt::TabFocusReason);
  // Removing the third template sends the list a second reload, this time with the focus inside a
  // template card rather than on a create card.
  more.pop_back();
  stream.accept(more);
  ASSERT_TRUE(test::waitUntil([&] { return list->cards.size() == 2; }));
  QTest::qWait(0);
  ASSERT_TRUE(QApplication::focusWidget());
  // The button is read from the list after the reload. The focus has to be on the Export button of
  // the card that now stands first, even if that is a new widget.
  EXPECT_EQ(QApplication::focusWidget(), list->cards[0]->exportButton.data());

  // The create card must still react after two reloads, so Return on it has to open the wizard.
  QTest::keyClick(create, Qt::Key_Return);
  EXPECT_TRUE(dynamic_cast<CreateTemplateViewController*>(nav->topViewController()));
}

// With no template yet, Tab and Backtab around Manage exports stop only at named controls: the
// page holding the cards is no stop of its own, heard as an unnamed pane.
TEST_F(TemplateScreens, WithNoTemplateEveryTabStopIsANamedControl) {
  // The stream is emptied before show(), so the list never has template cards in this test.
  stream.accept(Templates{});
  auto list = show(ViewWorkflow::manageEntity);
  ASSERT_TRUE(test::waitUntil([&] { return list->cards.empty() && list->createNewCard && list->createNewCard->isVisible(); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  list->createNewCard->setFocus(Qt::TabFocusReason);
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Backtab");
    test::AccessibleEventLog log;
    bool cameBack = false;
    // Twelve presses are meant to go round the window at least once in either direction; cameBack
    // confirms that the create card was reached again. Each press goes to the widget that has the
    // focus at that moment, so a lost focus ends the test at the press that lost it.
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key);
      ASSERT_TRUE(QApplication::focusWidget()) << "after " << i;
      EXPECT_NE(QApplication::focusWidget(), list->view()) << "the page itself took the focus";
      cameBack = cameBack || QApplication::focusWidget() == list->createNewCard.data();
    }
    EXPECT_TRUE(cameBack) << "round to the create card";
    // The log holds what a screen reader would be told during the walk. Each stop needs a name
    // that is more than blanks, and none may be the bare pane.
    for (const auto& t : log.focusEvents()) {
      EXPECT_FALSE(t.name.trimmed().isEmpty()) << "unnamed " << int(t.role);
      EXPECT_NE(t.role, QAccessible::Client) << t.name.toStdString();
    }
  }
  test::saveScreenshot(*window, "manage-exports-empty-create-card.png");
}

TEST_F(TemplateScreens, TheWizardBuildsNamesAndSavesANewTemplateThenRunsIt) {
  auto list = show(ViewWorkflow::manageEntity);
  ASSERT_TRUE(test::waitUntil([&] { return list->createNewCard && list->createNewCard->isVisible(); }));
  QTest::mouseClick(list->createNewCard, Qt::LeftButton);  // the middle of the card
  auto* wizard = dynamic_cast<CreateTemplateViewController*>(nav->topViewController());
  ASSERT_TRUE(wizard);
  auto& v = wizard->views;
  // Clicks Next and waits for both the new step number and a visible page. The number alone would
  // not be enough, since the calls that follow look for controls on the page.
  auto next = [&](WizardStep expected) {
    v.nextButton->click();
    return test::waitUntil([&] { return wizard->shownStep == expected && v.stepPage && v.stepPage->isVisible(); });
  };
  ASSERT_TRUE(test::waitUntil([&] { return wizard->shownStep == WizardStep::chooseFileFormat; }));
  auto* formats = dynamic_cast<FileFormatsViewController*>(wizard->stepScreen.get());
  ASSERT_TRUE(formats);
  ui::CollectionView* formatList = formats->mainCollectionView;
  std::optional<ui::IndexPath> json;
  // The list is filled from the step queue, so the search is repeated until the JSON row exists.
  // The path found is kept for the later clicks.
  ASSERT_TRUE(test::waitUntil([&] {
    json = rowShowing(*formatList, QString::fromStdString(exportFormatName(SupportedExportFile::json)));
    return json.has_value();
  }));
  EXPECT_FALSE(v.backButton->isVisible()) << "the first step has nowhere to go back to";
  EXPECT_FALSE(v.nextButton->isEnabled()) << "no format chosen yet: nothing could be saved or run";
  click(*formatList, *json);
  ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  {
    // One format per template: the rows wear radio marks, and a second click moves the mark.
    auto* chosen = dynamic_cast<OptionWCheckmarkCell*>(formatList->cellForItem(*json));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->checkmark->imageName().value_or(""), std::string(kRadioOn));
    const auto csv = rowShowing(*formatList, QString::fromStdString(exportFormatName(SupportedExportFile::csv)));
    ASSERT_TRUE(csv);
    click(*formatList, *csv);
    ASSERT_TRUE(test::waitUntil([&] { return formats->fileFormatsAdapter->selectedFileFormatRelay.value() == SupportedExportFile::csv; }));
    // Gives an empty string when the row has no cell or one of another kind, so the comparison
    // fails with a message and no null pointer is followed.
    const auto markOf = [&](ui::IndexPath row) {
      auto* cell = dynamic_cast<OptionWCheckmarkCell*>(formatList->cellForItem(row));
      return cell ? cell->checkmark->imageName().value_or("") : std::string();
    };
    // The relay changing does not mean the rows are redrawn, so the marks are waited for
    // separately. Both rows are checked: a new mark that leaves the old one in place would show
    // two choices.
    EXPECT_TRUE(test::waitUntil([&] { return markOf(*csv) == kRadioOn && markOf(*json) == kRadioOff; }))
        << markOf(*csv) << " " << markOf(*json);
    click(*formatList, *json);
    ASSERT_TRUE(test::waitUntil([&] { return formats->fileFormatsAdapter->selectedFileFormatRelay.value() == SupportedExportFile::json; }));
    EXPECT_TRUE(test::waitUntil([&] { return markOf(*csv) == kRadioOff && markOf(*json) == kRadioOn; }))
        << markOf(*csv) << " " << markOf(*json);
  }
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-wizard-format.png");
  // The buttons keep their place from a step screen to the wizard's own pages.
  const auto spot = [&](QPushButton* b) { return QRect(b->mapTo(window.get(), QPoint()), b->size()); };
  // Positions are taken in window coordinates, so pages with different parents can be compared.
  // Next is first measured here; Go back is hidden on this step and gets its reference rectangle
  // on the scope step.
  const QRect nextOnFormats = spot(v.nextButton);
  ASSERT_TRUE(next(WizardStep::selectScope));
  QTest::qWait(100);
  EXPECT_EQ(spot(v.nextButton), nextOnFormats);
  const QRect backOnScope = spot(v.backButton);
  ASSERT_TRUE(next(WizardStep::selectLanguage));
  auto* languages = dynamic_cast<ProjectLangsViewController*>(wizard->stepScreen.get());
  ASSERT_TRUE(languages);
  ui::CollectionView* cards = languages->mainCollectionView;
  // A new template starts with the base language and the two others chosen.
  ASSERT_TRUE(test::waitUntil([&] { return cards->numberOfItems(1) == 3 && cards->indexPathsForSelectedItems().size() == 3; }));
  EXPECT_TRUE(v.backButton->isVisible());
  // A click with Control takes one language out of the selection and leaves the rest. From three
  // chosen, these two clicks leave only the first row, and the saved template must later hold
  // exactly one language.
  click(*cards, {1, 1}, Qt::ControlModifier);
  click(*cards, {1, 2}, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return languages->projectLangsAdapter->chosenLanguages().size() == 1; }));
  QTest::qWait(400);
  test::saveScreenshot(*window, "export-wizard-languages.png");
  // Back and forward again: the language chosen stays chosen.
  v.backButton->click();
  ASSERT_TRUE(test::waitUntil([&] { return wizard->shownStep == WizardStep::selectScope && v.stepPage->isVisible(); }));
  ASSERT_TRUE(next(WizardStep::selectLanguage));
  // The screen is asked for again, since the step was left and reopened; the earlier languages and
  // cards pointers belong to the visit before.
  languages = dynamic_cast<ProjectLangsViewController*>(wizard->stepScreen.get());
  ASSERT_TRUE(languages);
  ASSERT_TRUE(test::waitUntil([&] {
    return languages->mainCollectionView->indexPathsForSelectedItems().size() == 1 && v.nextButton->isEnabled();
  }));
  EXPECT_EQ(spot(v.backButton), backOnScope) << "the languages step";
  ASSERT_TRUE(next(WizardStep::fileDeliveryOptions));
  EXPECT_TRUE(v.nextButton->isEnabled());
  EXPECT_EQ(spot(v.nextButton), nextOnFormats);
  EXPECT_EQ(spot(v.backButton), backOnScope);
  auto* path = v.stepPage->findChild<QLineEdit*>("dynamicPath");
  ASSERT_TRUE(path);
  // Typed blanks may be added to a path already in the field, so they prove nothing by themselves.
  // The field is then replaced with two blanks, which must disable Next, and with a path that has
  // blanks around it, which must enable it.
  QTest::keyClicks(path, "   ");
  path->selectAll();
  QTest::keyClicks(path, "  ");
  EXPECT_FALSE(v.nextButton->isEnabled());  // blanks only
  path->selectAll();
  QTest::keyClicks(path, " out/{locale_id}.json ");
  EXPECT_TRUE(v.nextButton->isEnabled());
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-wizard-delivery.png");
  {
    // Each delivery's page fits without scrolling sideways, at the window's size and at 800 x 600.
    auto* scroll = v.stepPage->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "ZIP archive";
    for (auto* r : v.stepPage->findChildren<QRadioButton*>())
      if (r->text() == l10n("title_file_system")) QTest::mouseClick(r, Qt::LeftButton);  // the middle of the choice
    // Another delivery brings another page, so the scroll area and path field found above are not
    // to be used after this point. Waiting for the adapter and for a visible page makes the next
    // lookups find the new controls.
    ASSERT_TRUE(test::waitUntil([&] {
      return wizard->exportFileDeliveryAdapter->selectedDelivery() == ExportFileDelivery::fileSystem && v.stepPage->isVisible();
    }));
    EXPECT_EQ(wizard->shownStep, WizardStep::fileDeliveryOptions);
    // At 540 the page is narrower than the choices' row: they stand one under another.
    for (QSize size : {QSize(900, 600), QSize(800, 600), QSize(640, 600), QSize(540, 600)}) {
      window->resize(size);
      QTest::qWait(100);
      scroll = v.stepPage->findChild<QScrollArea*>();
      ASSERT_TRUE(scroll);
      EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "File system at " << size.width();
      // The hidden scroll bar alone could also mean that content is cut off. Comparing the
      // content's minimum width with the viewport rules that out: a minimum of 560 in a viewport
      // of 540 would fail here.
      EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width()) << "nothing cut at " << size.width();
      for (auto* r : v.stepPage->findChildren<QRadioButton*>()) {
        EXPECT_TRUE(r->isVisible()) << r->text().toStdString();
        // Three things are needed for a choice to be readable: it is shown, it lies inside its
        // parent, and it is no narrower than its text and mark ask for.
        EXPECT_TRUE(r->parentWidget()->rect().contains(r->geometry())) << r->text().toStdString() << " cut at " << size.width();
        EXPECT_GE(r->width(), r->sizeHint().width()) << r->text().toStdString() << " at " << size.width();
      }
      if (size.width() == 800) test::saveScreenshot(*window, "export-wizard-delivery-folder-800.png");
    }
    test::saveScreenshot(*window, "export-wizard-delivery-folder-540.png");
    {
      // Stood in a column, Right moves along it to the next choice, as Down does.
      QRadioButton* folder = nullptr;
      for (auto* r : v.stepPage->findChildren<QRadioButton*>())
        if (r->text() == l10n("title_file_system")) folder = r;
      ASSERT_TRUE(folder);
      folder->setFocus(Qt::TabFocusReason);
      QTest::keyClick(folder, Qt::Key_Right);
      // The arrow moves the focus and the choice together, so a changed delivery is the proof that
      // it worked. The folder choice is then clicked again to bring back the state the next step
      // starts from.
      ASSERT_TRUE(test::waitUntil([&] {
        return wizard->exportFileDeliveryAdapter->selectedDelivery() != ExportFileDelivery::fileSystem && v.stepPage->isVisible();
      })) << "Right moved to no other choice";
      for (auto* r : v.stepPage->findChildren<QRadioButton*>())
        if (r->text() == l10n("title_file_system")) QTest::mouseClick(r, Qt::LeftButton);
      ASSERT_TRUE(test::waitUntil([&] {
        return wizard->exportFileDeliveryAdapter->selectedDelivery() == ExportFileDelivery::fileSystem && v.stepPage->isVisible();
      }));
    }
    for (auto* r : v.stepPage->findChildren<QRadioButton*>())
      if (r->text() == l10n("title_zip_archive")) QTest::mouseClick(r, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] {
      return wizard->exportFileDeliveryAdapter->selectedDelivery() == ExportFileDelivery::zipArchive && v.stepPage->isVisible();
    }));
    window->resize(900, 600);
    // The ZIP page was built anew, so its path field is looked up again and the path typed afresh.
    // This text, without blanks around it, is the one expected in the saved template.
    path = v.stepPage->findChild<QLineEdit*>("dynamicPath");
    path->selectAll();
    QTest::keyClicks(path, "out/{locale_id}.json");
    ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  }
  ASSERT_TRUE(next(WizardStep::exportOptions));
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-wizard-options.png");
  ASSERT_TRUE(next(WizardStep::nameTemplate));
  // A template needs a name, so Next stays off until something is typed. Leaving this step is what
  // saves the template, and the run page follows.
  EXPECT_FALSE(v.nextButton->isEnabled());
  QTest::keyClicks(v.stepPage->findChild<QLineEdit*>("templateName"), "Web");
  ASSERT_TRUE(next(WizardStep::wizardComplete));

  // The count is asserted first, because the lines below read saves[0]. It also shows that the
  // steps before the name saved nothing and that the template was saved once.
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].id, "new-template-id");
  EXPECT_EQ(saves[0].name, "Web");
  EXPECT_EQ(saves[0].fileFormat, SupportedExportFile::json);
  EXPECT_EQ(saves[0].languages.size(), 1u);
  EXPECT_EQ(saves[0].fileDeliveryOptions.dynamicPath, "out/{locale_id}.json");
  ASSERT_TRUE(wizard->exportCompleteScreen);
  // The run page must work on the template just saved, so both have the same id, and its keys must
  // be known without any further wait.
  EXPECT_EQ(wizard->exportCompleteScreen->exportCompleteAdapter->formExportTemplate().id, "new-template-id");
  EXPECT_TRUE(wizard->exportCompleteScreen->exportCompleteAdapter->inScopeKeysKnown());
  const auto steps = wizard->createTemplateAdapter->items();
  // Every step but the last has to be marked completed; the last is the run itself. The end() - 1
  // needs a list that is not empty. The local steps hides the fixture's scheduler of the same name
  // in the rest of this test.
  EXPECT_TRUE(std::all_of(steps.begin(), steps.end() - 1, [](const WizardStepAndState& s) { return s.completed; }));
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-wizard-run.png");

  // Done at the run ends the wizard.
  v.nextButton->click();
  EXPECT_TRUE(test::waitUntil([&] { return nav->topViewController() == list.get(); }));
}

// By keyboard alone at 800 x 600: each step's page takes the focus on its first
// control, arrows move over the formats without choosing one, Space chooses, Tab
// walks the page and then its bar, and Return on Next (or in the name field) goes on.
TEST_F(TemplateScreens, TheWizardGoesByKeyboardEachStepFocusedOnItsFirstControl) {
  auto list = show(ViewWorkflow::manageEntity);
  window->resize(800, 600);
  ASSERT_TRUE(test::waitUntil([&] { return list->createNewCard && list->createNewCard->isVisible(); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  list->createNewCard->setFocus(Qt::TabFocusReason);
  QTest::keyClick(list->createNewCard, Qt::Key_Return);
  auto* wizard = dynamic_cast<CreateTemplateViewController*>(nav->topViewController());
  ASSERT_TRUE(wizard);
  auto& v = wizard->views;
  const auto focus = [] { return QApplication::focusWidget(); };
  const auto focusOnPage = [&] { return v.stepPage && focus() && v.stepPage->isAncestorOf(focus()); };
  // From the page's first control to Next by Tab: the page's controls, then Go back, then Next.
  const auto tabsToNext = [&] {
    // Counts the presses and leaves the focus on Next, so callers can press Return right after it.
    // It gives -1 when the focus leaves the wizard or when 20 presses were not enough, and the
    // callers' lower bounds turn that into a failure.
    int tabs = 0;
    for (; tabs < 20 && focus() != v.nextButton; ++tabs) {
      QWidget* before = focus();
      QTest::keyClick(focus(), Qt::Key_Tab);
      // Only the page, Go back and Next are allowed stops. Anything else, or no focus at all, is
      // reported with the class names of both ends so the failure shows where Tab went.
      if (!focus() || (!v.stepPage->isAncestorOf(focus()) && focus() != v.backButton && focus() != v.nextButton)) {
        ADD_FAILURE() << "Tab left the wizard from " << (before ? before->metaObject()->className() : "nothing") << " to "
                      << (focus() ? focus()->metaObject()->className() : "nothing");
        return -1;
      }
    }
    return focus() == v.nextButton ? tabs : -1;
  };
  const auto stepReached = [&](WizardStep step) {
    // The step number may change before the page has taken the focus, and the keys that follow are
    // sent to the focused widget, so both are waited for.
    return test::waitUntil([&] { return wizard->shownStep == step && focusOnPage(); });
  };

  ASSERT_TRUE(stepReached(WizardStep::chooseFileFormat));
  auto* formats = dynamic_cast<FileFormatsViewController*>(wizard->stepScreen.get());
  ASSERT_TRUE(formats);
  EXPECT_EQ(focus(), formats->mainCollectionView.data()) << "the step's first control is its list";
  // Moving through the rows must leave the selection empty; the short wait gives a mistaken
  // selection time to arrive before it is checked.
  for (int i = 0; i < 4; ++i) QTest::keyClick(focus(), Qt::Key_Down);
  QTest::qWait(50);
  EXPECT_FALSE(formats->fileFormatsAdapter->selectedFileFormatRelay.value()) << "arrows choose nothing";
  // The frame is found by its object name in the viewport. Its height tells a format's row from a
  // thin spacer row, which the arrows have to skip.
  auto* frame = formats->mainCollectionView->viewport()->findChild<QWidget*>("currentFrame");
  ASSERT_TRUE(frame && frame->isVisible()) << "the current row shows";
  EXPECT_GT(frame->height(), 10) << "on a format's row, not on a spacer";
  QTest::keyClick(focus(), Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  EXPECT_TRUE(formats->fileFormatsAdapter->selectedFileFormatRelay.value());
  test::saveScreenshot(*window, "export-wizard-keyboard-format.png");
  // The list is one stop and Go back is hidden on the first step, so one Tab can already reach
  // Next. The upper bound catches a page where each row has become a stop of its own.
  const int formatTabs = tabsToNext();
  EXPECT_GE(formatTabs, 1);
  EXPECT_LE(formatTabs, 2);
  QTest::keyClick(focus(), Qt::Key_Return);

  ASSERT_TRUE(stepReached(WizardStep::selectScope));
  EXPECT_TRUE(qobject_cast<QRadioButton*>(focus())) << "the scope's first choice, not "
                                                   << (focus() ? focus()->metaObject()->className() : "nothing");
  const int scopeTabs = tabsToNext();
  EXPECT_GE(scopeTabs, 2);
  EXPECT_LE(scopeTabs, 4);
  test::saveScreenshot(*window, "export-wizard-keyboard-scope.png");
  QTest::keyClick(focus(), Qt::Key_Return);

  ASSERT_TRUE(stepReached(WizardStep::selectLanguage));
  {
    // The arrows walk the languages and stop at their ends, as a screen reader hears it: the
    // hint below them is never framed, and each arrow's last focus event is the language it is on.
    auto* step = dynamic_cast<ProjectLangsViewController*>(wizard->stepScreen.get());
    ASSERT_TRUE(step);
    ui::CollectionView* languages = step->mainCollectionView;
    const int section = static_cast<int>(ProjectLangsSection::projectLanguages);
    // What the list shows chosen is what the step holds, as a user hears it before the next key.
    const auto settled = [&] {
      // Compares the rows shown as selected with the languages the step holds, both as positions
      // in availableLangs. With the first and third language chosen, both lists are {0, 2}. A
      // chosen language missing from availableLangs would get the position one past the end, which
      // matches no row.
      std::vector<int> shown, held;
      for (auto p : languages->indexPathsForSelectedItems()) shown.push_back(p.item);
      const auto& all = step->projectLangsAdapter->availableLangs;
      for (const auto& l : step->projectLangsAdapter->chosenLanguages())
        held.push_back(int(std::find_if(all.begin(), all.end(), [&](const auto& a) { return a.id == l.id; }) - all.begin()));
      std::sort(held.begin(), held.end());
      // Only held is sorted, so equality depends on the selected paths coming in ascending order.
      return shown == held;
    };
    // A new template starts with every language chosen.
    ASSERT_TRUE(test::waitUntil([&] {
      return languages->numberOfItems(section) == 3 && languages->cellForItem({section, 2}) &&
             languages->indexPathsForSelectedItems().size() == 3 && settled();
    }));
    ASSERT_GT(languages->numberOfItems(static_cast<int>(ProjectLangsSection::languageScopeFooterView)), 0) << "a hint below";
    test::AccessibleEventLog log;
    // The focus may already be on the list, and setting it again would then raise no event.
    // Clearing it first gives the new log a focus event to start from.
    languages->clearFocus();
    languages->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    int moves = 0;
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Right,
                              Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}) {
      // The position and the number of events are noted before the key, so the check after it can
      // tell a real move from a press against the end of the list. There are three languages, so
      // three presses in a row in one direction must meet an end.
      const auto from = languages->currentIndexPath();
      const std::size_t told = log.focusEvents().size();
      QTest::keyClick(languages, key);
      ASSERT_TRUE(test::waitUntil(settled));
      const auto now = languages->currentIndexPath();
      const std::string after = "after " + QKeySequence(key).toString().toStdString() + " from " +
                                (from ? std::to_string(from->section) + "/" + std::to_string(from->item) : "none");
      ASSERT_TRUE(now) << after;
      ASSERT_EQ(now->section, section) << after << ": on a language, not on the hint below them";
      QAccessibleInterface* framed = QAccessible::queryAccessibleInterface(languages->cellForItem(*now));
      ASSERT_TRUE(framed) << after;
      EXPECT_EQ(framed->role(), QAccessible::ListItem) << after;
      // The last thing spoken is compared as role and name together, so neither a right name with
      // a wrong role nor a late event for another row can pass.
      EXPECT_EQ(log.lastFocusSpoken(), QStringLiteral("%1 %2").arg(int(framed->role())).arg(framed->text(QAccessible::Name)))
          << after;
      EXPECT_TRUE(log.lastFocus() && log.lastFocus()->state.focused) << after;
      // An event is required only when the current row changed. A press at the end of the list may
      // stay silent, though the last focus told must still be the framed row.
      if (now != from) {
        ++moves;
        EXPECT_GT(log.focusEvents().size(), told) << after << ": the move is told";
      }
    }
    // Guards against a list that ignores the keys, where the checks in the loop would still hold.
    // If Down walks one row at a time from the first language, Down, Down, Up, Up already make
    // four moves.
    EXPECT_GE(moves, 4);
    auto* frame = languages->viewport()->findChild<QWidget*>("currentFrame");
    ASSERT_TRUE(frame && frame->isVisible()) << "the current language shows where the keyboard is";
    EXPECT_EQ(frame->geometry(), languages->cellForItem(*languages->currentIndexPath())->geometry());
    // The arrows only moved: every language is still ticked, as a new template starts; Space
    // unticks the framed one, heard unchecked.
    const auto all = static_cast<std::size_t>(languages->numberOfItems(section));
    EXPECT_EQ(step->projectLangsAdapter->chosenLanguages().size(), all);
    QTest::keyClick(languages, Qt::Key_Space);
    // From three languages chosen, one Space must leave two. The accessible state is read as well,
    // so the tick that is spoken agrees with what the step holds.
    EXPECT_TRUE(test::waitUntil([&] { return step->projectLangsAdapter->chosenLanguages().size() == all - 1; }));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(languages->cellForItem(*languages->currentIndexPath()))->state().checked);
    test::saveScreenshot(*window, "export-wizard-keyboard-languages.png");
  }
  const int languageTabs = tabsToNext();
  EXPECT_GE(languageTabs, 1);
  EXPECT_LE(languageTabs, 4);
  QTest::keyClick(focus(), Qt::Key_Return);

  ASSERT_TRUE(stepReached(WizardStep::fileDeliveryOptions));
  test::saveScreenshot(*window, "export-wizard-keyboard-delivery.png");
  // Joining the names into one string and comparing it with an empty one makes a failure print
  // which controls have no name.
  EXPECT_EQ(test::unnamedControls(window.get()).join("; ").toStdString(), "");
  {
    // Return on a delivery chooses it and stays on the page, with the focus on its path.
    const auto deliveryRadio = [&](const char* key) -> QRadioButton* {
      // Looks on the page shown now each time, because a radio button found earlier may belong to
      // a page that has been replaced.
      for (auto* r : v.stepPage->findChildren<QRadioButton*>())
        if (r->text() == l10n(key)) return r;
      return nullptr;
    };
    const auto returnOn = [&](const char* key, ExportFileDelivery chosen) {
      // The old page is kept only to compare addresses and is never used as a widget. A new
      // delivery must replace the page, and the same one must keep it: going from ZIP to folder
      // expects a different address, Return on folder again expects the same one.
      const QWidget* before = v.stepPage;
      // Worked out before the key is sent, since afterwards the adapter would report the new
      // delivery and change would always be false.
      const bool change = wizard->exportFileDeliveryAdapter->selectedDelivery() != chosen;
      auto* radio = deliveryRadio(key);
      // A fatal assertion only leaves this lambda, which is why it returns nothing; the test
      // itself goes on after the call.
      ASSERT_TRUE(radio);
      radio->setFocus(Qt::TabFocusReason);
      QTest::keyClick(radio, Qt::Key_Return);
      ASSERT_TRUE(test::waitUntil([&] {
        return (v.stepPage != before) == change && focus() && focus()->objectName() == "dynamicPath" &&
               v.stepPage->isAncestorOf(focus());
      })) << key << ": " << (focus() ? focus()->metaObject()->className() : "nothing");
      QTest::qWait(100);
      EXPECT_EQ(wizard->shownStep, WizardStep::fileDeliveryOptions) << key;
      EXPECT_EQ(wizard->exportFileDeliveryAdapter->selectedDelivery(), chosen) << key;
    };
    returnOn("title_zip_archive", ExportFileDelivery::zipArchive);
    returnOn("title_file_system", ExportFileDelivery::fileSystem);
    auto* scroll = v.stepPage->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the page fits 800 wide";
    test::saveScreenshot(*window, "export-wizard-keyboard-delivery-folder.png");
    // Return on the choice already made only moves on to the path.
    returnOn("title_file_system", ExportFileDelivery::fileSystem);
  }
  auto* path = v.stepPage->findChild<QLineEdit*>("dynamicPath");
  ASSERT_TRUE(path);
  // The focus should already be on the path after returnOn, in which case the loop does nothing.
  // Its limit keeps a page where Tab never gets there from hanging the test.
  for (int i = 0; i < 10 && focus() != path; ++i) QTest::keyClick(focus(), Qt::Key_Tab);
  ASSERT_EQ(focus(), path);
  path->selectAll();
  QTest::keyClicks(path, "out/{locale_id}.json");
  ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  EXPECT_GE(tabsToNext(), 1);
  // tabsToNext has just put the focus on Next, so this Return presses it and moves to the options
  // step.
  QTest::keyClick(focus(), Qt::Key_Return);

  ASSERT_TRUE(stepReached(WizardStep::exportOptions));
  EXPECT_GE(tabsToNext(), 1);
  QTest::keyClick(focus(), Qt::Key_Return);

  ASSERT_TRUE(stepReached(WizardStep::nameTemplate));
  auto* name = v.stepPage->findChild<QLineEdit*>("templateName");
  ASSERT_EQ(focus(), name) << "the name step's only field, not " << (focus() ? focus()->metaObject()->className() : "nothing");
  QTest::keyClicks(name, "Web");
  test::saveScreenshot(*window, "export-wizard-keyboard-name.png");
  // Return in the field saves, as the bar's default button does.
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->shownStep == WizardStep::wizardComplete; }));
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].name, "Web");
  EXPECT_EQ(saves[0].fileDeliveryOptions.dynamicPath, "out/{locale_id}.json");
}

// On the options page Tab walks each text field heard by its title, and an info button
// beside a title by what it informs about, its sentence kept as its description; Return on
// the info button shows the sentence, a click on the middle of a field puts the focus in it.
TEST_F(TemplateScreens, TheOptionsFieldsAreHeardByTheirTitlesAndTheInfoButtonShortly) {
  // One row per file format: what its option fields are called, and whether an info button is
  // expected. CSV has three fields where the strings format has one, which also checks their
  // order.
  struct Case {
    SupportedExportFile format;
    std::vector<const char*> fields;  // title keys, in Tab order
    const char* info;                 // the title key an info button stands beside, if any
  };
  const Case cases[] = {
      {SupportedExportFile::appleStrings, {"title_default_table_name"}, "title_default_table_name"},
      {SupportedExportFile::csv, {"title_default_table_name", "title_delimiter", "title_optional_escape_character"},
       "title_default_table_name"}};
  for (const Case& c : cases) {
    const std::string format = exportFormatName(c.format);
    auto w = wizard();
    auto t = stored("t3", "Options", ExportFileDelivery::zipArchive);
    t.fileFormat = c.format;
    // The options must fit the format, because the page builds its fields from them. They are set
    // before the template is loaded into the wizard.
    t.exportOptions = defaultExportOptions(c.format);
    // Loading a finished template lets the test open the options step directly, without walking
    // through the ones before it.
    w->createTemplateAdapter->loadTemplate(t);
    nav = std::make_shared<ui::NavigationController>(w);
    window = std::make_unique<ui::Window>(nav);
    window->resize(800, 600);
    window->makeKeyAndVisible();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << format;
    // The log has to exist before the step is shown; otherwise the focus landing on the page's
    // first control would be missing from the list of fields.
    test::AccessibleEventLog log;
    auto& v = w->views;
    const auto focus = [] { return QApplication::focusWidget(); };
    w->showStepScreen(WizardStep::exportOptions);
    ASSERT_TRUE(test::waitUntil([&] {
      return w->shownStep == WizardStep::exportOptions && v.stepPage && focus() && v.stepPage->isAncestorOf(focus());
    })) << format;
    // Walks until Next has the focus, with a limit of 30 presses. What is heard is taken from the
    // log afterwards, so the walk does not need to know the fields.
    for (int tabs = 0; tabs < 30 && focus() != v.nextButton; ++tabs) QTest::keyClick(focus(), Qt::Key_Tab);
    std::vector<std::string> fields;
    std::optional<test::AccessibleEventLog::Told> info;
    for (const auto& told : log.focusEvents()) {
      // A field can be told more than once, so the first time is marked on the widget itself with
      // a dynamic property. The names are thus collected once each, in the order Tab reached them.
      if (told.role == QAccessible::EditableText && !told.object->property("heard").toBool()) {
        fields.push_back(told.name.toStdString());
        told.object->setProperty("heard", true);
      }
      if (told.role == QAccessible::Button && told.object->objectName() == "infoButton") info = told;
    }
    std::vector<std::string> expected;
    for (const char* key : c.fields) expected.push_back(localized(key));
    EXPECT_EQ(fields, expected) << format;
    EXPECT_EQ(test::unnamedControls(window.get()).join("; ").toStdString(), "") << format;
    test::saveScreenshot(*window, ("export-options-names-" + std::to_string(int(c.format)) + ".png").c_str());
    if (c.info) {
      ASSERT_TRUE(info) << format << ": Tab passed no info button";
      EXPECT_EQ(info->name.toStdString(), "More information about " + localized(c.info)) << format;
      auto* button = qobject_cast<QWidget*>(info->object);
      ASSERT_TRUE(button);
      // The button's name stays short, and the full sentence is its accessible description. A
      // screen reader can offer both without the name getting long.
      EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description).toStdString(),
                localized("default_table_name_description"));
      button->setFocus(Qt::TabFocusReason);
      QTest::keyClick(button, Qt::Key_Return);
      // Return must bring up a presented controller. It is dismissed and waited out before the
      // click further down, so that the click reaches the field and not something lying over it.
      ASSERT_TRUE(test::waitUntil([&] { return w->presentedViewController() != nullptr; })) << format;
      w->dismiss(false);
      ASSERT_TRUE(test::waitUntil([&] { return w->presentedViewController() == nullptr; })) << format;
    } else {
      EXPECT_FALSE(info) << format;
    }
    // A click on the middle of the first field: the focus is there, heard by the field's title.
    QLineEdit* first = nullptr;
    // The field is found by its accessible name, so the click test also depends on the title being
    // set as that name.
    for (auto* field : v.stepPage->findChildren<QLineEdit*>())
      if (field->accessibleName().toStdString() == expected.front()) first = field;
    ASSERT_TRUE(first) << format;
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    EXPECT_EQ(focus(), first) << format;
    EXPECT_EQ(test::spokenFocus().toStdString(), std::to_string(int(QAccessible::EditableText)) + " " + expected.front());
    // The window goes before the navigation controller it shows, and both are gone before the next
    // format builds its own.
    window.reset();
    nav.reset();
  }
}

TEST_F(TemplateScreens, ExportOnceIsTitledAsItsCardAndSavesNoTemplate) {
  auto list = show(ViewWorkflow::manageEntity);
  ASSERT_TRUE(test::waitUntil([&] { return list->exportOnceCard && list->exportOnceCard->isVisible(); }));
  QTest::mouseClick(list->exportOnceCard, Qt::LeftButton);  // the middle of the card
  auto* wizard = dynamic_cast<CreateTemplateViewController*>(nav->topViewController());
  ASSERT_TRUE(wizard);
  // The same wizard class serves both cards, so the title and the list of steps are what tell a
  // single export from a new template. Without the name step, the step from which a template is
  // saved is not on the way.
  EXPECT_EQ(wizard->title(), localized("export_only"));
  const auto steps = wizard->createTemplateAdapter->items();
  EXPECT_TRUE(std::none_of(steps.begin(), steps.end(),
                           [](const WizardStepAndState& s) { return s.step == WizardStep::nameTemplate; }));
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-once-wizard.png");
}

TEST_F(TemplateScreens, TheScopeStepOpensTheFilterEditorAndTheKeysInScopeAndTakesTheFilterBack) {
  // The scene handlers only record the requests, so no editor or key window opens and the test can
  // look at what was asked for. They refer to this local list and are therefore removed on the
  // last line of the test.
  std::vector<UserActivity> requested;
  for (auto type : {SceneActivityType::createFilter, SceneActivityType::openInScopeKeys})
    SceneRouter::registerScene(sceneConfigurationName(type), [&](const UserActivity& a) { requested.push_back(a); });
  auto named = [](const std::string& id, const std::string& name) {
    auto f = FilterViewModel::makeEmpty();
    f.id = id;
    f.name = name;
    return f;
  };
  rx::BehaviorRelay<std::vector<FilterViewModel>> filters{{named("f1", "Open keys")}};
  // Set before the create card is opened, because wizard() passes it on at that moment.
  savedFilters = [&] { return filters.asObservable(); };
  auto list = show(ViewWorkflow::manageEntity);
  ASSERT_TRUE(test::waitUntil([&] { return list->createNewCard && list->createNewCard->isVisible(); }));
  list->createNewCard->setFocus();  // reached with Tab, opened with Enter
  QTest::keyClick(list->createNewCard, Qt::Key_Return);
  auto* wizard = dynamic_cast<CreateTemplateViewController*>(nav->topViewController());
  ASSERT_TRUE(wizard);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->shownStep == WizardStep::chooseFileFormat; }));
  // The scope step needs no chosen format to be shown, so the test jumps to it instead of walking
  // there.
  wizard->showStepScreen(WizardStep::selectScope);
  auto radios = [&] {
    // Takes text and checked state together, from the page shown at the time of the call, so one
    // comparison covers the order of the rows, their names and the choice.
    std::vector<std::pair<QString, bool>> shown;
    for (auto* r : wizard->views.stepPage->findChildren<QRadioButton*>()) shown.emplace_back(r->text(), r->isChecked());
    return shown;
  };
  using Rows = std::vector<std::pair<QString, bool>>;
  ASSERT_TRUE(test::waitUntil([&] { return radios().size() == 2; }));
  {
    // On its mark: a radio row takes clicks on its mark and text, not on the empty width after them.
    auto* openKeys = wizard->views.stepPage->findChildren<QRadioButton*>()[1];
    ASSERT_TRUE(test::waitUntil([&] { return openKeys->isVisible(); }));
    QTest::mouseClick(openKeys, Qt::LeftButton, {}, QPoint(8, openKeys->height() / 2));
  }

  // A filter saved meanwhile joins the list; the choice not yet reported stays.
  filters.accept({named("f1", "Open keys"), named("f2", "Plurals")});
  ASSERT_TRUE(test::waitUntil([&] { return radios().size() == 3; }));
  EXPECT_EQ(radios(), (Rows{{l10n("all_keys"), false}, {"Open keys", true}, {"Plurals", false}}));

  wizard->views.stepPage->findChild<QPushButton*>("addNewFilter")->click();
  // The handler runs within the click, so the request is there without waiting. The editor must be
  // asked for a new filter, with nothing to edit and nothing held in memory, and be told which
  // workflow it serves.
  ASSERT_EQ(requested.size(), 1u);
  const auto editor = filterEditorRequestOf(requested[0]);
  EXPECT_FALSE(editor.filterToEdit);
  EXPECT_FALSE(editor.inMemoryFilter);
  EXPECT_EQ(editor.workflow, ViewWorkflow::exportTemplateCreation);

  // A one-time filter from the editor's window is applied at once.
  EntityPayload oneTime;
  // The filter has an empty name, so its row is labelled with the general text for a one-time
  // filter. It goes in right after the choice of all keys and is ticked, which makes four rows:
  // all keys, one-time, Open keys, Plurals.
  oneTime.data = {ui::AnyHashable(named("once", ""))};
  oneTime.isEphemeralEntity = true;
  // This relay is not a member of the wizard, and the editor's window would send its result the
  // same way. The wizard must already be open to receive it.
  inMemoryFilterCreated().accept(oneTime);
  ASSERT_TRUE(test::waitUntil([&] { return radios().size() == 4; }));
  EXPECT_EQ(radios()[1], std::make_pair(l10n("active_one_time_filter"), true));
  ASSERT_TRUE(wizard->createTemplateAdapter->selectedFilter());
  EXPECT_EQ(wizard->createTemplateAdapter->selectedFilter()->id, "once");
  QTest::qWait(400);
  test::saveScreenshot(*window, "export-wizard-scope.png");

  // The notice opens exactly the keys it counted.
  ASSERT_TRUE(test::waitUntil([&] { return wizard->createTemplateAdapter->inScopeKeysCounted(); }));
  emit wizard->views.scopeNotice->linkActivated("keys");
  ASSERT_EQ(requested.size(), 2u);
  EXPECT_EQ(selectedKeysOf(requested[1]), std::vector<std::string>{"in.a"});
  SceneRouter::unregisterAll();
}

TEST_F(TemplateScreens, TheGitSetUpPicksOneTemplateAndCloses) {
  auto host = std::make_shared<ui::ViewController>();
  auto list = show(ViewWorkflow::integrationCreation);
  std::vector<std::string> picked;
  // Set after show() but before a card is clicked, and it collects ids so that a template reported
  // twice would show.
  list->exportRuleSelectionObserver = [&](const ExportTemplateViewModel& t) { picked.push_back(t.id); };
  ASSERT_TRUE(test::waitUntil([&] { return list->cards.size() == 2 && list->cards[1]->isVisible(); }));
  EXPECT_FALSE(list->separator);
  EXPECT_FALSE(list->exportOnceCard);
  // In this workflow a click on the card itself makes the choice, and a Git template may be picked
  // although it cannot be exported from the list.
  QTest::mouseClick(list->cards[1], Qt::LeftButton);
  EXPECT_TRUE(list->cards[1]->multiPurposeButton->property("selected").toBool());
  for (const auto& card : list->cards) EXPECT_FALSE(isPlaceholder(*card->multiPurposeButton));
  test::saveScreenshot(*window, "export-templates-pick.png");
  // The choice is not reported within the click: the mark shows first and the report follows on a
  // later turn of the event loop. This check must come before the wait below, which lets that turn
  // run.
  EXPECT_TRUE(picked.empty());
  ASSERT_TRUE(test::waitUntil([&] { return !picked.empty(); }));
  EXPECT_EQ(picked, std::vector<std::string>{"t2"});
}

// A folder template run from its card's Export in the export window, by keys and by mouse: the
// result is told, the window's Close has the keyboard, heard, and the page shows no empty box;
// Return on Close, Escape or a click closes the window, and the card's Export has the keyboard
// again, heard.
TEST_F(TemplateScreens, TheExportWindowOfACardEndsOnItsCloseAndGivesTheKeyboardBackToTheCard) {
  // With a folder already granted, the run has no need to ask for one. The template's path lies
  // under the same scratch folder.
  granted = scratch;
  auto folder = stored("t3", "Folder", ExportFileDelivery::fileSystem);
  folder.fileDeliveryOptions.dynamicPath = (scratch / "out/{locale_id}.json").string();
  stream.accept(Templates{folder});
  settings->project.accept(textProject());
  // The fake's result has to name the same delivery as the template, as the page words its ending
  // by what was delivered.
  exporter->textResult.fileDelivery = ExportFileDelivery::fileSystem;
  auto list = show(ViewWorkflow::manageEntity);
  // The window may be deleted when it closes, so it is held by a QPointer that turns null in that
  // case. The run page is held by a shared pointer, so its views can be read for as long as a
  // round lasts.
  QPointer<AuxiliaryWindow> opened;
  std::shared_ptr<ExportCompleteViewController> run;
  list->openExportWindow = [&](const ExportTemplateViewModel& t) {
    opened = openExportFilesWindow(exportFilesActivity(t), [&] { return run = runScreen(); });
  };
  ASSERT_TRUE(test::waitUntil([&] { return list->cards.size() == 1 && list->cards[0]->isVisible(); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QPointer<QPushButton> exportButton = list->cards[0]->exportButton;
  const QString success = l10n("title_success");
  enum class Way { returnOnClose, escape, mouse };
  for (const Way way : {Way::returnOnClose, Way::escape, Way::mouse}) {
    const char* name = way == Way::returnOnClose ? "return" : way == Way::escape ? "escape" : "mouse";
    SCOPED_TRACE(name);
    // A log for each round keeps the events of an earlier way of closing out of this one.
    test::AccessibleEventLog log;
    // What a screen reader says after each key or click: the focus on a shown control, told as the last focus.
    const auto heardOn = [&](QWidget* control) {
      // Focus alone is not enough: the control must be shown, and the last focus told must be
      // about this very widget.
      return QApplication::focusWidget() == control && control->isVisible() && log.lastFocus() &&
             log.lastFocus()->object == control;
    };
    if (way == Way::mouse) {
      QTest::mouseClick(exportButton, Qt::LeftButton);
    } else {
      exportButton->setFocus(Qt::TabFocusReason);
      QTest::keyClick(exportButton, Qt::Key_Return);
    }
    ASSERT_TRUE(test::waitUntil([&] { return opened && opened->isVisible() && run; }));
    // The list's window was active until now, and keys and focus checks need the export window to
    // be the active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(opened));
    auto& v = run->views;
    ASSERT_TRUE(test::waitUntil([&] { return v.successfullyExportedKeysLabel->isVisible(); }));
    QPointer<QPushButton> close = run->macStyleBottomBar->cancelButton;
    ASSERT_TRUE(test::waitUntil([&] { return heardOn(close); })) << test::spokenFocus().toStdString();
    EXPECT_EQ(close->text(), l10n("title_close"));
    EXPECT_TRUE(opened->testAttribute(Qt::WA_KeyboardFocusChange)) << "Close shows its focus ring";
    EXPECT_TRUE(log.noticesShown().join("|").contains(success)) << log.noticesShown().join(" | ").toStdString();
    EXPECT_EQ(test::emptyFrames(*run->view()).join(", ").toStdString(), "");
    EXPECT_FALSE(run->macStyleBottomBar->primaryButton->isVisible());
    test::saveScreenshot(*opened, (std::string("export-window-done-") + name + ".png").c_str());
    // Tab and Backtab keep the keyboard on a shown control of the window, told.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
      // Each key goes to the widget that has the focus, and the result must still be a control of
      // this window. Afterwards the focus is on Close again, since nothing else there takes it.
      QTest::keyClick(QApplication::focusWidget(), key);
      QWidget* focus = QApplication::focusWidget();
      ASSERT_TRUE(focus && focus->window() == opened.data() && heardOn(focus)) << test::spokenFocus().toStdString();
    }
    ASSERT_EQ(QApplication::focusWidget(), close.data()) << "the window's one control once the run is over";
    // Emptied just before closing, so that the count after it covers only what closing caused.
    log.clear();
    switch (way) {
      case Way::returnOnClose: QTest::keyClick(close, Qt::Key_Return); break;
      case Way::escape: QTest::keyClick(close, Qt::Key_Escape); break;
      case Way::mouse: QTest::mouseClick(close, Qt::LeftButton); break;
    }
    // Either outcome counts as closed: the window is hidden, or it has been deleted and the
    // pointer is null.
    ASSERT_TRUE(test::waitUntil([&] { return !opened || !opened->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return heardOn(exportButton); }))
        << "the card's Export has the keyboard again: " << test::spokenFocus().toStdString();
    // One event, and no more: a focus that passed through another widget on its way back would be
    // told twice.
    EXPECT_EQ(log.focusEvents().size(), 1u) << "told once";
    test::saveScreenshot(*window, (std::string("export-window-closed-") + name + ".png").c_str());
    // Without this the next round's wait for run would be met by the old page, and the test would
    // look at the views of an export that is already over.
    run.reset();
  }
}

}  // namespace
}  // namespace tavrine::export_template_screens_tests
