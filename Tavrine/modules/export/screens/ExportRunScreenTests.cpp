/*
 * Drives the export screen, its issues list and its window with fake exporters and in-memory
 * settings, and checks what the user sees, hears and can reach by keyboard. Each test prepares the
 * outcome in a fake, shows a screen, then waits with the event loop running until a view appears
 * or an export has been counted. The fixture shares the fakes, the granted folder and the window
 * between its helpers, so whatever a run should find has to be set before the step that starts it.
 */
#include <gtest/gtest.h>

#include "Tavrine/shared/TavrineError.h"

#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "Tavrine/modules/export/adapters/ExportFileDragInteraction.h"
#include "Tavrine/modules/export/adapters/ExportRunTestSupport.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/export/screens/ExportErrorsViewController.h"
#include "Tavrine/modules/export/screens/ExportFilesWindow.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::export_run_screen_tests {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
using exporttest::exportTemplate;
using exporttest::FakeExporter;
using exporttest::FakeSettings;
using exporttest::PrefixFilter;
using exporttest::project;
using platform::strings::localized;
using Keys = std::vector<TranslationKeyViewModel>;

// A label that is already gone reads as an empty string, so a comparison fails with a message
// instead of a crash.
QString text(const QLabel* label) { return label ? label->text() : QString(); }
QString l10n(const char* key) { return QString::fromStdString(localized(key)); }

// The lambdas given to the adapter capture the fixture, so a screen must not be used after its
// test object has ended. The fakes are shared pointers which a test keeps and can still change
// while the screen runs.
struct RunScreen : ::testing::Test {
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
  }

  // The lambdas read keys and granted when they are called, so a test may change both after the
  // screen is built. The exporter and settings pointers are copied here: assigning a new exporter
  // to the fixture affects only adapters built later.
  std::shared_ptr<ExportCompleteAdapter> adapter(ExportTemplateViewModel t) {
    ExportCompleteAdapter::Dependencies d;
    d.keysWithAttributes = [this](const std::string&, const std::string&) { return keys.asObservable(); };
    d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
    d.userSettingsProvider = settings;
    d.filterApplicator = std::make_shared<PrefixFilter>();
    d.masterFileExporter = exporter;
    // Drags write through an exporter of their own, so an archive made for a drag never shows up
    // among the folders or counts recorded by the exporter of the run.
    d.fileDragInteraction = std::make_shared<ExportFileDragInteraction>(dragExporter, scratch / "drags");
    d.grantedFolder = [this](const std::string&, const std::string&) { return granted; };
    d.rememberGrantedFolder = [this](const std::string&, const std::string&, const std::filesystem::path& f) {
      granted = f;
    };
    d.dynamicPathParser = DynamicPathParserImpl(scratch.string());
    // All three schedulers run their work at once in the calling thread, which is why some checks
    // can follow a click without waiting.
    d.genericScheduler = d.networkScheduler = d.computationScheduler = rx::ImmediateScheduler::instance();
    auto a = std::make_shared<ExportCompleteAdapter>(std::move(d));
    a->setTemplate(std::move(t));
    return a;
  }

  // The workflow is set before the navigation controller and the window take the screen, since the
  // title and the behaviour of closing depend on it. The fixture keeps the controller and the
  // window; a second call replaces both.
  std::shared_ptr<ExportCompleteViewController> show(ExportTemplateViewModel t, ViewWorkflow workflow) {
    auto screen = std::make_shared<ExportCompleteViewController>(
        adapter(std::move(t)),
        [] {
          auto now = rx::ImmediateScheduler::instance();
          return std::make_shared<ExportErrorsViewController>(
              std::make_shared<ExportErrorsAdapter>(now, now, nullptr, nullptr, nullptr), now);
        },
        rx::ImmediateScheduler::instance());
    screen->workflow = workflow;
    nav = std::make_shared<ui::NavigationController>(screen);
    window = std::make_unique<ui::Window>(nav);
    window->resize(462, 420);
    window->makeKeyAndVisible();
    return screen;
  }

  // An alert may be presented by the screen itself or by the navigation controller around it, so
  // both are asked. Null means that neither shows one.
  ui::AlertController* presentedAlert(ExportCompleteViewController& screen) {
    for (ui::ViewController* c : {static_cast<ui::ViewController*>(&screen), static_cast<ui::ViewController*>(nav.get())}) {
      if (auto* alert = dynamic_cast<ui::AlertController*>(c->presentedViewController())) return alert;
    }
    return nullptr;
  }

  std::filesystem::path scratch = test::makeTempDir("export-run");
  std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
  std::shared_ptr<FakeExporter> exporter = std::make_shared<FakeExporter>();
  std::shared_ptr<FakeExporter> dragExporter = std::make_shared<FakeExporter>();
  rx::BehaviorRelay<Keys> keys{Keys{test::exportKey("in.a", {}), test::exportKey("in.b", {})}};
  // Stands for the remembered folder permission: empty makes a folder delivery ask first, and a
  // picked folder is written here by rememberGrantedFolder.
  std::optional<std::filesystem::path> granted;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

