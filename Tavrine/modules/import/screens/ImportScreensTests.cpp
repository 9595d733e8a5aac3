// The import screen driven as a user would: corpus files and a folder dropped
// from the file manager, a language chosen in the picker, a format chosen,
// the import run through the real importers into an in-memory key store,
// and the results shown.

#include <QLineEdit>
#include <algorithm>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "Tavrine/modules/import/adapters/UserSettingsImportSession.h"
#include "Tavrine/modules/import/adapters/ImportSettingsStub.h"
#include "Tavrine/modules/import/screens/FileContentType.h"
#include "Tavrine/import/model/ImportFormats.h"
#include "Tavrine/modules/import/screens/FileTypeSelectionViewController.h"
#include "Tavrine/modules/import/screens/ImportOptionsViewController.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
namespace fs = std::filesystem;

// The reference points at the shared provider's own entry, not at a copy. A caller that wants to
// keep the language assigns it to a field of its own, as SetUp does for the project's base
// language.
const KnownLanguage& lang(const char* id) { return LanguageProviderImpl::shared().allKnownLanguages().at(id); }

// Without a corpus this is an empty path, and an empty path joined with "po/symfony/plurals.po" is
// a path relative to the working directory. For that reason the tests that read corpus files ask
// test::corpusDir() first and skip when it has none.
fs::path corpus() { return test::corpusDir().value_or(fs::path()); }

using Settings = test::ImportSettingsStub;

// The project's keys in memory; every write is kept.
class MemoryStore : public ImportKeyStore {
 public:
  // Guards `written`: the importers are given background queues to work on, while the tests read
  // the keys from the main thread. Take it before touching `written` on either side.
  std::mutex mutex;
  // Grows by each batch in the order the batches come in. No method takes keys out again, so it is
  // a log of writes rather than the project's present state.
  std::vector<TranslationKeyViewModel> written;
  // Emits one empty list, so an import sees a project without keys. None of the imported keys can
  // then meet an existing one, and the counts the tests check come from the files alone.
  rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string&, const std::string&) override {
    return rx::Observable<std::vector<TranslationKeyViewModel>>::just({});
  }
  // Reports the key as deleted by handing it back, and leaves `written` as it is. A test that
  // imports with the replacing strategy can therefore still compare sizes with everything that was
  // written.
  rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) override {
    return rx::Single<TranslationKeyViewModel>::just(key);
  }
  // Both flags and the keys made over are ignored: the batch is appended and reported back whole,
  // through the same pointer, with nothing in the result's second part. What counts is keys, not
  // texts, so one key with texts in three languages adds 1 to `written`.
  rx::Single<BatchImportResult> batchImport(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys, bool,
                                            std::shared_ptr<const KeysMadeOver>, bool) override {
    std::lock_guard lock(mutex);
    written.insert(written.end(), keys->begin(), keys->end());
    return rx::Single<BatchImportResult>::just({keys, {}});
  }
};

// The rows of the files section; none before the first file.
std::vector<ImportRow> fileSectionRows(const ImportAdapter& adapter) {
  // The snapshot is held in a local because `rows` points into it. The vector returned is a copy,
  // so callers may keep references into their own result after the relay has moved on to a newer
  // list.
  const auto snapshot = adapter.snapshotRelay.value();
  const auto* rows = snapshot.rows(ImportSection::filesToImport);
  // The pointer is null while the section does not exist. Turning that into an empty vector lets
  // the tests poll the size from the start, before the first file has arrived.
  return rows ? *rows : std::vector<ImportRow>{};
}

// Whether an icon is the catalogue's placeholder for names it has no drawing of.
bool isPlaceholder(const QPixmap& icon) {
  // Both pictures are brought to one pixel format first, so that the comparison is about the
  // pixels and not about how each pixmap happens to be stored.
  const auto argb = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
  // The placeholder is asked for at the icon's own width, since images of different sizes are
  // unequal whatever they show: a 32-pixel icon is held against a 32-pixel placeholder. A null
  // icon has no width to ask for, so check for null before calling this.
  return argb(icon) == argb(assetImage("no_such_image", icon.width()));
}

// Plays a file manager's drag with two events sent straight to the target. Each returns once it is
// handled, so the mime data can live on the stack, but what the screen makes of the files comes
// later and callers have to wait for the rows. If the drag is refused, the assertion records the
// failure and returns before the drop is sent.
void dropUrls(QWidget* target, const std::vector<fs::path>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p.string())));
  data.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

struct ImportScreens : ::testing::Test {
  // Runs once, before the suite's first fixture is made. The scheduler and the colours are set up
  // for the whole process, so they belong here and not in SetUp, and they must be in place before
  // the first screen is built.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
  }
  // Shared with the import session and the language picker's adapter. A project accepted here, in
  // SetUp or while a test runs, is therefore what those parts read from then on.
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  // One serial queue serves the screen, its adapter and both of the importers' first two scheduler
  // places, so work sent to it runs one piece after another. Heavier work gets the concurrent
  // queue below, which gives no such order.
  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  rx::SchedulerPtr computation =
      rx::ConcurrentScheduler::make(rx::DispatchQueue::concurrent("io.tavrine.queue.computation"));

  // The project has English as its base and French beside it, and tests rely on exactly these two:
  // the picker offers them, and a catalog with Japanese texts is one language ahead of the
  // project. Each view model is filled before it is accepted, so observers get it whole.
  void SetUp() override {
    ProjectViewModel project;
    project.id = "project";
    project.organizationId = "org";
    project.baseLanguage = lang("en");
    project.additionalLanguages = {lang("fr")};
    settings->project.accept(project);
    UserViewModel user;
    user.id = "user";
    settings->user.accept(user);
  }

  // Wires the screen as the program would, around this fixture's settings and store. The offer to
  // add languages may be null; the catalog test alone passes one. The caller still has to put the
  // screen into a window, since nothing here loads its view.
  std::shared_ptr<ImportViewController> makeScreen(std::shared_ptr<ImportLanguageOffer> offer = nullptr) {
    // The adapter and the wrapper around the key store get the same gate. With two separate gates,
    // what the adapter does to its own would have no effect on the writes.
    auto gate = std::make_shared<ImportWriteGate>();
    ImportAdapter::Services s;
    s.languageOffer = std::move(offer);
    s.writeGate = gate;
    s.fileTypeCalculator = std::make_shared<FileTypeAnalyzerImpl>();
    s.masterFileImporter = std::make_shared<MasterFileImporterImpl>(MasterFileImporterImpl::withStandardImporters(
        generic, generic, computation, std::make_shared<UserSettingsImportSession>(settings),
        std::make_shared<GatedImportKeyStore>(store, gate)));
    s.fileLanguageAnalyzer =
        std::make_shared<FileLanguageAnalyzerImpl>(LanguageProviderImpl::shared(), std::make_shared<FileVersionAnalyzerImpl>());
    s.fileVersionAnalyzer = std::make_shared<FileVersionAnalyzerImpl>();
    s.lineEndingAnalyzer = std::make_shared<LineEndingAnalyzerImpl>();
    s.droppedItemsReader =
        std::make_shared<DroppedItemsReader>(std::make_shared<ImportFileTypeIdentifierImpl>(), fileContentType);
    s.genericScheduler = generic;
    s.computationScheduler = computation;
    ImportViewController::Factories f;
    // The factories capture these copies instead of the fixture itself, so each factory holds its
    // own share of the settings and the queue for as long as the screen keeps it.
    auto settingsRef = settings;
    auto genericRef = generic;
    f.langSelectionVCFactory = [settingsRef, genericRef] {
      // The adapter wants a shared pointer, but the provider is a process-wide object that nobody
      // here owns. The empty deleter keeps the last release from deleting it.
      std::shared_ptr<const LanguageProvider> languages(&LanguageProviderImpl::shared(), [](const LanguageProvider*) {});
      // A new adapter and a new controller are made at each call, so a search typed into one
      // picker is not carried over to the picker of the next call.
      auto adapter = std::make_shared<LanguageSelectionAdapter>(languages, std::make_shared<TextHighlighterImpl>(),
                                                                genericRef, settingsRef, rx::MainScheduler::instance());
      return std::make_shared<LanguageSelectionViewController>(adapter, genericRef);
    };
    f.fileTypeSelectionVCFactory = [genericRef] {
      return std::make_shared<FileTypeSelectionViewController>(genericRef, std::make_shared<FileTypeSelectionAdapter>());
    };
    f.importResultsVCFactory = [genericRef] {
      return std::make_shared<ImportResultsViewController>(genericRef, std::make_shared<ImportResultsAdapter>());
    };
    f.importOptionsVCFactory = [genericRef] {
      return std::make_shared<ImportOptionsViewController>(
          genericRef, std::make_shared<ImportOptionsAdapter>(std::make_shared<ImportFileSpecsCalculatorImpl>()));
    };
    return std::make_shared<ImportViewController>(generic, std::make_shared<ImportAdapter>(std::move(s)), std::move(f));
  }

  // A widget's left and right edges in `root`'s coordinates.
  static std::pair<int, int> spanIn(const QWidget& w, const QWidget& root) {
    // `root` must be an ancestor of the widget, as mapTo requires. The right edge is the left plus
    // the width, one past the last pixel: a button 120 wide at 300 gives {300, 420}.
    const int left = w.mapTo(&root, QPoint()).x();
    return {left, left + w.width()};
  }

  // Rows taken out of the list are deleted later and until then are still found as children of
  // `topRows`. They carry the property "gone", and leaving them out gives the rows a user sees.
  // Call this again after each change of the list instead of keeping the pointers.
  std::vector<ImportFileCell*> fileRows(ImportViewController& screen) {
    auto rows = screen.topRows->findChildren<ImportFileCell*>();
    std::vector<ImportFileCell*> out;
    for (auto* r : rows)
      if (!r->property("gone").toBool()) out.push_back(r);
    return out;
  }
};