// Goes through both ways of getting the archive: first the drag, then the browse button, once
// cancelled and once with a folder.
TEST_F(RunScreen, AZipArchiveIsReadyToDragOutOrToSaveIntoAPickedFolder) {
  dragExporter->writesArchive = true;
  settings->project.accept(project("p1"));
  auto screen = show(exportTemplate(ExportFileDelivery::zipArchive), ViewWorkflow::exportFiles);
  auto& v = screen->views;
  ASSERT_TRUE(test::waitUntil([&] { return v.viewTitleLabel->isVisible(); }));
  EXPECT_EQ(text(v.viewTitleLabel), l10n("your_files_are_ready"));
  EXPECT_TRUE(v.dragAndDropView->isVisible());
  EXPECT_FALSE(v.progressBar->isVisible());
  EXPECT_EQ(v.browseButtonMac->property("tag").toInt(), ExportCompleteViewController::kFilesReadyTag);
  EXPECT_EQ(screen->title(), localized("export_files"));
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-run-ready.png");

  // The drag hands out the archive written for it, as a local file.
  ASSERT_TRUE(test::waitUntil([&] { return v.dragAndDropView->interaction != nullptr; }));
  // The caller owns the returned data, so the test takes it into a unique_ptr.
  std::unique_ptr<QMimeData> data(v.dragAndDropView->makeMimeData());
  ASSERT_TRUE(data);
  ASSERT_EQ(data->urls().size(), 1);
  const QUrl url = data->urls().front();
  EXPECT_TRUE(url.isLocalFile());
  EXPECT_EQ(url.fileName(), "tavrine.zip");
  EXPECT_TRUE(std::filesystem::exists(url.toLocalFile().toStdString()));

  // No folder: the error alert, nothing written.
  screen->handlePickedFolder(ExportCompleteViewController::kFilesReadyTag, std::nullopt);
  auto* alert = presentedAlert(*screen);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), localized("common_error"));
  // The archive of the drag above went through dragExporter, so an empty list here really means
  // that the cancelled pick wrote nothing.
  EXPECT_TRUE(exporter->zipFolders.empty());
  alert->dismiss(false);
  // The alert has to be gone before the next pick, or it would still be the controller's presented
  // screen when the button is clicked.
  ASSERT_TRUE(test::waitUntil([&] { return !presentedAlert(*screen); }));
  screen->folderPicker = [this](QWidget*) { return std::optional(scratch / "picked"); };
  v.browseButtonMac->click();
  // No wait is needed: the replaced picker answers inside the click and the schedulers run at
  // once.
  EXPECT_EQ(exporter->zipFolders, std::vector<std::filesystem::path>{scratch / "picked"});
}