TEST_F(ImportScreens, APartialImportsNoteNamesTheKeysItLeftOut) {
  // The adapter is filled by hand and no import is run, so this test is about how the results
  // screen shows an outcome and not about how the importers reach it.
  auto adapter = std::make_shared<ImportResultsAdapter>();
  auto file = ImportFileViewModel::empty();
  file.id = "f1";
  file.fileName = "strings.xml";
  // The count and the lines are set apart from each other, and nothing here ties them together:
  // the 2 stands for the two entries assigned next. Change one and the other has to follow.
  file.status = ImportFileStatus::partiallyImported(10, 2);
  file.status.skippedEntries = {"\"<string>\": an element without a name",
                                "\"planets\": a <string-array> element, which is not a <string> or <plurals>"};
  adapter->importFileList.files = {file};
  auto results = std::make_shared<ImportResultsViewController>(generic, adapter);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(900, 500);
  window.makeKeyAndVisible();
  // The results are presented over an empty host inside a navigation controller, the same nesting
  // the import screen uses for them, so closing and presenting an alert work as they do there.
  host->present(std::make_shared<ui::NavigationController>(results), false);
  ImportResultCell* cell = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    // `rows` is null until the screen has built its view, and the cells come after that, so each
    // poll starts again from `rows`. The wait ends when the button can be seen, since the next
    // step clicks on it.
    const auto cells = results->rows ? results->rows->findChildren<ImportResultCell*>() : QList<ImportResultCell*>();
    cell = cells.isEmpty() ? nullptr : cells.front();
    return cell && cell->infoButton->isVisible();
  }));
  QTest::mouseClick(cell->infoButton, Qt::LeftButton, {}, cell->infoButton->rect().center());
  ui::AlertController* alert = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    // The cast gives null both while nothing is presented and when something other than an alert
    // is, so one condition covers both and the wait goes on.
    alert = dynamic_cast<ui::AlertController*>(results->presentedViewController());
    return alert != nullptr;
  }));
  // An alert without a message becomes an empty text here, which fails the two searches below with
  // a readable report instead of reading an optional that holds nothing.
  const auto message = alert->message().value_or("");
  EXPECT_NE(message.find("\"planets\""), std::string::npos) << message;
  EXPECT_NE(message.find("\"<string>\""), std::string::npos) << message;
  test::saveScreenshot(*alert->view()->window(), "import-results-left-out-keys.png");
  QTest::keyClick(alert->view(), Qt::Key_Escape);
  EXPECT_TRUE(test::waitUntil([&] { return results->presentedViewController() == nullptr; }));
}

// What an import wrote over of others' work, 5,000 texts: a list that scrolls in an alert that
// fits an 800 x 600 window, its OK always in view; a click on it closes the alert.
TEST_F(ImportScreens, TheTextsAnImportWroteOverAreListedInAWindowThatFitsWithItsButtonInView) {
  auto adapter = std::make_shared<ImportResultsAdapter>();
  auto file = ImportFileViewModel::empty();
  file.id = "f1";
  file.fileName = "strings.xml";
  // The status gives no sign of the overwritten texts: they are carried by the list as a whole, in
  // the fields set below, and not by the file.
  file.status = ImportFileStatus::fullyImported(5000);
  adapter->importFileList.files = {file};
  for (int i = 0; i < 5000; ++i)
    adapter->importFileList.overwritten.push_back("\u201ckey_" + std::to_string(i) +
                                                  "\u201d in French: the import replaced \u201cTexte " + std::to_string(i) +
                                                  "\u201d, which Jean Bartik saved on 03/01/2027 20:11");
  // The count is a field of its own and is not taken from the lines above, so it has to be kept at
  // the same 5,000 by hand.
  adapter->importFileList.replacedTexts = 5000;
  // Replaced: what it deleted in every language is said beside it.
  adapter->importFileList.deletedKeys = 1;
  // One key against many texts lets the sentence checked further down show its singular, "1 key",
  // and its plural, "5523 texts", at once.
  adapter->importFileList.deletedTexts = 5523;
  auto results = std::make_shared<ImportResultsViewController>(generic, adapter);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(800, 600);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(results), false);
  QPushButton* show = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    // The button is looked up by its object name, because the view makes it for itself and offers
    // no field for it. A button found but still hidden does not end the wait.
    show = results->view() ? results->view()->findChild<QPushButton*>("importOverwrittenShow") : nullptr;
    return show && show->isVisible();
  }));
  auto* deleted = results->view()->findChild<QLabel*>("importDeleted");
  ASSERT_TRUE(deleted && deleted->isVisible());
  EXPECT_EQ(deleted->text(),
            "The import deleted 1 key and 5523 texts in every language, other members' work included.");
  test::saveScreenshot(*results->view()->window(), "import-results-replaced.png");
  QTest::mouseClick(show, Qt::LeftButton, {}, show->rect().center());
  ui::AlertController* alert = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    alert = dynamic_cast<ui::AlertController*>(results->presentedViewController());
    return alert && alert->view() && alert->view()->isVisible();
  }));
  // The limits are checked on the top-level widget around the alert, buttons included, and not on
  // the list. A list that grew with its lines would push this widget past the 600 points of the
  // window.
  QWidget* sheet = alert->view()->window();
  EXPECT_LE(sheet->width(), 800);
  EXPECT_LE(sheet->height(), 600);
  QListWidget* list = alert->listedLinesView();
  ASSERT_TRUE(list);
  // All lines are in the list, and the range of its scroll bar is above zero, which it would not
  // be if the whole content fitted the visible part. Together they show that the text is neither
  // cut short nor making the alert taller.
  EXPECT_EQ(list->count(), 5000);
  EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the list scrolls";
  QPushButton* ok = alert->buttonFor(platform::strings::localized("common_ok"));
  ASSERT_TRUE(ok && ok->isVisible());
  // The button's own rectangle starts at 0, 0 and would lie inside nearly anything, so it is moved
  // into the sheet's coordinates before the two are compared.
  const QRect button(ok->mapTo(sheet, QPoint(0, 0)), ok->size());
  EXPECT_TRUE(sheet->rect().contains(button)) << "the button in view";
  list->scrollToBottom();
  test::saveScreenshot(*sheet, "import-overwritten-5000.png");
  QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
  EXPECT_TRUE(test::waitUntil([&] { return results->presentedViewController() == nullptr; }));
}

// In a dark palette the status marks keep their tick and cross: the mark is what lies behind the
// disc (the white mark drawn on a disc of the palette's white text vanished).
TEST_F(ImportScreens, TheResultsStatusMarksReadInADarkPalette) {
  QPalette dark(QColor(0x31, 0x36, 0x3b));
  dark.setColor(QPalette::Window, QColor(0x2a, 0x2e, 0x32));
  dark.setColor(QPalette::WindowText, QColor(0xef, 0xf0, 0xf1));
  dark.setColor(QPalette::Base, QColor(0x23, 0x26, 0x29));
  dark.setColor(QPalette::Text, QColor(0xef, 0xf0, 0xf1));
  // Made before the screen, so that the marks are drawn under the dark palette from the start, and
  // kept in a named local, so that it lasts until the test ends.
  test::ApplicationPalette themed(dark);
  auto adapter = std::make_shared<ImportResultsAdapter>();
  // One file of each outcome, so that both marks are looked at: the one for an imported file and
  // the one for a refused file.
  for (const auto& [id, status] : std::vector<std::pair<std::string, ImportFileStatus>>{
           {"done", ImportFileStatus::fullyImported(5)}, {"refused", ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys)}}) {
    auto file = ImportFileViewModel::empty();
    file.id = id;
    file.fileName = id + ".xml";
    file.status = status;
    adapter->importFileList.files.push_back(file);
  }
  auto results = std::make_shared<ImportResultsViewController>(generic, adapter);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(800, 400);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(results), false);
  QList<ImportResultCell*> cells;
  ASSERT_TRUE(test::waitUntil([&] {
    cells = results->rows ? results->rows->findChildren<ImportResultCell*>() : QList<ImportResultCell*>();
    return cells.size() == 2 && cells[0]->importStatus->isVisible();
  }));
  QTest::qWait(100);
  for (ImportResultCell* cell : cells) {
    // The icon's name goes into the trace alone, so that a failure in the pixel counts below tells
    // which of the two marks it is about.
    const QString icon = cell->importStatus->property("iconName").toString();
    SCOPED_TRACE(icon.toStdString());
    const QImage mark = cell->importStatus->pixmap().toImage();
    ASSERT_FALSE(mark.isNull());
    // The disc's middle: the mark crosses it, cut out.
    int opaque = 0, clear = 0;
    // Looks at the middle third in both directions: in a mark 24 pixels wide and high these are
    // rows and columns 8 to 15, 64 pixels in all. A pixel with an alpha above 200 counts for the
    // disc, any other for the cut. A disc without a mark would leave `clear` at 0, and a mark not
    // drawn at all would leave `opaque` at 0.
    for (int y = mark.height() / 3; y < 2 * mark.height() / 3; ++y)
      for (int x = mark.width() / 3; x < 2 * mark.width() / 3; ++x) (qAlpha(mark.pixel(x, y)) > 200 ? opaque : clear) += 1;
    EXPECT_GT(opaque, 0) << "the disc";
    EXPECT_GT(clear, 4) << "the mark shows through the disc";
  }
  test::saveScreenshot(*results->view()->window(), "import-results-dark.png");
}

// The results screen as the import sheet shows it, in an 800 x 600 window.
struct ShownResults {
  // Shows the results at once but does not wait for them, since a constructor has no way to report
  // a failed wait to the test. A test begins with shownLine, which lets the event loop run until
  // the line is there.
  ShownResults(rx::SchedulerPtr generic, std::shared_ptr<ImportResultsAdapter> adapter)
      : results(std::make_shared<ImportResultsViewController>(std::move(generic), std::move(adapter))),
        host(std::make_shared<ui::ViewController>()),
        window(host) {
    window.resize(800, 600);
    window.makeKeyAndVisible();
    host->present(std::make_shared<ui::NavigationController>(results), false);
  }
  // The line of that name once it shows, else null.
  QLabel* shownLine(const char* name) const {
    // Waits for the line but drops the result of the wait, and so has to check again at the end:
    // after a wait that ran out, the line may exist and still be hidden, and that counts as null
    // too. For a line that should be absent this costs the full wait, so such a test looks it up
    // directly instead.
    QLabel* line = nullptr;
    test::waitUntil([&] {
      line = results->isViewLoaded() ? results->view()->findChild<QLabel*>(name) : nullptr;
      return line && line->isVisible();
    });
    return line && line->isVisible() ? line : nullptr;
  }
  // The order of these members matters. The window is built from the host, so the host must stay
  // declared above it, and as members go in reverse order the window is destroyed while the host
  // and the results are still held.
  std::shared_ptr<ImportResultsViewController> results;
  std::shared_ptr<ui::ViewController> host;
  ui::Window window;
};