TEST_F(RunScreen, ADragWhoseArchiveCannotBeWrittenSaysWhy) {
  settings->project.accept(project("p1"));
  auto screen = show(exportTemplate(ExportFileDelivery::zipArchive), ViewWorkflow::exportFiles);
  auto& v = screen->views;
  ASSERT_TRUE(test::waitUntil([&] { return v.dragAndDropView->interaction != nullptr && v.dragAndDropView->isVisible(); }));
  // The failure is set only after the drag area is ready, so the error shown afterwards comes from
  // the drag and not from preparing the page.
  dragExporter->failure = std::make_exception_ptr(TavrineError::zipFileCannotBeCreated());
  EXPECT_EQ(v.dragAndDropView->makeMimeData(), nullptr);
  EXPECT_TRUE(v.errorContainer->isVisible());
  EXPECT_EQ(text(v.errorLabel).toStdString(), localizedDescription(dragExporter->failure));
  EXPECT_FALSE(text(v.errorLabel).isEmpty());
  QTest::qWait(300);
  test::saveScreenshot(*window, "export-run-drag-failed.png");
}

TEST_F(RunScreen, AFolderDeliveryAsksForItsFolderThenShowsTheResultWithItsIssues) {
  settings->project.accept(project("p1"));
  // One file fails and one succeeds. That mix must read as finished with issues, and the list
  // opened later holds one row, for the failed file alone.
  exporter->textResult.record({test::exportLanguage("de"), SupportedExportFile::json, std::nullopt, "out/de.json"},
                              SingleContentExportResult::fileCannotBeWritten);
  exporter->textResult.record({test::exportLanguage("en"), SupportedExportFile::json, std::nullopt, "out/en.json"},
                              SingleContentExportResult::success);
  exporter->textResult.fileDelivery = ExportFileDelivery::fileSystem;
  auto screen = show(exportTemplate(ExportFileDelivery::fileSystem, (scratch / "out/{locale_id}.json").string()),
                     ViewWorkflow::exportFiles);
  auto& v = screen->views;
  ASSERT_TRUE(test::waitUntil([&] { return v.browseButtonMac->isVisible(); }));
  EXPECT_EQ(text(v.viewTitleLabel), l10n("title_permissions_needed"));
  EXPECT_EQ(v.browseButtonMac->property("tag").toInt(), ExportCompleteViewController::kPermissionTag);
  // No folder is granted yet, so the run must not have touched the exporter before the user
  // answers.
  EXPECT_EQ(exporter->textExports, 0);

  // The path names the folder out below scratch. Picking its parent is enough: the grant is
  // remembered as picked and the run starts.
  screen->handlePickedFolder(ExportCompleteViewController::kPermissionTag, scratch);
  EXPECT_EQ(granted, scratch);
  ASSERT_TRUE(test::waitUntil([&] { return v.stopButtonMac->isVisible(); }));
  EXPECT_TRUE(v.progressBar->isVisible());
  // Stop before the result shows: the result still replaces the counts, the cancelling note stays.
  screen->stopExport();
  EXPECT_FALSE(v.stopButtonMac->isVisible());
  EXPECT_EQ(text(v.errorLabel), l10n("title_canceling"));
  ASSERT_TRUE(test::waitUntil([&] { return v.keysWithErrorsContainer->isVisible(); }));
  EXPECT_EQ(text(v.viewTitleLabel), l10n("title_finished_with_issues"));
  EXPECT_TRUE(v.progressBar->isVisible());
  EXPECT_TRUE(v.errorContainer->isVisible());
  EXPECT_FALSE(v.browseButtonMac->isVisible());  // a folder delivery offers no folder afterwards
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-run-issues.png");

  v.keysWithErrorsLabel->click();
  auto* issues = dynamic_cast<ExportErrorsViewController*>(nav->topViewController());
  ASSERT_TRUE(issues);
  EXPECT_EQ(issues->exportErrorsAdapter->rows().size(), 1u);
  ASSERT_TRUE(test::waitUntil([&] { return issues->view()->isVisible(); }));
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-issues-list.png");
  // Popped without animation, the list leaves at once and the run screen beneath has to become
  // visible again.
  nav->popViewController(false);
  EXPECT_TRUE(test::waitUntil([&] { return screen->view()->isVisible(); }));
}

// A template whose folder this machine lacks: "Permissions needed" is heard once, with the text it
// shows; Export into another folder puts the files below the folder picked (what the path names
// below its own folder kept), and the run's result is heard, not the request again.
TEST_F(RunScreen, ATemplatesFolderCanBeExchangedForAnotherAndTheRequestIsHeardOnceAsItReads) {
  settings->project.accept(project("p1"));
  exporter->textResult.record({test::exportLanguage("de"), SupportedExportFile::json, std::nullopt, "x/de.json"},
                              SingleContentExportResult::success);
  exporter->textResult.fileDelivery = ExportFileDelivery::fileSystem;
  // The log starts before the screen is shown, so the first request for a folder is already in it.
  test::AccessibleEventLog log;
  // The home sign resolves to scratch, the folder given to the path parser. The folder asked for
  // is what stands before the first placeholder, here scratch/Missing.
  auto screen = show(exportTemplate(ExportFileDelivery::fileSystem, "~/Missing/{project_name}/src/{locale_id}.json"),
                     ViewWorkflow::exportFiles);
  auto& v = screen->views;
  ASSERT_TRUE(test::waitUntil([&] { return v.otherFolderButton->isVisible(); }));
  EXPECT_EQ(v.otherFolderButton->text(), l10n("export_into_another_folder"));
  EXPECT_TRUE(v.browseButtonMac->isVisible());
  QTest::qWait(300);
  test::saveScreenshot(*window, "export-run-another-folder.png");
  const QString needed = l10n("title_permissions_needed");
  // Keeps only the notices that contain the permission title; other notices are left to the full
  // log printed on failure.
  const auto requests = [&] {
    QStringList heard;
    for (const QString& n : log.noticesShown())
      if (n.contains(needed)) heard << n;
    return heard;
  };
  ASSERT_EQ(requests().size(), 1) << log.noticesShown().join(" | ").toStdString();
  EXPECT_TRUE(requests().front().contains((scratch / "Missing").c_str())) << requests().front().toStdString();

  // Another folder given to Browse files: the request changes its text, heard as it now reads.
  log.clear();
  // This folder is not the one the path needs, so the page goes on asking, but its text now names
  // the picked folder. That changed text is a new notice and must be heard once.
  screen->handlePickedFolder(ExportCompleteViewController::kPermissionTag, scratch / "elsewhere");
  ASSERT_TRUE(test::waitUntil([&] { return !requests().isEmpty(); }));
  // The pause gives a repeated notice time to arrive; without it a count of one would prove
  // little.
  QTest::qWait(100);
  ASSERT_EQ(requests().size(), 1) << log.noticesShown().join(" | ").toStdString();
  EXPECT_TRUE(requests().front().contains((scratch / "elsewhere").c_str())) << requests().front().toStdString();

  // Into another folder: the dialog opens at the folder asked for (the nearest one there is: the
  // program's working folder is nothing to the user); the run writes below the folder picked, its
  // result is heard, the request is not heard again.
  log.clear();
  std::vector<std::string> startedAt;
  // folderPicker is left as the screen set it, so the request passes through the platform picker
  // and the responder can see the start folder. The responder holds references to locals of this
  // test and is removed once the run has started.
  platform::ui::FilePicker::setResponder([&](const platform::ui::FilePickerRequest& r) {
    startedAt.push_back(r.startFolder);
    return std::vector<std::string>{(scratch / "picked").string()};
  });
  v.otherFolderButton->setFocus(Qt::TabFocusReason);
  QTest::keyClick(v.otherFolderButton, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return exporter->textExports == 1; })) << log.noticesShown().join(" | ").toStdString();
  platform::ui::FilePicker::setResponder(nullptr);
  EXPECT_EQ(startedAt, std::vector<std::string>{(scratch / "Missing").string()});
  // Only the folder before the first placeholder is exchanged: ~/Missing becomes scratch/picked,
  // while {project_name}/src/{locale_id}.json stays as it was.
  EXPECT_EQ(exporter->configuredDelivery.dynamicPath, (scratch / "picked/{project_name}/src/{locale_id}.json").string());
  EXPECT_EQ(granted, scratch / "picked");
  ASSERT_TRUE(test::waitUntil([&] { return v.successfullyExportedKeysLabel->isVisible(); }));
  QTest::qWait(300);
  EXPECT_TRUE(requests().isEmpty()) << log.noticesShown().join(" | ").toStdString();
  // One notice in all since the log was cleared: the result, with no second request beside it.
  EXPECT_EQ(log.noticesShown().size(), 1) << log.noticesShown().join(" | ").toStdString();
}