// The results of one file of 100 keys.
std::shared_ptr<ImportResultsAdapter> oneFileResults() {
  // The file is fully imported and everything else in the list keeps its default, so whatever line
  // a test finds beside the total comes from the fields that test sets itself.
  auto adapter = std::make_shared<ImportResultsAdapter>();
  auto file = ImportFileViewModel::empty();
  file.id = "f";
  file.fileName = "strings.xml";
  file.status = ImportFileStatus::fullyImported(100);
  adapter->importFileList.files.push_back(file);
  return adapter;
}

// Three hundred files, one of them rejected and two in part: the line over
// the rows says so before any scrolling, and says "file" for one file.
TEST_F(ImportScreens, TheResultsOfManyFilesStartWithTheirTotal) {
  auto adapter = std::make_shared<ImportResultsAdapter>();
  for (int i = 0; i < 300; ++i) {
    auto file = ImportFileViewModel::empty();
    file.id = "f" + std::to_string(i);
    file.fileName = "strings-" + std::to_string(i) + ".xml";
    // File 7 is rejected. The remainder is 1 for files 1 and 151, which are the two partial ones,
    // and 7 is not among them. That leaves 300 - 3 = 297 fully imported, the numbers of the line
    // expected below.
    file.status = i == 7     ? ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys)
                  : i % 150 == 1 ? ImportFileStatus::partiallyImported(4, 1)
                                 : ImportFileStatus::fullyImported(5);
    adapter->importFileList.files.push_back(file);
  }
  // The sentence is checked on the adapter first and on the label afterwards, so a failure shows
  // whether the counting or the display is at fault.
  EXPECT_EQ(adapter->totalLine(), "300 files: imported 297, partly imported 2, not imported 1.");
  ShownResults shown(generic, adapter);
  const auto& results = shown.results;
  QLabel* total = shown.shownLine("importResultsTotal");
  ASSERT_TRUE(total);
  EXPECT_EQ(total->text(), "300 files: imported 297, partly imported 2, not imported 1.");
  // The label's rectangle is moved into the view's coordinates. Inside the view's own rectangle
  // means visible without scrolling, whereas isVisible() would also be true for a label scrolled
  // out of sight.
  const QRect place = total->rect().translated(total->mapTo(results->view(), QPoint(0, 0)));
  EXPECT_TRUE(results->view()->rect().contains(place)) << "the total is on the screen before scrolling";
  test::saveScreenshot(*results->view()->window(), "import-results-total.png");

  auto one = std::make_shared<ImportResultsAdapter>();
  // File 0 is a fully imported one, as 0 % 150 is 0 and not 1, hence one imported and zeros for
  // the rest. A list without files gives an empty line rather than "0 files".
  one->importFileList.files = {adapter->importFileList.files[0]};
  EXPECT_EQ(one->totalLine(), "1 file: imported 1, partly imported 0, not imported 0.");
  EXPECT_EQ(std::make_shared<ImportResultsAdapter>()->totalLine(), "");
}