// By keys: the folder dialog given another folder than the one the path asks for is
// refused; the keyboard is back on the button that opened the dialog (told, named),
// Tab keeps a control, and Return with the right folder runs the export.
TEST_F(RunScreen, AnotherFolderGivenToTheFolderDialogLeavesTheKeyboardOnTheScreen) {
  settings->project.accept(project("p1"));
  exporter->textResult.record({test::exportLanguage("de"), SupportedExportFile::json, std::nullopt, "out/de.json"},
                              SingleContentExportResult::fileCannotBeWritten);
  exporter->textResult.fileDelivery = ExportFileDelivery::fileSystem;
  auto screen = show(exportTemplate(ExportFileDelivery::fileSystem, (scratch / "out/{locale_id}.json").string()),
                     ViewWorkflow::exportFiles);
  auto& v = screen->views;
  ASSERT_TRUE(test::waitUntil([&] { return v.browseButtonMac->isVisible(); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The dialog has the keyboard while it is open, and is given a folder beside the one asked for.
  screen->folderPicker = [this](QWidget*) {
    // With the focus cleared, no widget holds it when the picker returns. Whatever has it later
    // was given it by the screen or the window.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    return std::optional(scratch / "elsewhere");
  };
  v.browseButtonMac->setFocus(Qt::TabFocusReason);
  // The log starts after the button received the focus, so the last focus it reports comes from
  // the key press or what followed, not from the setup.
  test::AccessibleEventLog log;
  QTest::keyClick(v.browseButtonMac, Qt::Key_Return);
  // Even a folder that does not fit is remembered, so a value in granted shows that the dialog was
  // opened and answered.
  ASSERT_TRUE(test::waitUntil([&] { return granted.has_value(); })) << "the dialog was not opened by Return";
  EXPECT_EQ(granted, scratch / "elsewhere");
  // Refused: the screen still asks for the folder of the path.
  QTest::qWait(300);
  test::saveScreenshot(*window, "export-run-other-folder.png");
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus) << "no control has the focus";
  EXPECT_TRUE(focus->isVisible());
  EXPECT_TRUE(screen->view()->isAncestorOf(focus) || window->isAncestorOf(focus));
  // section(' ', 1) drops the first word of the spoken text; what remains must not be blank, so a
  // control announced by a single word fails here.
  EXPECT_FALSE(test::spokenFocus().section(' ', 1).trimmed().isEmpty()) << test::spokenFocus().toStdString();
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->object, focus) << "the focus is told where it is";
  // Return opens the dialog again (the screen's one control), and Tab keeps a control.
  QTest::keyClick(focus, Qt::Key_Tab);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(QApplication::focusWidget()->isVisible());
  // Emptied so that the value checked at the end can only come from the second pick.
  granted.reset();
  screen->folderPicker = [this](QWidget*) { return std::optional(scratch / "out"); };
  v.browseButtonMac->setFocus(Qt::TabFocusReason);
  QTest::keyClick(v.browseButtonMac, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return v.keysWithErrorsContainer->isVisible(); }));
  EXPECT_EQ(granted, scratch / "out");
}