// An import made while the server could not be reached says on its results
// that its writes wait for the server; one whose writes met texts changed
// since says how many wait for an answer; one that did neither says nothing.
TEST_F(ImportScreens, TheResultsSayWhetherTheImportsWritesWaitForTheServerOrForAnAnswer) {
  // One row per situation. `starts` does two jobs: null says that no line may show, and any other
  // text is how the line has to begin. The counts 1 and 37 bring out the singular and the plural
  // wording.
  struct Case {
    const char* name;
    bool offline;
    size_t asked;
    const char* starts;  // nullptr: no line
    const char* screenshot;
  };
  const Case cases[] = {
      {"offline", true, 0, "The team server cannot be reached", "import-results-waiting-for-server.png"},
      {"one asked", false, 1, "1 imported key waits for your answer in Changes That Meet Newer Ones: another member "
                              "changed its text after this computer last read it.", nullptr},
      {"many asked", false, 37, "37 imported keys wait for your answer in Changes That Meet Newer Ones: another "
                                "member changed their texts after this computer last read them.",
       "import-results-writes-asked.png"},
      {"neither", false, 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto adapter = oneFileResults();
    adapter->importFileList.waitsForServer = c.offline;
    adapter->importFileList.askedWrites = c.asked;
    ShownResults shown(generic, adapter);
    // The total shows in all four cases, so waiting for it proves that the screen is built.
    // Without this wait the "neither" case would pass merely because nothing is there yet.
    ASSERT_TRUE(shown.shownLine("importResultsTotal"));
    auto* waiting = shown.results->view()->findChild<QLabel*>("importWaitsForServer");
    // Compares two truths: whether the line shows and whether the case wants one. It therefore
    // fails on a line too many as well as on one that does not appear.
    EXPECT_EQ(waiting != nullptr && waiting->isVisible(), c.starts != nullptr);
    // Leaves the round when no line is wanted, and also when a wanted one was not found. That
    // second case is already recorded as a failure above, and there is no text left to read.
    if (!c.starts || !waiting) continue;
    EXPECT_TRUE(waiting->text().startsWith(QString::fromUtf8(c.starts))) << waiting->text().toStdString();
    if (c.screenshot) test::saveScreenshot(*shown.results->view()->window(), c.screenshot);
  }
}

// Made offline, the results learn how many of its writes are asked about as
// the server, once back, answers them, while they show.
TEST_F(ImportScreens, TheResultsOfAnImportMadeOfflineCountItsWritesAskedAboutOnceTheServerAnswers) {
  auto adapter = oneFileResults();
  adapter->importFileList.waitsForServer = true;
  // Starts at 0, which leaves the line about the unreachable server standing. The test keeps its
  // own share of the relay, so it can send a new count after the screen has subscribed.
  auto later = std::make_shared<rx::BehaviorRelay<size_t>>(0);
  adapter->importFileList.askedLater = later;
  ShownResults shown(generic, adapter);
  QLabel* waiting = shown.shownLine("importWaitsForServer");
  ASSERT_TRUE(waiting);
  EXPECT_TRUE(waiting->text().startsWith("The team server cannot be reached")) << waiting->text().toStdString();
  // Sent once the line shows, so the change reaches a screen already in use. The wait reads the
  // label found before, which means the text has to change in that same label.
  later->accept(12);
  EXPECT_TRUE(test::waitUntil([&] { return waiting->text().startsWith("12 imported keys wait for your answer"); }))
      << waiting->text().toStdString();
  test::saveScreenshot(*shown.results->view()->window(), "import-results-writes-asked-later.png");
}

TEST_F(ImportScreens, DropChooseImportAndSeeResults) {
  auto screen = makeScreen();
  // One entry for each call of the observer. The size at the end tells how often the screen
  // reported an import, and the entry itself which keys it reported.
  std::vector<std::vector<TranslationKeyViewModel>> keysAfter;
  screen->didFinishUpdatingTranslationKeysObserver = [&](const auto& keys) { keysAfter.push_back(keys); };
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(900, 760);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  auto& adapter = *screen->importAdapter;
  EXPECT_FALSE(screen->macStyleBottomBar->primaryButton->isEnabled());
  test::saveScreenshot(*screen->view()->window(), "import-empty.png");

  // A PO file, an Android strings file and a string catalog from the file manager.
  if (!test::corpusDir()) GTEST_SKIP() << "no corpus on this machine";
  // The three files differ in what the screen can tell by itself. The PO file and the catalog are
  // recognised, while the Android file is named values-fr-strings.xml and so comes in with neither
  // a format nor a language.
  const auto po = corpus() / "po/symfony/resources.po";
  const auto android = corpus() / "android/platform_packages_apps_calculator/values-fr-strings.xml";
  const auto catalog = corpus() / "xcstrings/NetNewsWire/Localizable.xcstrings";
  dropUrls(screen->dropCell->dragAndDropArea, {po, android, catalog});
  ASSERT_TRUE(test::waitUntil([&] { return fileSectionRows(adapter).size() == 3; }));
  // At least three and not exactly three: this search does not leave out rows that were already
  // replaced and only wait to be deleted.
  ASSERT_TRUE(test::waitUntil([&] { return screen->topRows->findChildren<ImportFileCell*>().size() >= 3; }));
  QTest::qWait(50);
  // A copy of the rows as they are right after the drop, and the three references below point into
  // it. They do not follow later changes, which suits the ids; for a file's present state the test
  // calls fileSectionRows again.
  const auto files = fileSectionRows(adapter);
  const auto& poFile = std::get<ImportFileViewModel>(files[0]);
  const auto& androidFile = std::get<ImportFileViewModel>(files[1]);
  const auto& catalogFile = std::get<ImportFileViewModel>(files[2]);
  EXPECT_EQ(poFile.supportedImportFile, SupportedImportFile::poFile);
  ASSERT_TRUE(poFile.selectedLanguage);
  EXPECT_EQ(poFile.selectedLanguage->localeId, "en");
  // Only a file named strings.xml is taken for an Android one.
  EXPECT_EQ(androidFile.supportedImportFile, SupportedImportFile::unsupported);
  EXPECT_FALSE(androidFile.selectedLanguage);
  EXPECT_EQ(catalogFile.supportedImportFile, SupportedImportFile::xcodeStringCatalog);
  // One incomplete file is enough to keep Import disabled. The button is waited for further down,
  // once the Android file has been given both a format and a language.
  EXPECT_FALSE(screen->macStyleBottomBar->primaryButton->isEnabled());
  test::saveScreenshot(*screen->view()->window(), "import-dropped.png");
  {
    // Each title stands over its column: the language and options titles span their buttons.
    const auto titles = screen->view()->findChildren<ImportFilesTitleCell*>();
    ASSERT_EQ(titles.size(), 1);
    const auto* row = screen->topRows->findChildren<ImportFileCell*>().front();
    // Titles and row controls have different parents, so their edges are compared in the
    // coordinates of the whole view, and a difference of two pixels is let pass. The language
    // title must match its button on both sides, the options title on its right side.
    EXPECT_NEAR(spanIn(*titles[0]->languageTitle, *screen->view()).first,
                spanIn(*row->languageSelectionButton, *screen->view()).first, 2);
    EXPECT_NEAR(spanIn(*titles[0]->languageTitle, *screen->view()).second,
                spanIn(*row->languageSelectionButton, *screen->view()).second, 2);
    EXPECT_NEAR(spanIn(*titles[0]->thirdTitle, *screen->view()).second,
                spanIn(*row->importOptionsButton, *screen->view()).second, 2);
  }
  for (auto* row : screen->topRows->findChildren<ImportFileCell*>()) {
    const QPixmap mark = row->associatedPlatformForFileType->pixmap();
    // The null check comes first because the placeholder is drawn at the icon's width, and a null
    // icon has none. The Android file has no format at this point, and its row needs a proper mark
    // all the same.
    EXPECT_FALSE(mark.isNull() || isPlaceholder(mark)) << row->fileName->text().toStdString();
  }

  // Rows are made anew when the list changes, so a row is looked up by its file's id each time it
  // is needed. A pointer kept from before a choice may belong to a row that is on its way out.
  const auto rowOf = [&](const std::string& id) -> ImportFileCell* {
    for (auto* row : screen->topRows->findChildren<ImportFileCell*>())
      if (row->importedFileViewModel && row->importedFileViewModel->id == id) return row;
    return nullptr;
  };
  // The format popover lists the ten formats, the PO file's own ticked.
  ASSERT_TRUE(rowOf(poFile.id));
  QTest::mouseClick(rowOf(poFile.id)->fileTypeInfoContainer, Qt::LeftButton);
  FileTypeSelectionViewController* types = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    // The popover is presented directly, without a navigation controller around it, unlike the
    // language picker and the results further down.
    types = dynamic_cast<FileTypeSelectionViewController*>(screen->presentedViewController());
    return types && types->isViewLoaded();
  }));
  EXPECT_EQ(types->mainView->count(), 10);
  EXPECT_EQ(types->mainView->currentRow(), 5);  // PO file (.po)
  // Every format wears a mark of its own.
  for (int i = 0; i < types->mainView->count(); ++i) {
    const QListWidgetItem* item = types->mainView->item(i);
    EXPECT_FALSE(isPlaceholder(item->icon().pixmap(types->mainView->iconSize()))) << item->text().toStdString();
  }
  test::saveScreenshot(*types->view()->window(), "import-file-type.png");
  QTest::keyClick(types->mainView, Qt::Key_Escape);  // leaves the format as it was
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
  // Reads the list again instead of using `poFile`, which still shows the state at the drop and
  // would pass even if Escape had changed the format.
  EXPECT_EQ(std::get<ImportFileViewModel>(fileSectionRows(adapter)[0]).supportedImportFile, SupportedImportFile::poFile);

  // The Android file gets its format from the popover ...
  QTest::qWait(50);
  ASSERT_TRUE(rowOf(androidFile.id));
  QTest::mouseClick(rowOf(androidFile.id)->fileTypeInfoContainer, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] {
    types = dynamic_cast<FileTypeSelectionViewController*>(screen->presentedViewController());
    return types && types->isViewLoaded();
  }));
  // No format is ticked or selected for a file without one; the focus may rest on the first row.
  EXPECT_TRUE(types->mainView->selectedItems().isEmpty());
  // The tick is also told in the item's accessible description, so an empty description in each
  // row means that a screen reader hears no format as the chosen one either.
  for (int i = 0; i < types->mainView->count(); ++i)
    EXPECT_TRUE(types->mainView->item(i)->data(Qt::AccessibleDescriptionRole).toString().isEmpty()) << i;
  const auto& order = types->fileTypeSelectionAdapter->availableFileTypes;
  // The row is worked out from the adapter's own order and not written as a number, so a new
  // format in the list does not make the test click the wrong one.
  const auto androidRowIndex =
      int(std::find(order.begin(), order.end(), SupportedImportFile::androidXmlStrings) - order.begin());
  auto* item = types->mainView->item(androidRowIndex);
  // An item view takes its mouse input through its viewport, and visualItemRect gives the place in
  // the viewport's coordinates, so the click goes there and not to the list itself.
  QTest::mouseClick(types->mainView->viewport(), Qt::LeftButton, {}, types->mainView->visualItemRect(item).center());
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
  // The popover being gone does not yet mean that the choice has reached the list, so this is a
  // second wait on the adapter's rows.
  ASSERT_TRUE(test::waitUntil([&] {
    const auto now = fileSectionRows(adapter);
    return std::get<ImportFileViewModel>(now[1]).supportedImportFile == SupportedImportFile::androidXmlStrings;
  }));

  // ... and its language through the picker.
  QTest::qWait(50);
  ASSERT_TRUE(rowOf(androidFile.id));
  QTest::mouseClick(rowOf(androidFile.id)->languageSelectionButton, Qt::LeftButton);
  LanguageSelectionViewController* picker = nullptr;
  // The picker sits on a navigation controller, so it is reached through the top of that stack.
  // Its rows come from a background queue, and the wait holds on until there are some.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* nav = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    picker = nav ? dynamic_cast<LanguageSelectionViewController*>(nav->topViewController()) : nullptr;
    return picker && picker->languageSelectionAdapter->numberOfRows() > 0;
  }));
  test::saveScreenshot(*picker->view()->window(), "import-language-picker.png");
  // Chooses through the adapter and not with the mouse, because this test is about what the import
  // screen does with the answer. Choosing in the picker by keys is tried in the test of the
  // language control.
  picker->languageSelectionAdapter->didSelectLanguage(lang("fr"));
  ASSERT_TRUE(test::waitUntil([&] { return screen->macStyleBottomBar->primaryButton->isEnabled(); }));
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
  test::saveScreenshot(*screen->view()->window(), "import-ready.png");
  // The names found are joined into one text, so a failure prints which controls have none instead
  // of a bare count.
  EXPECT_EQ(test::unnamedControls(screen->view()->window()).join("; ").toStdString(), "") << "the bottom bar's help button has a name";

  // A merge strategy, then the import.
  QRadioButton* replace = nullptr;
  // The button is recognised by the name the strategy itself gives, so the test keeps working when
  // the options change places or wording.
  for (auto* radio : screen->bottomRows->findChildren<QRadioButton*>())
    if (radio->text().toStdString() == strategyOption(KeyMergingStrategy::removeExistingKeys).name) replace = radio;
  ASSERT_TRUE(replace);
  // Clicks near the left end, on the round mark. A radio button reacts on its mark and text, and
  // in one stretched across the row the middle may be neither.
  QTest::mouseClick(replace, Qt::LeftButton, {}, QPoint(8, replace->height() / 2));
  ASSERT_TRUE(test::waitUntil([&] { return adapter.formSelectedMergingStrategy() == KeyMergingStrategy::removeExistingKeys; }));
  // Its description says what it deletes: every language's texts, others' too.
  ASSERT_TRUE(test::waitUntil([&] {
    // Looks at visible labels alone, since the text has to be on the screen and not just present
    // in a label that is hidden. The search starts afresh at each poll because the labels may be
    // replaced meanwhile.
    for (auto* label : screen->bottomRows->findChildren<QLabel*>())
      if (label->isVisible() && label->text().contains("Deletes the project's keys in every language, other members' work included"))
        return true;
    return false;
  }));
  test::saveScreenshot(*screen->view()->window(), "import-replace-chosen.png");
  QTest::mouseClick(screen->macStyleBottomBar->primaryButton, Qt::LeftButton);
  ImportResultsViewController* results = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    auto* nav = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    results = nav ? dynamic_cast<ImportResultsViewController*>(nav->topViewController()) : nullptr;
    return results != nullptr;
  }));
  // The results keep the order of the import list, which is why the Android file is looked for at
  // index 1 below.
  const auto& outcome = results->importResultsAdapter->importFileList.files;
  ASSERT_EQ(outcome.size(), 3u);
  for (const auto& file : outcome) {
    // Ruling out these two outcomes leaves a full or a partial import. A partial one is allowed,
    // and further down the test even needs one.
    EXPECT_NE(file.status.kind, ImportFileStatus::Kind::rejected) << file.fileName;
    EXPECT_NE(file.status.kind, ImportFileStatus::Kind::notYetImported) << file.fileName;
  }
  EXPECT_EQ(outcome[1].fileName, "values-fr-strings.xml");
  EXPECT_EQ(outcome[1].status.keys, 30);
  ASSERT_EQ(keysAfter.size(), 1u);
  {
    // The braces end the lock before the waits that follow, so the store is not blocked while the
    // event loop runs again.
    std::lock_guard lock(store->mutex);
    // The Android file alone brings 30 keys, so a total above 30 shows that keys of another file
    // were written too. The screen must have reported just as many as the store received.
    EXPECT_GT(store->written.size(), 30u);
    EXPECT_EQ(keysAfter[0].size(), store->written.size());
  }
  EXPECT_TRUE(test::waitUntil([&] { return adapter.importFileList().empty(); }));
  EXPECT_EQ(results->rows->findChildren<ImportResultCell*>().size(), 3);
  {
    // Each outcome, the partial import's two counts too, on one line, and the status
    // texts of all rows start at one place.
    QTest::qWait(50);
    const auto cells = results->rows->findChildren<ImportResultCell*>();
    int left = -1;
    for (auto* cell : cells) {
      const QLabel& outcome = *cell->importResult;
      SCOPED_TRACE(outcome.text().toStdString());
      // Two checks that belong together: the label is at least as wide as its text, and at that
      // width it needs less than two lines. With a line spacing of 17, for example, its height has
      // to stay under 34.
      EXPECT_GE(outcome.width(), outcome.fontMetrics().horizontalAdvance(outcome.text()));
      EXPECT_LT(outcome.heightForWidth(outcome.width()), 2 * outcome.fontMetrics().lineSpacing());
      // The place is measured in the widget that holds all rows. The first cell sets `left`, which
      // starts at -1 to say that nothing is set yet, and the others have to agree with it to the
      // pixel.
      const int at = outcome.mapTo(results->rows, QPoint()).x();
      if (left < 0) left = at;
      EXPECT_EQ(at, left);
    }
    // A partial import shows its two counts with " | " between them. Without one such row the loop
    // above would have tried short texts alone and said little about the column's width.
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
                            [](ImportResultCell* c) { return c->importResult->text().contains(" | "); }));
    // The titles start where their columns' texts do.
    const auto titles = results->view()->findChildren<ImportFilesTitleCell*>();
    ASSERT_EQ(titles.size(), 1);
    QWidget& root = *results->view();
    // In the results the columns hold texts and marks of varying width, so here the left edges
    // count. The third title is measured against the status mark, with which that column begins.
    EXPECT_NEAR(spanIn(*titles[0]->fileNameTitle, root).first, spanIn(*cells[0]->fileName, root).first, 2);
    EXPECT_NEAR(spanIn(*titles[0]->languageTitle, root).first, spanIn(*cells[0]->languageSelection, root).first, 2);
    EXPECT_NEAR(spanIn(*titles[0]->thirdTitle, root).first, spanIn(*cells[0]->importStatus, root).first, 2);
  }
  test::saveScreenshot(*results->view()->window(), "import-results.png");
  QTest::keyClick(results->view(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
}

// A catalog with Japanese texts in a project without Japanese: the import
// asks first; "Add and import" adds the language and imports its texts.
TEST_F(ImportScreens, OffersToAddTheCatalogsLanguagesBeforeImporting) {
  std::vector<ProjectViewModel> saved;
  auto settingsRef = settings;
  // The offer is built from two functions: one reads the current project, the other saves a
  // changed one. Saving also puts the project into the settings, as a successful save would, so an
  // import that goes on afterwards reads a project that already has the new language. `saved`
  // records how often and with what this happened.
  auto offer = std::make_shared<CurrentProjectLanguageOffer>(
      [settingsRef] { return std::optional(settingsRef->project.value()); },
      [settingsRef, &saved](const ProjectViewModel& project) {
        saved.push_back(project);
        settingsRef->project.accept(project);
        return rx::Single<bool>::just(true);
      });
  auto screen = makeScreen(offer);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(900, 760);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  const auto folder = test::makeTempDir("catalog");
  const auto catalog = folder / "Localizable.xcstrings";
  // One key with texts in English, French and Japanese. The project has the first two, so Japanese
  // is the one language left to ask about. Format and language are known from the file, and Import
  // is enabled without any choice.
  test::writeFile(catalog, R"({"sourceLanguage":"en","strings":{"save":{"localizations":{)"
                           R"("en":{"stringUnit":{"state":"translated","value":"Save"}},)"
                           R"("fr":{"stringUnit":{"state":"translated","value":"Enregistrer"}},)"
                           R"("ja":{"stringUnit":{"state":"translated","value":"保存"}}}}},"version":"1.0"})");
  dropUrls(screen->dropCell->dragAndDropArea, {catalog});
  ASSERT_TRUE(test::waitUntil([&] { return screen->macStyleBottomBar->primaryButton->isEnabled(); }));
  QTest::mouseClick(screen->macStyleBottomBar->primaryButton, Qt::LeftButton);
  ui::AlertController* alert = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    alert = dynamic_cast<ui::AlertController*>(screen->presentedViewController());
    // The alert counts as there once its view is loaded and visible, not merely presented, because
    // a button in it is clicked next.
    return alert != nullptr && alert->isViewLoaded() && alert->view()->isVisible();
  }));
  ASSERT_TRUE(alert->message());
  // The message has to name the language as the rest of the program writes it, so the expected
  // text is taken from the language itself.
  EXPECT_NE(alert->message()->find(lang("ja").localizedNameAndIdentifier), std::string::npos) << *alert->message();
  auto* add = alert->buttonFor(platform::strings::localized("import_add_languages_add"));
  ASSERT_TRUE(add);
  // The other two answers are looked up and not pressed: importing without the new language, and
  // giving up the import.
  ASSERT_TRUE(alert->buttonFor(platform::strings::localized("import_add_languages_without")));
  ASSERT_TRUE(alert->buttonFor(platform::strings::localized("common_cancel")));
  test::saveScreenshot(*alert->view()->window(), "import-add-languages.png");
  QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
  ASSERT_TRUE(test::waitUntil([&] {
    auto* nav = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    return nav && dynamic_cast<ImportResultsViewController*>(nav->topViewController());
  }));
  // Saved a single time, with the new language behind French at the end of the list.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].additionalLanguages.back().localeId, "ja");
  std::lock_guard lock(store->mutex);
  // Three texts make one key, hence a size of 1. The Japanese text of a string without plural
  // forms is looked up under the plural category "other".
  ASSERT_EQ(store->written.size(), 1u);
  EXPECT_EQ(store->written[0].translationValues.count(translationValueId("ja", "other")), 1u);
}