// By keys, each way a folder's run ends: the keyboard was on Stop, which the finished page
// no longer shows; the result is heard as a notice and the keyboard is on
// the result's first button (else on the screen's next control), told, and Tab and Return act.
TEST_F(RunScreen, EveryRunEndsWithItsResultHeardAndTheKeyboardOnAShownControl) {
  // One way for a run to end: what the fake exporter returns, which title must be heard, and
  // whether the focus is expected on the issues button.
  struct Case {
    const char* name;
    ExportFileDelivery delivery;
    bool issues;
    const char* title;       // the result's title, heard first
    bool onIssuesButton;     // where the keyboard lands: the issues' button, else a shown control
  };
  const Case cases[] = {
      {"folder-with-issues", ExportFileDelivery::fileSystem, true, "title_finished_with_issues", true},
      {"folder-success", ExportFileDelivery::fileSystem, false, "title_success", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new exporter per case, made before show copies the pointer into the adapter. Otherwise the
    // failed file of the first case would still be in the result of the second.
    exporter = std::make_shared<FakeExporter>();
    // Without this the folder granted in the first case would start the second run at once, and
    // the browse button waited for below would not appear.
    granted.reset();
    settings->project.accept(project("p1"));
    const std::string extension = "json";
    exporter->textResult.record({test::exportLanguage("de"), SupportedExportFile::json, std::nullopt,
                             "out/de." + extension},
                                c.issues ? SingleContentExportResult::fileCannotBeWritten : SingleContentExportResult::success);
    exporter->textResult.fileDelivery = c.delivery;
    auto screen = show(exportTemplate(c.delivery, (scratch / ("out/{locale_id}." + extension)).string()),
                       ViewWorkflow::exportFiles);
    auto& v = screen->views;
    ASSERT_TRUE(test::waitUntil([&] { return v.browseButtonMac->isVisible(); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    screen->folderPicker = [this](QWidget*) { return std::optional(scratch / "out"); };
    v.browseButtonMac->setFocus(Qt::TabFocusReason);
    test::AccessibleEventLog log;
    QTest::keyClick(v.browseButtonMac, Qt::Key_Return);
    // The run: the keyboard goes to Stop, which goes with the result.
    ASSERT_TRUE(test::waitUntil([&] { return v.stopButtonMac->isVisible(); }));
    // The focus is put on the very button that disappears with the result, so the screen has to
    // move it to a shown control.
    v.stopButtonMac->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return v.successfullyExportedKeysLabel->isVisible(); }));
    QTest::qWait(100);
    const QString title = l10n(c.title);
    QStringList heard = log.noticesShown();
    // filter keeps the notices containing the title, so a result told twice fails as surely as one
    // not told.
    EXPECT_TRUE(heard.filter(title).size() == 1) << heard.join(" | ").toStdString();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && focus->isVisible() && focus->isEnabled())
        << (focus ? focus->metaObject()->className() : "nothing");
    // A run without issues has no issues button to land on, so for that case the checks above for
    // a visible, enabled control are all that is asked.
    if (c.onIssuesButton) {
      EXPECT_EQ(focus, v.keysWithErrorsLabel.data());
    }
    ASSERT_TRUE(log.lastFocus());
    EXPECT_EQ(log.lastFocus()->object, focus) << "the keyboard is told where it is";
    EXPECT_FALSE(log.lastFocus()->name.trimmed().isEmpty());
    // The bar the run ended on is full, not an empty box above the result.
    EXPECT_EQ(test::emptyFrames(*screen->view()).join(", ").toStdString(), "");
    test::saveScreenshot(*window, (std::string("export-run-end-") + c.name + ".png").c_str());
    // The keyboard lives: Tab reaches another shown control.
    QTest::keyClick(focus, Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(QApplication::focusWidget()->isVisible());
    // The window goes before the controller it shows, and both go before the next case builds its
    // own, so focus and notices there belong to one window.
    window.reset();
    nav.reset();
  }
}

// Every file written, one entry left out of one: the run says so, and the
// issues list names the entry.
TEST_F(RunScreen, EntriesLeftOutOfAWrittenFileAreIssues) {
  settings->project.accept(project("p1"));
  // The file itself counts as success; the entry left out is what must turn the result into one
  // with issues.
  exporter->textResult.record({test::exportLanguage("de"), SupportedExportFile::unrealEnginePo, std::nullopt, "out/de.po"},
                              SingleContentExportResult::success);
  exporter->textResult.leftOutEntries = {"out/de.po: Line: its de value ends with a line break"};
  exporter->textResult.fileDelivery = ExportFileDelivery::fileSystem;
  // The folder is granted in advance, so the run starts without asking and the first page to wait
  // for is the result.
  granted = scratch;
  auto screen = show(exportTemplate(ExportFileDelivery::fileSystem, (scratch / "out/{locale_id}.po").string()),
                     ViewWorkflow::exportFiles);
  auto& v = screen->views;
  ASSERT_TRUE(test::waitUntil([&] { return v.keysWithErrorsContainer->isVisible(); }));
  EXPECT_EQ(text(v.viewTitleLabel), l10n("title_finished_with_issues"));
  EXPECT_EQ(v.keysWithErrorsLabel->text(),
            QString::fromStdString(platform::strings::localizedFormat("entries_left_out", {1})));
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*window, "export-run-left-out.png");
  // Sends a mouse press and release to the middle of the button, so the mouse handling is tested
  // too, which click() would skip.
  QTest::mouseClick(v.keysWithErrorsLabel, Qt::LeftButton, {}, v.keysWithErrorsLabel->rect().center());
  auto* issues = dynamic_cast<ExportErrorsViewController*>(nav->topViewController());
  ASSERT_TRUE(issues);
  const auto rows = issues->exportErrorsAdapter->rows();
  ASSERT_EQ(rows.size(), 1u);
  // The message arrives in the list word for word as the exporter recorded it, as the only line of
  // its row.
  EXPECT_EQ(rows[0].lines, (std::vector<std::string>{"out/de.po: Line: its de value ends with a line break"}));
  ASSERT_TRUE(test::waitUntil([&] { return issues->view()->isVisible(); }));
  QTest::qWait(400);
  test::saveScreenshot(*window, "export-issues-left-out.png");
}