TEST_F(ImportScreens, FolderDropListsItsFilesAndUnreadableItems) {
  const auto dir = test::makeTempDir("import-folder");
  const auto folder = dir / "Resources";
  // The folder gets a PO file at its top, a strings file one level down, a Markdown note and a
  // link to a system directory. The first two can be imported and the last two cannot, which makes
  // the four rows waited for below.
  fs::create_directories(folder / "en.lproj");
  if (!test::corpusDir()) GTEST_SKIP() << "no corpus on this machine";
  fs::copy_file(corpus() / "po/symfony/plurals.po", folder / "plurals.po");
  { std::ofstream(folder / "en.lproj/Localizable.strings") << "\"hello\" = \"Hello\";\n"; }
  { std::ofstream(folder / "readme.md") << "notes"; }
  // The link points out of the dropped folder. It has to show up as one item that could not be
  // read; if it were followed, the files behind it would add rows and the count of four would not
  // be met.
  fs::create_symlink("/etc", folder / "system");
  auto screen = makeScreen();
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(900, 700);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  dropUrls(screen->dropCell->dragAndDropArea, {folder});
  auto& adapter = *screen->importAdapter;
  ASSERT_TRUE(test::waitUntil([&] { return fileSectionRows(adapter).size() == 4; }));
  ASSERT_TRUE(test::waitUntil([&] { return screen->topRows->findChildren<ImportReadErrorCell*>().size() == 2; }));
  const auto rows = fileSectionRows(adapter);
  // A folder's own files before those of its subfolders, each in name order.
  EXPECT_EQ(std::get<ImportFileViewModel>(rows[0]).fileName, "Resources/plurals.po");
  EXPECT_EQ(std::get<ImportFileViewModel>(rows[1]).fileName, "Resources/en.lproj/Localizable.strings");
  EXPECT_TRUE(std::holds_alternative<ImportReadError>(rows[2]));
  QTest::qWait(50);
  test::saveScreenshot(*screen->view()->window(), "import-folder.png");

  // The options of the PO file: its collapse modes and line endings.
  screen->didRequestImportOptions(std::get<ImportFileViewModel>(rows[0]));
  ImportOptionsViewController* options = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    auto* nav = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    options = nav ? dynamic_cast<ImportOptionsViewController*>(nav->topViewController()) : nullptr;
    return options && !options->form->findChildren<QRadioButton*>().empty();
  }));
  QTest::qWait(50);
  test::saveScreenshot(*options->view()->window(), "import-options.png");
  QRadioButton* windows = nullptr;
  // Found by the text the line ending goes by. The form also holds the radio buttons of the
  // collapse modes, so a place in the list would not be a dependable way to pick it.
  for (auto* radio : options->form->findChildren<QRadioButton*>())
    if (radio->text().toStdString() == name(NewLine::windowsStyle)) windows = radio;
  ASSERT_TRUE(windows);
  QTest::mouseClick(windows, Qt::LeftButton, {}, QPoint(8, windows->height() / 2));
  ASSERT_TRUE(options->macStyleBottomBar->primaryButton->isEnabled());
  QTest::mouseClick(options->macStyleBottomBar->primaryButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] {
    // The options screen changes the file through the import adapter, so the choice is checked in
    // the list and not in the form that was just used.
    const auto list = fileSectionRows(adapter);
    return std::get<ImportFileViewModel>(list[0]).fileSpecs.newLine == NewLine::windowsStyle;
  }));
}

// By keys through the file dialog: refused, the focus is back on Browse files with an
// event; a file picked, it goes to Import once the file is read, and Return imports.
TEST_F(ImportScreens, AfterTheFileDialogTheFocusGoesOnByKeys) {
  const auto dir = test::makeTempDir("import-by-keys");
  {
    // The header names the language, so the file is complete once read and Import becomes enabled
    // without a choice. The block around the stream closes it, and with that writes the content
    // out, before the screen reads the file.
    std::ofstream(dir / "messages.po") << "msgid \"\"\nmsgstr \"\"\n\"Language: en\\n\"\n"
                                          "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                          "msgid \"hello\"\nmsgstr \"Hello\"\n";
  }
  auto screen = makeScreen();
  std::vector<std::vector<TranslationKeyViewModel>> keysAfter;
  screen->didFinishUpdatingTranslationKeysObserver = [&](const auto& keys) { keysAfter.push_back(keys); };
  // The answers in the order the dialog is opened: an empty list stands for a dialog that was
  // refused, and the second one picks the file.
  std::vector<std::vector<std::string>> answers{{}, {(dir / "messages.po").string()}};
  int asked = 0;
  // The dialog has the keyboard while it is open.
  screen->documentPicker = [&](QWidget*) {
    // Takes the focus away as an open dialog would. Otherwise Browse files would simply have kept
    // it, and the check that the focus comes back would prove nothing.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    return asked < int(answers.size()) ? answers[std::size_t(asked++)] : std::vector<std::string>{};
  };
  ui::Window window(std::make_shared<ui::NavigationController>(screen));
  window.resize(900, 700);
  window.makeKeyAndVisible();
  // The application reports a focus widget for its active window alone, so each focus check
  // depends on this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  QPushButton* browse = screen->dropCell->browseFilesButton;
  QPushButton* import = screen->macStyleBottomBar->primaryButton;
  QWidget* sheet = &window;
  ASSERT_TRUE(browse->isVisible());
  browse->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), browse);
  // Started after the focus was set by hand, so that the events in it come from the dialog's
  // closing and not from the preparation.
  test::AccessibleEventLog log;
  QTest::keyClick(browse, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return asked == 1; }));
  EXPECT_EQ(QApplication::focusWidget(), browse);
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->object, browse) << "the focus is told, not only set";

  log.clear();
  QTest::keyClick(browse, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return asked == 2; }));
  // The result of this wait is not checked on purpose of the picture after it: the screenshot is
  // taken even when the focus does not arrive. The same wait below then decides, and its message
  // says where the focus was.
  test::waitUntil([&] { return QApplication::focusWidget() == import; });
  test::saveScreenshot(*sheet, "import-picked-by-keys.png");
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == import; }))
      << "on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
      << " import enabled " << import->isEnabled();
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->role, QAccessible::Button);
  EXPECT_EQ(log.lastFocus()->name, import->text());
  test::saveScreenshot(*sheet, "import-picked-by-keys.png");
  // The key goes to whatever has the focus and not to a named button, as it would for a user.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return !keysAfter.empty(); }));
  EXPECT_EQ(asked, 2) << "Return imports, it does not open the dialog again";
}