// Keys whose names the format cannot take are left out of a folder delivery:
// not a success; the run names them, and so does the issues list.
TEST_F(RunScreen, KeysLeftOutOfAFolderDeliveryAreNamedAndNotASuccess) {
  settings->project.accept(project("p1"));
  exporter->textResult.record({test::exportLanguage("de"), SupportedExportFile::androidXml, std::nullopt,
                               "res/values-de/strings.xml"},
                              SingleContentExportResult::success);
  const std::string why = "not a resource name";
  // The names are chosen to break careless output: one holds a format specifier, one a line break,
  // one colons and one a space.
  exporter->textResult.keysLeftOut = {{"only key", why}, {"%d file", why}, {"Menu::Open", why}, {"two\nlines", why}};
  exporter->textResult.fileDelivery = ExportFileDelivery::fileSystem;
  granted = scratch;
  auto screen = show(exportTemplate(ExportFileDelivery::fileSystem, (scratch / "res/values-{locale_id}/strings.xml").string()),
                     ViewWorkflow::exportFiles);
  auto& v = screen->views;
  ASSERT_TRUE(test::waitUntil([&] { return v.keysWithErrorsContainer->isVisible(); }));
  EXPECT_EQ(text(v.viewTitleLabel), l10n("title_finished_with_issues"));
  const QString summary = text(v.successfullyExportedKeysLabel);
  // Names are shown in quotes and the line break as a backslash and an n, so each name stays
  // readable on one line.
  for (const char* shown : {"\"only key\"", "\"%d file\"", "\"Menu::Open\"", "\"two\\nlines\""})
    EXPECT_TRUE(summary.contains(QString::fromUtf8(shown))) << summary.toStdString() << " lacks " << shown;
  // The number counts keys, not files: four names were left out although the one file was written.
  EXPECT_EQ(v.keysWithErrorsLabel->text(), QString::fromStdString(platform::strings::localizedFormat("keys_with_issues", {4})));
  QTest::qWait(400);
  test::saveScreenshot(*window, "export-run-keys-left-out.png");
  QTest::mouseClick(v.keysWithErrorsLabel, Qt::LeftButton, {}, v.keysWithErrorsLabel->rect().center());
  auto* issues = dynamic_cast<ExportErrorsViewController*>(nav->topViewController());
  ASSERT_TRUE(issues);
  const auto rows = issues->exportErrorsAdapter->rows();
  ASSERT_EQ(rows.size(), 4u);
  // The rows keep the order in which the keys were left out, so the first row has the first name
  // and the fourth belongs to the last one.
  EXPECT_EQ(rows[0].title, "only key");
  EXPECT_EQ(rows[3].lines, (std::vector<std::string>{why}));
}