// Tab walks the screen in the order it reads, before a file is chosen as after: the file
// rows, the drop area's Browse files, the merge options (one stop, the chosen one; the
// arrows move the choice), then the bottom bar. Each stop is told to a screen reader.
TEST_F(ImportScreens, TabWalksTheScreenAsItReadsBeforeAndAfterAFileIsChosen) {
  const auto dir = test::makeTempDir("import-tab-order");
  std::ofstream(dir / "messages.po") << "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\nmsgid \"a\"\nmsgstr \"b\"\n";
  auto screen = makeScreen();
  ui::Window window(std::make_shared<ui::NavigationController>(screen));
  window.resize(900, 700);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  QPushButton* browse = screen->dropCell->browseFilesButton;
  const auto* bar = screen->macStyleBottomBar.data();
  // Visible to the view means not hidden anywhere between the button and the view, so options that
  // are in the form but not shown are left out. The buttons are collected anew at each call.
  const auto options = [&] {
    std::vector<QRadioButton*> shown;
    for (auto* radio : screen->bottomRows->findChildren<QRadioButton*>())
      if (radio->isVisibleTo(screen->view())) shown.push_back(radio);
    return shown;
  };
  const auto chosen = [&]() -> QRadioButton* {
    for (auto* radio : options())
      if (radio->isChecked()) return radio;
    return nullptr;
  };
  // Three options and a choice already made among them: the group of radio buttons is one stop for
  // Tab, and the walk expects the chosen one to be that stop.
  ASSERT_TRUE(test::waitUntil([&] { return options().size() == 3 && chosen(); }));
  test::AccessibleEventLog log;
  // A stop as a screen reader names it (the rows are made anew with each list).
  const auto named = [](const std::vector<QWidget*>& stops) {
    QStringList names;
    for (QWidget* w : stops) names << QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    return names;
  };
  // From the first stop, Tab by Tab until the bar's last button: each stop and what was told of it.
  const auto walk = [&](QWidget* from) {
    // Walks at most 20 steps, so a focus that circles without reaching the last button ends in a
    // failed comparison and not in an endless loop. The log is emptied before each Tab, which ties
    // what was told to that one step. If the focus is nowhere the walk stops, as there would be no
    // control to name.
    std::vector<QWidget*> stops{from};
    from->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 20 && stops.back() != bar->trailingInfoButton.data(); ++i) {
      log.clear();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* f = QApplication::focusWidget();
      const auto told = log.lastFocus();
      EXPECT_TRUE(f && told && told->object == f && !told->name.isEmpty())
          << "Tab " << i + 1 << " is told by name: " << (f ? f->metaObject()->className() : "nothing");
      if (!f) break;
      stops.push_back(f);
    }
    return named(stops).join(", ").toStdString();
  };
  // The help button is heard by the screen it helps with, not as one more "More information".
  EXPECT_EQ(named({bar->trailingInfoButton}).join("").toStdString(),
            "More information about " + platform::strings::localized("title_import_files"));
  // Import is not in this list: without a file it is disabled, and Tab passes over disabled
  // controls.
  std::vector<QWidget*> expected{browse, chosen(), bar->cancelButton, bar->trailingInfoButton};
  EXPECT_EQ(walk(browse), named(expected).join(", ").toStdString()) << "before a file";
  test::saveScreenshot(window, "import-tab-merge-options.png");
  // The arrows move the choice among the options; Tab leaves them for the bar.
  ASSERT_EQ(QApplication::focusWidget(), bar->trailingInfoButton.data());
  chosen()->setFocus(Qt::TabFocusReason);
  log.clear();
  // Down moves the choice from the first option to the next one, which replaces the existing keys.
  // `chosen` is asked again afterwards, since the checked button is now another one.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_TRUE(test::waitUntil([&] { return chosen() && chosen() != options().front(); }));
  QTest::qWait(100);
  EXPECT_EQ(QApplication::focusWidget(), chosen()) << "the new choice keeps the focus";
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->name, chosen()->text());
  EXPECT_EQ(chosen()->text(), QString::fromStdString(platform::strings::localized("key_import_strategy_removeExistingKeys")));
  // A single Tab goes from the options to the bar and does not pass through the one remaining
  // option.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), bar->cancelButton.data());

  // A file chosen: its row's controls come first, in the row's order.
  dropUrls(screen->dropCell->dragAndDropArea, {dir / "messages.po"});
  // Waits for Import as well as for the row, because the walk after this expects Import as a stop
  // of its own between Cancel and the help button.
  ASSERT_TRUE(test::waitUntil([&] { return fileRows(*screen).size() == 1 && bar->primaryButton->isEnabled(); }));
  QTest::qWait(100);
  ImportFileCell* row = fileRows(*screen).front();
  // The row's controls from left to right, then the same stops as before, now with Import among
  // them. Controls whose focus policy does not take Tab are dropped from the list next, so the
  // expectation follows the policy each button really has.
  expected = {row->fileTypeInfoContainer, row->languageSelectionButton, row->importOptionsButton, row->removeFileButton,
              browse, chosen(), bar->cancelButton, bar->primaryButton, bar->trailingInfoButton};
  expected.erase(std::remove_if(expected.begin(), expected.end(), [](QWidget* w) { return !(w->focusPolicy() & Qt::TabFocus); }),
                 expected.end());
  EXPECT_EQ(walk(expected.front()), named(expected).join(", ").toStdString()) << "after a file";
  test::saveScreenshot(window, "import-tab-with-a-file.png");
}

// Asks for the name as Qt's accessibility layer gives it, which may come from a button's text when
// no name was set. The widget's own accessibleName() would be empty in that case.
std::string accessibleNameOf(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString();
}

// What a screen reader was last told, and of which control.
std::string told(const test::AccessibleEventLog& log) {
  // Used in failure messages, so it copes with a log without focus events and with an event that
  // has no object. The role is printed as its number, then the name and the class of the control.
  const auto last = log.lastFocus();
  if (!last) return "nothing";
  return QStringLiteral("%1 %2 (%3)")
      .arg(int(last->role))
      .arg(last->name, last->object ? last->object->metaObject()->className() : "?")
      .toStdString();
}

// The keyboard comes back from a file's language choice to the language control that opened it,
// told with the language now chosen, whether the choice was opened by Return, Space or a click
// on its middle, made or left by Escape. A file's trash button is heard as deleting that file;
// pressed by keys, the keyboard goes on to the next file's, then to Browse files.
TEST_F(ImportScreens, AFilesLanguageChoiceGivesTheKeyboardBackToItsLanguageControl) {
  const auto dir = test::makeTempDir("import-language-focus");
  // Neither the content nor the path of these files says what language they are in, so both rows
  // start without one and the button still asks for a choice, as checked below.
  for (const char* name : {"Alpha.strings", "Beta.strings"}) std::ofstream(dir / name) << "\"hello\" = \"Hello\";\n";
  auto screen = makeScreen();
  ui::Window window(std::make_shared<ui::NavigationController>(screen));
  window.resize(900, 700);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  dropUrls(screen->dropCell->dragAndDropArea, {dir / "Alpha.strings", dir / "Beta.strings"});
  ASSERT_TRUE(test::waitUntil([&] { return fileRows(*screen).size() == 2; }));
  QTest::qWait(50);
  // The id is copied as text and the row is not kept, because each language choice replaces the
  // rows.
  const std::string alpha = fileRows(*screen)[0]->importedFileViewModel->id;
  // A trash button is heard as deleting its file, not by its tooltip alone, from the first showing on.
  EXPECT_EQ(accessibleNameOf(fileRows(*screen)[0]->removeFileButton), "Delete Alpha.strings");
  EXPECT_EQ(accessibleNameOf(fileRows(*screen)[1]->removeFileButton), "Delete Beta.strings");
  const auto rowOf = [&](const std::string& id) -> ImportFileCell* {
    for (auto* row : fileRows(*screen))
      if (row->importedFileViewModel && row->importedFileViewModel->id == id) return row;
    return nullptr;
  };
  EXPECT_EQ(rowOf(alpha)->languageSelectionButton->text(), QString::fromStdString(platform::strings::localized("common_select")));
  // Gives the picker once it can be used, visible and with rows in it, and null before that. This
  // makes it fit both as the condition of a wait and as its result.
  const auto pickerShown = [&]() -> LanguageSelectionViewController* {
    auto* nav = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    auto* picker = nav ? dynamic_cast<LanguageSelectionViewController*>(nav->topViewController()) : nullptr;
    return picker && picker->isViewLoaded() && picker->view()->isVisible() &&
                   picker->languageSelectionAdapter->numberOfRows() > 0
               ? picker
               : nullptr;
  };

  // The order of the cases matters. The language goes from none to French, to English and back to
  // French, so the button's text has to change each time. The last case leaves by Escape and
  // expects the French chosen in the round before.
  struct Case {
    const char* how;
    const char* search;  // empty: Escape leaves the choice
    const char* language;
  };
  // The picker offers the project's languages, English and French.
  for (const Case& c : {Case{"Return", "french", "fr"}, Case{"Space", "english", "en"}, Case{"click", "french", "fr"},
                        Case{"Return", "", "fr"}}) {
    SCOPED_TRACE(std::string(c.how) + " " + c.search);
    ASSERT_TRUE(rowOf(alpha));
    // Fetched at the start of each round, since the round before has replaced the row and its
    // button.
    QPushButton* language = rowOf(alpha)->languageSelectionButton;
    test::AccessibleEventLog log;
    if (std::string(c.how) == "click") {
      QTest::mouseClick(language, Qt::LeftButton);  // on its middle
    } else {
      language->setFocus(Qt::TabFocusReason);
      QTest::keyClick(language, std::string(c.how) == "Space" ? Qt::Key_Space : Qt::Key_Return);
    }
    LanguageSelectionViewController* picker = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (picker = pickerShown()) != nullptr; }));
    if (*c.search) {
      QTest::keyClicks(picker->views.searchBar->field(), c.search);
      ASSERT_TRUE(test::waitUntil([&] {
        // Waits until the search is on and the wanted language is in the first row. Going on
        // earlier could choose from the unfiltered list, where the first row may be the other
        // language.
        auto* top = dynamic_cast<LanguageTCell*>(picker->views.table->cellForRowAt({0, 0}));
        return picker->languageSelectionAdapter->isInSearchMode && top && top->languageSelectionInfo &&
               top->languageSelectionInfo->language.localeId == c.language;
      }));
      // Down leads from the search field into the list, and Return then takes the row it has
      // reached. The check between them makes sure the key stays within the picker.
      QTest::keyClick(picker->views.searchBar->field(), Qt::Key_Down);
      ASSERT_TRUE(QApplication::focusWidget() && picker->view()->isAncestorOf(QApplication::focusWidget()));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
    const QString shows = QString::fromStdString(lang(c.language).localizedNameAndIdentifier);
    // Three things have to be true at the same moment: the row exists, its language button has the
    // focus, and the button shows the chosen language. The row is looked up inside the wait, as it
    // may be replaced between two polls.
    ASSERT_TRUE(test::waitUntil([&] {
      auto* row = rowOf(alpha);
      return row && QApplication::focusWidget() == row->languageSelectionButton.data() && row->languageSelectionButton->text() == shows;
    })) << "the focus is on " << test::spokenFocus().toStdString();
    // A pause before the log is read, so that a focus event arriving late, on some other control,
    // would be the last one and fail the checks.
    QTest::qWait(100);
    ASSERT_TRUE(log.lastFocus());
    ASSERT_TRUE(rowOf(alpha));
    EXPECT_EQ(log.lastFocus()->object, rowOf(alpha)->languageSelectionButton.data()) << told(log);
    EXPECT_EQ(log.lastFocus()->role, QAccessible::Button);
    EXPECT_EQ(log.lastFocus()->name, shows) << "told with the language chosen";
    EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::Button)).arg(shows));
  }
  test::saveScreenshot(window, "import-language-chosen-by-keys.png");
  {
    // The focus shows on the flat language control, which the style draws without one.
    QPushButton* language = rowOf(alpha)->languageSelectionButton;
    // The button is pictured twice, with the focus and after the focus has gone to Browse files.
    // The two pictures must differ, and nothing else about the button changes between them.
    const QImage focused = language->grab().toImage();
    screen->dropCell->browseFilesButton->setFocus(Qt::TabFocusReason);
    EXPECT_NE(focused, language->grab().toImage()) << "no focus shows";
  }

  // The trash buttons, still named by their files once shown anew; Space on the first, Return on the next.
  ImportFileCell* first = rowOf(alpha);
  ASSERT_TRUE(first && fileRows(*screen).size() == 2);
  EXPECT_EQ(accessibleNameOf(first->removeFileButton), "Delete Alpha.strings");
  EXPECT_EQ(accessibleNameOf(fileRows(*screen)[1]->removeFileButton), "Delete Beta.strings");
  test::AccessibleEventLog log;
  first->removeFileButton->setFocus(Qt::TabFocusReason);
  // Emptied after the focus was set, so the log holds what the removal itself causes. The check
  // for exactly one event below depends on that.
  log.clear();
  QTest::keyClick(first->removeFileButton, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return fileRows(*screen).size() == 1; }));
  QTest::qWait(50);
  // One row is left, that of Beta.strings, and the focus must be on its trash button although the
  // button pressed is gone together with its row.
  EXPECT_EQ(QApplication::focusWidget(), fileRows(*screen)[0]->removeFileButton.data());
  EXPECT_EQ(log.lastFocusSpoken(), QStringLiteral("%1 Delete Beta.strings").arg(int(QAccessible::Button)));
  EXPECT_EQ(log.focusEvents().size(), 1u) << "no control on the way is told";
  log.clear();
  // With the second file deleted there is no next trash button, and the focus goes on to Browse
  // files.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return fileRows(*screen).empty(); }));
  QTest::qWait(50);
  EXPECT_EQ(QApplication::focusWidget(), screen->dropCell->browseFilesButton.data());
  EXPECT_EQ(log.lastFocusSpoken(),
            QStringLiteral("%1 %2").arg(int(QAccessible::Button)).arg(screen->dropCell->browseFilesButton->text()));
}