// Done and back are called directly, and the observer receives one report for each, in that order.
TEST_F(RunScreen, TheWizardsLastPageReportsDoneAndBackAndItsCloseDoesNothing) {
  settings->project.accept(project("p1", ProjectKeyType::localizableAssets));
  auto t = exportTemplate(ExportFileDelivery::gitRepository);
  t.fileFormat = SupportedExportFile::variousLocalizableDocument;
  auto screen = show(t, ViewWorkflow::exportTemplateCreation);
  std::vector<EntityPayload> reports;
  screen->exportCompleteObserver = [&](const EntityPayload& p) { reports.push_back(p); };
  screen->didSelectDone();
  screen->didSelectBack();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].navigationIntent, NavigationIntent::goForward);
  EXPECT_EQ(reports[1].navigationIntent, NavigationIntent::goBack);
  EXPECT_EQ(reports[0].wizardStep, WizardStep::wizardComplete);
  EXPECT_TRUE(reports[0].data.empty());
  EXPECT_EQ(screen->title(), localized("title_complete"));
  // As a page of the wizard the screen does not own its window, so closing it here leaves the
  // window open; in the exportFiles workflow the same call closes it.
  screen->closeView(nullptr);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(RunScreen, TheExportWindowRunsTheTemplateOfItsActivityAndClosesWithoutOne) {
  settings->project.accept(project("p1"));
  std::shared_ptr<ExportCompleteViewController> made;
  auto factory = [&] {
    // The adapter starts with an empty template, so the name Web found later can only have come
    // through the activity. The factory for the issues list is null because this test never opens
    // that list.
    made = std::make_shared<ExportCompleteViewController>(adapter(ExportTemplateViewModel::initEmpty()), nullptr,
                                                          rx::ImmediateScheduler::instance());
    return made;
  };
  auto t = exportTemplate(ExportFileDelivery::zipArchive);
  t.name = "Web";
  const auto activity = exportFilesActivity(t);
  EXPECT_EQ(activity.activityType, "exportFiles");
  // The pointer turns null when the window is destroyed, so the waits below accept a window that
  // is hidden as well as one that is gone.
  QPointer<AuxiliaryWindow> opened = openExportFilesWindow(activity, factory);
  ASSERT_TRUE(opened && made);
  // The sizes are scaled by 0.77 and rounded: 600 gives 462, 475 gives 365.75 and so 366, 650
  // gives 500.5 and so 501. Equal widths in both limits make the width fixed.
  EXPECT_EQ(opened->minimumSize(), QSize(462, 366));
  EXPECT_EQ(opened->maximumSize(), QSize(462, 501));
  EXPECT_FALSE(opened->toolbar());
  EXPECT_EQ(opened->windowTitle(), l10n("title_export"));
  EXPECT_EQ(made->exportCompleteAdapter->formExportTemplate().name, "Web");
  // The run counted the keys in scope itself.
  EXPECT_EQ(made->exportCompleteAdapter->inScopeKeys().size(), keys.value().size());
  EXPECT_EQ(made->workflow, ViewWorkflow::exportFiles);
  ASSERT_TRUE(test::waitUntil([&] { return made->views.dragAndDropView->isVisible(); }));
  QTest::qWait(400);  // past the push animation
  test::saveScreenshot(*opened, "export-window.png");
  made->closeView(nullptr);
  EXPECT_TRUE(test::waitUntil([&] { return opened.isNull() || !opened->isVisible(); }));

  // One activity for each way to have no template: the key is absent, the value is a string
  // instead of bytes, and the bytes hold an empty JSON object that does not decode.
  for (const auto& broken : {UserActivity{"exportFiles", {}},
                             UserActivity{"exportFiles", {{"exportTemplateToUse", std::string("{}")}}},
                             UserActivity{"exportFiles", {{"exportTemplateToUse", std::vector<std::uint8_t>{'{', '}'}}}}}) {
    // The factory does return a screen here, so it is the unreadable template alone that makes the
    // window close.
    QPointer<AuxiliaryWindow> closing = openExportFilesWindow(broken, factory);
    EXPECT_FALSE(exportTemplateFromActivity(broken));
    EXPECT_TRUE(test::waitUntil([&] { return closing.isNull() || !closing->isVisible(); }));
  }
}

}  // namespace
}  // namespace tavrine::export_run_screen_tests