// The results sheet closed, by Return or Space on Close, a click on its middle or Escape:
// Import, which opened it, has nothing left to import, so the keyboard is on the screen's
// first control, Browse files, told; not on the bar's help button beside Import.
TEST_F(ImportScreens, ClosingTheResultsGivesTheKeyboardToTheScreensFirstControl) {
  const auto dir = test::makeTempDir("import-results-focus");
  std::ofstream(dir / "messages.po") << "msgid \"\"\nmsgstr \"\"\n\"Language: en\\n\"\n\nmsgid \"hello\"\nmsgstr \"Hello\"\n";
  auto screen = makeScreen();
  // Stands in for the file dialog and gives the same file each time. The four rounds can pick it
  // again because an import empties the list.
  screen->documentPicker = [&](QWidget*) { return std::vector<std::string>{(dir / "messages.po").string()}; };
  ui::Window window(std::make_shared<ui::NavigationController>(screen));
  window.resize(900, 700);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  QPushButton* browse = screen->dropCell->browseFilesButton;
  QPushButton* import = screen->macStyleBottomBar->primaryButton;
  for (const char* how : {"Return", "Space", "click", "Escape"}) {
    SCOPED_TRACE(how);
    browse->setFocus(Qt::TabFocusReason);
    QTest::keyClick(browse, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == import && import->isEnabled(); }));
    QTest::keyClick(import, Qt::Key_Return);
    ImportResultsViewController* results = nullptr;
    // Waits until the focus is in the same top-level window as the results, and not just until
    // they are visible. Before that, a key meant for the results could still go to the screen
    // below.
    ASSERT_TRUE(test::waitUntil([&] {
      auto* nav = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
      results = nav ? dynamic_cast<ImportResultsViewController*>(nav->topViewController()) : nullptr;
      return results && results->view()->isVisible() && QApplication::focusWidget() &&
             results->view()->window() == QApplication::focusWidget()->window();
    }));
    QTest::qWait(100);
    if (std::string(how) == "Return") test::saveScreenshot(*results->view()->window(), "import-results-by-keys.png");
    QPushButton* close = results->macStyleBottomBar->cancelButton;
    // What the window gives the keyboard to when a window manager activates it again, as
    // the sheet goes: Import, disabled with nothing left to import, has handed it on.
    ASSERT_TRUE(test::waitUntil([&] { return !import->isEnabled(); }));
    // This is the focus the import window remembers for itself while the results have the
    // keyboard, not the application's focus widget. It has to be Browse files before the results
    // are closed, since the window goes back to it.
    EXPECT_EQ(window.focusWidget(), browse)
        << "kept: " << (window.focusWidget() ? accessibleNameOf(window.focusWidget()) : std::string("nothing"));
    // The button is the bar's cancel button, which on this screen bears the title for closing.
    ASSERT_EQ(close->text(), QString::fromStdString(platform::strings::localized("title_close")));
    test::AccessibleEventLog log;
    if (std::string(how) == "click") {
      QTest::mouseClick(close, Qt::LeftButton);
    } else if (std::string(how) == "Escape") {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
      close->setFocus(Qt::TabFocusReason);
      // Drops the event of putting the focus on Close by hand, so that the log tells just what
      // closing leads to.
      log.clear();
      QTest::keyClick(close, std::string(how) == "Space" ? Qt::Key_Space : Qt::Key_Return);
    }
    ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == browse; }))
        << "the focus is on " << test::spokenFocus().toStdString();
    QTest::qWait(100);
    // Checked again after a pause: the focus has to stay on Browse files and not merely pass over
    // it.
    EXPECT_EQ(QApplication::focusWidget(), browse) << test::spokenFocus().toStdString();
    EXPECT_EQ(log.lastFocusSpoken(), QStringLiteral("%1 %2").arg(int(QAccessible::Button)).arg(browse->text()));
    EXPECT_EQ(test::spokenFocus(), log.lastFocusSpoken());
    // Goes through all events of the round and not just the last, because a short stop on the help
    // button would still be read aloud.
    for (const auto& e : log.focusEvents())
      EXPECT_NE(e.object, screen->macStyleBottomBar->trailingInfoButton.data()) << "the help button was told";
  }
  test::saveScreenshot(window, "import-after-results-closed.png");
}

TEST_F(ImportScreens, AndroidFilesOfSeveralFoldersShowTheirFolders) {
  const auto dir = test::makeTempDir("import-same-names");
  const std::string xml = "<resources><string name=\"hello\">Hello</string></resources>";
  // Three files with the same name and content in different folders, so the folder is the one
  // thing that can tell their rows apart.
  for (const char* folder : {"values", "values-de", "values-pt-rBR"}) {
    fs::create_directories(dir / "app/src/main/res" / folder);
    std::ofstream(dir / "app/src/main/res" / folder / "strings.xml") << xml;
  }
  auto screen = makeScreen();
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(900, 560);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  const auto res = dir / "app/src/main/res";
  dropUrls(screen->dropCell->dragAndDropArea,
           {res / "values/strings.xml", res / "values-de/strings.xml", res / "values-pt-rBR/strings.xml"});
  ASSERT_TRUE(test::waitUntil([&] { return fileRows(*screen).size() == 3; }));
  QTest::qWait(50);
  std::vector<QString> shown;
  for (auto* row : fileRows(*screen)) {
    shown.push_back(row->fileName->text());
    EXPECT_EQ(row->fileName->text(), row->fileName->toolTip());  // wide enough: nothing cut
  }
  // Sorted before comparing, so the order of the rows is left open here. The hyphen sorts before
  // the slash, which is why "values/strings.xml" comes last.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<QString>{"values-de/strings.xml", "values-pt-rBR/strings.xml", "values/strings.xml"}));
  test::saveScreenshot(*screen->view()->window(), "import-same-names.png");

  // In a narrow column the first folders go, the name stays.
  auto* label = fileRows(*screen)[2]->fileName.data();
  // The label is made just wide enough for the shortened name, which is narrower than
  // "values-pt-rBR/strings.xml". The start has to give way to an ellipsis while the file name
  // stays whole, and the tooltip keeps the full text.
  label->resize(label->fontMetrics().horizontalAdvance("…pt-rBR/strings.xml"), label->height());
  const auto text = label->text();
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("…")) && text.endsWith("/strings.xml")) << text.toStdString();
  EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width());
  EXPECT_EQ(label->toolTip(), "values-pt-rBR/strings.xml");
}

// In the centre pane of the smallest main window (the side menu open), with a
// file whose name holds a line break: nothing runs past the pane's sides and
// the name stays on its row's one line.
TEST_F(ImportScreens, TheScreenFitsTheSmallestPaneAndANameKeepsToOneLine) {
  const auto dir = test::makeTempDir("import-narrow");
  // A line break is allowed in a file name here, and it would make a plain label two lines high.
  const auto odd = dir / "two\nlines.po";
  std::ofstream(odd) << "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"a\"\nmsgstr \"b\"\n";
  auto screen = makeScreen();
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(553, 547);  // the centre of an 800 x 605 window beside the side menu
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  dropUrls(screen->dropCell->dragAndDropArea, {odd});
  ASSERT_TRUE(test::waitUntil([&] { return fileRows(*screen).size() == 1; }));
  QTest::qWait(100);
  auto* area = screen->view()->findChild<QScrollArea*>();
  ASSERT_TRUE(area);
  // Both checks are needed. A scroll bar that is merely switched off would leave the content wider
  // than the visible part, with its right side cut off.
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "a sideways scroll bar over the screen";
  EXPECT_LE(area->widget()->width(), area->viewport()->width());
  auto* row = fileRows(*screen).front();
  const QString shown = row->fileName->text();
  EXPECT_FALSE(shown.contains('\n')) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x21B5))) << "the break shows as a sign: " << shown.toStdString();
  // The sign stands in for the break in the row alone; the tooltip keeps the name exactly as the
  // file system has it.
  EXPECT_EQ(row->fileName->toolTip(), QString::fromStdString(odd.filename().string()));
  // The name's rectangle is held against that of each other visible label, all in the row's
  // coordinates. A long name that is not shortened would reach into its neighbour and make the two
  // overlap.
  for (auto* label : row->findChildren<QLabel*>()) {
    if (!label->isVisible() || label == row->fileName) continue;
    const QRect a(row->fileName->mapTo(row, QPoint()), row->fileName->size());
    const QRect b(label->mapTo(row, QPoint()), label->size());
    EXPECT_FALSE(a.intersects(b)) << "the name runs into " << label->text().toStdString();
  }
  test::saveScreenshot(*screen->view()->window(), "import-narrow-pane.png");
}

// Under the dark palette a desktop theme hands the program the file rows, tinted or not, keep their text readable.
TEST_F(ImportScreens, UnderADarkPaletteTheFileRowsStayReadable) {
  // Set before the screen is made and kept until the end of the test, so the rows take their
  // colours from it when they are built.
  test::ApplicationPalette dark(test::darkDesktopPalette());
  const auto dir = test::makeTempDir("import-dark");
  std::vector<std::filesystem::path> files;
  // Two files, because neighbouring rows may have different backgrounds and both kinds need to be
  // looked at.
  for (const char* name : {"de.po", "fr.po"}) {
    files.push_back(dir / name);
    std::ofstream(files.back()) << "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"a\"\nmsgstr \"b\"\n";
  }
  auto screen = makeScreen();
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(553, 547);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  dropUrls(screen->dropCell->dragAndDropArea, files);
  ASSERT_TRUE(test::waitUntil([&] { return fileRows(*screen).size() == 2; }));
  QTest::qWait(100);
  QWidget* top = screen->view()->window();
  // One picture of the whole window serves for all checks, so the places in each row are turned
  // into the window's coordinates first.
  const QImage image = top->grab().toImage();
  for (auto* row : fileRows(*screen)) {
    // A point two pixels into the row's corner lies clear of the texts and gives the background.
    // The name is then measured against that colour, so each row is judged by its own tint.
    // Lightness runs from 0 to 1, and below 0.5 the row counts as dark.
    const QColor behind = test::pixelAt(image, row->mapTo(top, QPoint(2, 2)));
    EXPECT_LT(behind.lightnessF(), 0.5) << row->fileName->text().toStdString() << "'s row is " << behind.name().toStdString();
    const QRect name(row->fileName->mapTo(top, QPoint()), row->fileName->size());
    EXPECT_GT(test::pixelsStandingOut(image, name, behind, 4.5), 10) << row->fileName->text().toStdString();
  }
  test::saveScreenshot(*top, "import-files-dark.png");
}

// The real file dialog, by keys: a file's whole path typed into its name field, whose
// completion list opens over the dialog, and Return. The dialog closes with the file
// taken, the window below is the active one again, the focus is told there (on Import
// once the file is read, or on Browse files while the file still wants a language),
// and the next key acts at once.
TEST_F(ImportScreens, APathTypedIntoTheFileDialogGivesTheKeyboardBack) {
  const auto dir = test::makeTempDir("import-typed-path");
  std::ofstream(dir / "messages.po") << "msgid \"\"\nmsgstr \"\"\n\"Language: en\\n\"\n\nmsgid \"a\"\nmsgstr \"b\"\n";
  // This file names no language, so Import stays disabled after it is read and the focus belongs
  // on Browse files.
  std::ofstream(dir / "strings.json") << R"({"a": "b"})";
  struct Case {
    const char* file;
    bool importable;  // read whole, without a language to choose
  };
  for (const Case& c : {Case{"messages.po", true}, Case{"strings.json", false}}) {
    SCOPED_TRACE(c.file);
    // Each case gets a screen and a window of its own, so the file of the first case is not in the
    // list of the second.
    auto screen = makeScreen();
    std::vector<std::vector<TranslationKeyViewModel>> keysAfter;
    screen->didFinishUpdatingTranslationKeysObserver = [&](const auto& keys) { keysAfter.push_back(keys); };
    ui::Window window(std::make_shared<ui::NavigationController>(screen));
    window.resize(900, 700);
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
    QPushButton* browse = screen->dropCell->browseFilesButton;
    QPushButton* import = screen->macStyleBottomBar->primaryButton;
    browse->setFocus(Qt::TabFocusReason);
    // Set up before the key is pressed, because it is the next dialog to open that gets the path.
    const auto typed = test::typeIntoNextFileDialog(QString::fromStdString((dir / c.file).string()));
    test::AccessibleEventLog log;
    // The key goes to the window and not to a chosen widget, so Qt passes it to whatever has the
    // focus. That is what shows, here and after the dialog, that the keyboard really is where it
    // seems to be.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return typed->answered; }));
    EXPECT_TRUE(typed->listOpened) << "the typed path opens the name's completion list";
    ASSERT_TRUE(test::waitUntil([&] { return fileRows(*screen).size() == 1; })) << "the file is taken";
    QPushButton* expected = c.importable ? import : browse;
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == expected; }))
        << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // Asked at both levels, for widgets and for native windows, as the dialog has to have given
    // back both for the next key to arrive.
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QGuiApplication::focusWindow(), window.windowHandle());
    ASSERT_TRUE(log.lastFocus());
    EXPECT_EQ(log.lastFocus()->object, expected);
    EXPECT_EQ(log.lastFocus()->role, QAccessible::Button);
    EXPECT_EQ(log.lastFocus()->name, expected->text());
    EXPECT_TRUE(log.lastFocus()->state.focused);
    test::saveScreenshot(window, c.importable ? "import-typed-path-po.png" : "import-typed-path-json.png");
    if (c.importable) {
      QTest::keyClick(window.windowHandle(), Qt::Key_Return);
      ASSERT_TRUE(test::waitUntil([&] { return !keysAfter.empty(); })) << "Return imports";
    } else {
      // Emptied so that the event read next is the one caused by Tab. It must be about another
      // control than Browse files, and about the one that has the focus now.
      log.clear();
      QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
      ASSERT_TRUE(log.lastFocus()) << "Tab moves on, told";
      EXPECT_NE(log.lastFocus()->object, browse);
      EXPECT_EQ(log.lastFocus()->object, QApplication::focusWidget());
    }
    EXPECT_EQ(typed->shown, 1) << "the next key does not open the dialog again";
  }
}

// The file type popover by keys, as a screen reader hears it: Return on a file's type opens
// it, and as it opens and after every arrow the last focus event is the framed format, never the list.
TEST_F(ImportScreens, TheFileTypePopoverTellsTheFramedFormatAfterEveryArrow) {
  const auto dir = test::makeTempDir("import-file-type-by-keys");
  std::ofstream(dir / "messages.po") << "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\nmsgid \"a\"\nmsgstr \"b\"\n";
  auto screen = makeScreen();
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(900, 700);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));
  dropUrls(screen->dropCell->dragAndDropArea, {dir / "messages.po"});
  // A row added to the shown list is shown on a later pass of the event loop; until then its
  // type button cannot take the keyboard, and a Return sent to it opens nothing.
  ASSERT_TRUE(test::waitUntil([&] {
    const auto rows = fileRows(*screen);
    return rows.size() == 1 && rows.front()->fileTypeInfoContainer->isVisible();
  }));
  QWidget* sheet = screen->view()->window();
  sheet->activateWindow();
  // The log can tell a focus change only when the window is active, so this comes before the type
  // button is given the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
  QPushButton* type = fileRows(*screen).front()->fileTypeInfoContainer;
  type->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(type->hasFocus());
  test::AccessibleEventLog log;
  QTest::keyClick(type, Qt::Key_Return);
  FileTypeSelectionViewController* types = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    types = dynamic_cast<FileTypeSelectionViewController*>(screen->presentedViewController());
    return types && types->isViewLoaded() && QApplication::focusWidget() == types->mainView.data();
  }));
  QListWidget* list = types->mainView;
  // Checks what was last told against the list's current row. Pending events are handled first, so
  // an event still in the queue is counted. The role has to be that of a list item: a focus event
  // for the list as a whole would leave a screen reader without the format's name.
  const auto toldFormat = [&](const std::string& after) {
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->currentItem()) << after;
    const auto told = log.lastFocus();
    ASSERT_TRUE(told) << after;
    EXPECT_EQ(told->role, QAccessible::ListItem) << after << ": " << told->name.toStdString();
    EXPECT_EQ(told->name, list->currentItem()->text()) << after;
    EXPECT_TRUE(told->state.focused) << after;
  };
  ASSERT_TRUE(test::waitUntil([&] { return log.lastFocus().has_value(); }));
  toldFormat("opening");
  EXPECT_EQ(list->currentItem()->text().toStdString(), description(SupportedImportFile::poFile)) << "the file's own";
  // Starting from the PO file, two rows down and three up end one row above it. The list has
  // formats on both sides, so each key really moves and the row must differ from the one before.
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}) {
    const int from = list->currentRow();
    QTest::keyClick(list, key);
    ASSERT_NE(list->currentRow(), from);
    toldFormat(std::string(key == Qt::Key_Down ? "Down" : "Up") + " to row " + std::to_string(list->currentRow()));
  }
  test::saveScreenshot(*list->window(), "import-file-type-by-keys.png");
  QTest::keyClick(list, Qt::Key_Escape);  // an arrow chose nothing: the format stays
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
  // The framed row was no longer the PO file when Escape was pressed, so a popover that took over
  // the framed format on closing would fail here.
  EXPECT_EQ(std::get<ImportFileViewModel>(fileSectionRows(*screen->importAdapter)[0]).supportedImportFile,
            SupportedImportFile::poFile);
}

}  // namespace
}  // namespace tavrine
