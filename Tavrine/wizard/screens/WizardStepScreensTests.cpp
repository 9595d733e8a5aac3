// The language and file-format steps in a window: cards and rows picked with the
// mouse, Next with the choice, Go back with none.

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/wizard/screens/FileFormatsViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;

// A serial scheduler whose work runs only when the test says so, on the test's thread:
// it holds an answer back until the user has acted.
class HeldScheduler final : public rx::Scheduler {
 public:
  // Only queues, never runs the work inside the call. The Disposable returned is not tied to the
  // work, so disposing it takes nothing out of the queue.
  rx::Disposable schedule(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    return rx::Disposable::create();
  }
  // The delay is dropped: delayed work waits its turn in the queue like any other, so no test has
  // to sit out a timer.
  rx::Disposable scheduleAfter(rx::Duration, std::function<void()> work) override { return schedule(std::move(work)); }
  bool isSerial() const override { return true; }
  // Runs what is queued, and what that queues, until nothing is left.
  void runAll() {
    // Ends only once the work stops queuing more work.
    while (runOne()) {
    }
  }
  // Runs the oldest piece of work and tells whether there was one.
  bool runOne() {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return false;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Called with the mutex released, because the work may call schedule, which locks the same
    // mutex and would deadlock.
    work();
    return true;
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

// The service translates from English into French and German.
struct TwoLanguageService : GengoTranslationFeasibility {
  TranslatablePairs translatablePairs() const override { return {}; }
  // Any base language but English gets no answer.
  std::optional<GengoLangAndGrade> sourceLangAndGrade(const KnownLanguage& base) override {
    if (base.localeId != "en") return std::nullopt;
    return GengoLangAndGrade{"en", LanguageMappingGrade::perfectMatch};
  }
  // The source is ignored. English gets no answer as a target, so a project in English, German and
  // French offers two languages to order, not three.
  std::optional<GengoLangAndGrade> targetLangAndGrade(const std::string&, const KnownLanguage& target) override {
    if (target.localeId != "fr" && target.localeId != "de") return std::nullopt;
    return GengoLangAndGrade{target.localeId, LanguageMappingGrade::perfectMatch};
  }
  GengoMappingsResult languageMappings(const KnownLanguage&, const std::vector<KnownLanguage>&) override { return {}; }
};

class WizardStepScreens : public ::testing::Test {
 protected:
  // Runs once before the tests: the main scheduler has to be installed before a screen binds to
  // it, and the fixed locale keeps language names and their order independent of the machine.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // The caller sets the workflow and the observer first, since the views built on showing read the
  // workflow only once. After this call mainCollectionView and the bottom bar can be used.
  void show(const std::shared_ptr<WizardStepScreen>& screen) {
    screen->setWizardStep(WizardStep::selectLanguage);
    nav = std::make_shared<ui::NavigationController>(screen);
    window = std::make_unique<ui::Window>(nav);
    window->resize(760, 640);
    window->makeKeyAndVisible();
  }
  // An order's language page for a project in English, German and French, its
  // adapter's and screen's work held until the test runs it.
  struct OrderLanguages {
    std::shared_ptr<HeldScheduler> held;
    std::shared_ptr<ProjectLangsAdapter> adapter;
    std::shared_ptr<ProjectLangsViewController> screen;
  };
  // The cards stand in section 1: German at {1,0} and French at {1,1}.
  OrderLanguages showOrderLanguages() {
    auto project = scope->project.value();
    project.baseLanguage = LanguageProviderImpl::makeKnownLanguage("en", SupportedBaseLanguage::English);
    project.additionalLanguages = {LanguageProviderImpl::makeKnownLanguage("de", SupportedBaseLanguage::German),
                                   LanguageProviderImpl::makeKnownLanguage("fr", SupportedBaseLanguage::French)};
    scope->project.accept(project);
    // One queue serves both schedulers of the adapter and the screen, so all their work runs in a
    // single order and only when the test calls for it.
    auto held = std::make_shared<HeldScheduler>();
    auto adapter = std::make_shared<ProjectLangsAdapter>(held, held, scope, permissions,
                                                         std::make_shared<TwoLanguageService>());
    auto screen = std::make_shared<ProjectLangsViewController>(held, adapter);
    screen->workflow = ViewWorkflow::orderCreation;
    // After workflow is set, because it is the workflow that gets passed on to the adapters.
    screen->applyWorkflowToAdapters();
    screen->languagesSelectionObserver = [this](const EntityPayload& p) { sent.push_back(p); };
    show(screen);
    return {held, adapter, screen};
  }
  void click(ui::CollectionView& view, ui::IndexPath path, Qt::KeyboardModifiers modifiers = {}) {
    // Scrolled first, because a click outside the viewport would miss the item; the offset below
    // must be read after that. rectForItem counts from the top of the content and the mouse from
    // the top of the viewport: an item centred at y 900 with the list scrolled by 600 is clicked
    // at y 300.
    view.scrollToItem(path);
    const QPoint offset(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.rectForItem(path).center() - offset);
  }

  // A real background queue, for the tests that need nothing held back. What it does shows up some
  // time later, hence their waitUntil calls.
  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  std::vector<EntityPayload> sent;
  // Declared after sent, so that the window and the controller are destroyed before the vector the
  // screens' observers write to.
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

// The cards are the base language and then the additional ones: en, fr_FR, ja, pt_BR at {1,0} to
// {1,3}.
TEST_F(WizardStepScreens, LanguagesGoForwardInCardOrderAndBackWithNone) {
  auto project = scope->project.value();
  project.baseLanguage = LanguageProviderImpl::makeKnownLanguage("en", SupportedBaseLanguage::English);
  project.additionalLanguages = {LanguageProviderImpl::makeKnownLanguage("fr_FR", SupportedBaseLanguage::French),
                                 LanguageProviderImpl::makeKnownLanguage("ja", SupportedBaseLanguage::Japanese),
                                 LanguageProviderImpl::makeKnownLanguage("pt_BR", SupportedBaseLanguage::Portuguese)};
  scope->project.accept(project);
  // No translation service here: the export template offers all four project languages without
  // asking for translatable pairs.
  auto adapter = std::make_shared<ProjectLangsAdapter>(generic, generic, scope, permissions, nullptr);
  adapter->transactionMode = TransactionMode::create;
  auto screen = std::make_shared<ProjectLangsViewController>(generic, adapter);
  screen->workflow = ViewWorkflow::exportTemplateCreation;
  screen->applyWorkflowToAdapters();
  screen->languagesSelectionObserver = [this](const EntityPayload& p) { sent.push_back(p); };
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  // Waits for the ticks as well as the cards, because the default choice can arrive after the
  // cards show.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(1) == 4 && view->indexPathsForSelectedItems().size() == 4; }));
  QPushButton* next = screen->macStyleBottomBar->primaryButton;
  QPushButton* back = screen->macStyleBottomBar->cancelButton;
  EXPECT_TRUE(test::waitUntil([&] { return next->isEnabled(); }));
  EXPECT_TRUE(back->isVisible());
  EXPECT_TRUE(screen->allOrNoneSelector->isVisible());
  test::saveSettledScreenshot(*window, "wizard-languages.png");

  // Control-click takes Japanese out; Next sends the rest in card order.
  click(*view, {1, 2}, Qt::ControlModifier);
  // The list changes at the click, the adapter only later on its own queue, so its count is waited
  // for.
  ASSERT_TRUE(test::waitUntil([&] { return adapter->chosenLanguages().size() == 3; }));
  QTest::mouseClick(next, Qt::LeftButton);
  // The observer is called within the click, so there is nothing to wait for.
  ASSERT_EQ(sent.size(), 1u);
  std::vector<std::string> forward;
  for (const auto& item : sent[0].data) forward.push_back(item.as<KnownLanguage>()->localeId);
  EXPECT_EQ(forward, (std::vector<std::string>{"en", "fr_FR", "pt_BR"}));
  EXPECT_EQ(sent[0].navigationIntent, NavigationIntent::goForward);
  EXPECT_EQ(sent[0].entityType, EntityType::language);
  EXPECT_EQ(sent[0].wizardStep, WizardStep::selectLanguage);

  // None, then Go back: no languages, backwards.
  screen->allOrNoneButton->delegate.lock()->didSelectAllOrNoneAction(AllOrNoneAction::none);
  // With nothing chosen the form is no longer valid, which turns Next off; Go back must still work
  // in that state.
  EXPECT_TRUE(test::waitUntil([&] { return !next->isEnabled(); }));
  QTest::mouseClick(back, Qt::LeftButton);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[1].data.empty());
  EXPECT_EQ(sent[1].navigationIntent, NavigationIntent::goBack);
}

// An order starts with every language chosen, shown once the cards are there. A click on
// French before that reaches the list orders French only: the late default neither ticks
// German again nor keeps it in the order.
TEST_F(WizardStepScreens, AnOrderLanguageClickedBeforeTheDefaultShowsIsTheChoice) {
  // Named one by one: clang 14's lambdas cannot capture structured bindings.
  const auto shown = showOrderLanguages();
  const auto& held = shown.held;
  const auto& adapter = shown.adapter;
  const auto& screen = shown.screen;
  ui::CollectionView* view = screen->mainCollectionView;
  // Until the cards show; the restoring of the chosen rows they trigger stays queued.
  ASSERT_TRUE(test::waitUntil([&] {
    // The order matters: main-thread work is delivered first, then the cards are looked for, and
    // only if they are missing does the held queue run. With runAll ahead of the check, the
    // default choice could be restored in the same round and the early click could no longer be
    // tested.
    QCoreApplication::processEvents();
    if (view->numberOfItems(1) == 2) return true;
    held->runAll();
    return false;
  }));
  // Proves that the default has not reached the list yet; otherwise the click below would untick
  // French instead of ticking it.
  ASSERT_TRUE(view->indexPathsForSelectedItems().empty());
  click(*view, {1, 1});  // French, a plain click
  // Lets the click and the late default run now, in the order they were queued.
  held->runAll();
  QPushButton* next = screen->macStyleBottomBar->primaryButton;
  EXPECT_TRUE(test::waitUntil([&] {
    // Work passes to and fro between the held queue and the main thread, so the queue is run again
    // in each round of waiting.
    held->runAll();
    return next->isEnabled() && adapter->chosenLanguages().size() == 1;
  }));
  // The list and the adapter are checked separately, since a late default could be kept off the
  // cards and still stay chosen in the adapter.
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{{1, 1}}));
  ASSERT_EQ(adapter->chosenLanguages().size(), 1u);
  EXPECT_EQ(adapter->chosenLanguages().front().localeId, "fr");
  test::saveSettledScreenshot(*window, "wizard-order-language-clicked-early.png");
  QTest::mouseClick(next, Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  // One language only: German would be a second entry if the default had won.
  ASSERT_EQ(sent[0].data.size(), 1u);
  EXPECT_EQ(sent[0].data[0].as<KnownLanguage>()->localeId, "fr");
}

// Next right after a click sends the cards the list shows ticked, though the adapter
// has not yet heard of the click.
TEST_F(WizardStepScreens, NextRightAfterAClickSendsTheCardsTicked) {
  // Named one by one: clang 14's lambdas cannot capture structured bindings.
  const auto shown = showOrderLanguages();
  const auto& held = shown.held;
  const auto& adapter = shown.adapter;
  const auto& screen = shown.screen;
  ui::CollectionView* view = screen->mainCollectionView;
  QPushButton* next = screen->macStyleBottomBar->primaryButton;
  // Both come chosen.
  ASSERT_TRUE(test::waitUntil([&] {
    // Unlike the test before, everything runs here until the default shows on both cards, so the
    // click that follows unticks one.
    held->runAll();
    QCoreApplication::processEvents();
    return view->indexPathsForSelectedItems().size() == 2 && next->isEnabled();
  }));
  click(*view, {1, 0});  // German unticked, French alone, the adapter's part of it held back
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{{1, 1}}));
  // Still two: this shows that the adapter has not heard of the click, so the single language sent
  // below can only come from the list.
  ASSERT_EQ(adapter->chosenLanguages().size(), 2u);
  QTest::mouseClick(next, Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].data.size(), 1u);
  EXPECT_EQ(sent[0].data[0].as<KnownLanguage>()->localeId, "fr");
  // Lets the held click reach the adapter while the screen is still there.
  held->runAll();
}

TEST_F(WizardStepScreens, FormatsShowTheEarlierFormatAndSendThePickedOne) {
  auto adapter = std::make_shared<FileFormatsAdapter>(generic);
  // Given before the screen is shown, as the choice made earlier that the list has to restore.
  adapter->alreadySelectedFileFormatIds = {std::string(identity(SupportedExportFile::xcodeStringCatalog))};
  auto screen = std::make_shared<FileFormatsViewController>(generic, adapter);
  screen->workflow = ViewWorkflow::exportTemplateCreation;
  screen->fileFormatsSelectionObserver = [this](const EntityPayload& p) { sent.push_back(p); };
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  // {16, 1} is the string catalog's row. The wait is needed because the adapter works on the
  // background queue.
  ASSERT_TRUE(test::waitUntil([&] { return view->isSelected({16, 1}); }));
  QPushButton* next = screen->macStyleBottomBar->primaryButton;
  EXPECT_TRUE(test::waitUntil([&] { return next->isEnabled(); }));
  test::saveSettledScreenshot(*window, "wizard-file-formats.png");

  click(*view, {19, 0});  // CSV, in "Other"
  // Once the relay holds CSV the adapter has taken the click, and the checks below can look at
  // what became of the earlier format.
  ASSERT_TRUE(test::waitUntil([&] { return adapter->selectedFileFormatRelay.value() == SupportedExportFile::csv; }));
  // Only one format may be chosen: the old one must leave both the list's selection and the
  // adapter's active ids, or two rows would look picked.
  EXPECT_FALSE(view->isSelected({16, 1}));
  EXPECT_FALSE(adapter->activeItemIds.count(std::string(identity(SupportedExportFile::xcodeStringCatalog))));
  click(*view, {15, 0});  // a title takes no selection
  // CSV stays selected, so a click on a title does not clear the choice either.
  EXPECT_TRUE(view->isSelected({19, 0}));
  QTest::mouseClick(next, Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].data.size(), 1u);
  // The payload carries the format as an enum value, not as its id string.
  EXPECT_EQ(*sent[0].data[0].as<SupportedExportFile>(), SupportedExportFile::csv);
  EXPECT_EQ(sent[0].entityType, EntityType::exportFileFormat);
}

// Binds one cell by hand, without a list or a window, to see what a cell keeps from the option it
// showed before.
TEST_F(WizardStepScreens, FormatCardShowsTheFormatAndLeavesTheClickToTheList) {
  auto adapter = std::make_shared<FileFormatsAdapter>(generic);
  adapter->alreadySelectedFileFormatIds = {std::string(identity(SupportedExportFile::androidXml))};
  adapter->loadFormats();
  const auto& android = adapter->formats(FileFormatsSection::androidOptions);
  const auto at = std::find(android.begin(), android.end(), SupportedExportFile::androidXml);
  // Must hold before the subtraction below: with end() the path would point one row past the last
  // format.
  ASSERT_NE(at, android.end());
  // The row is looked up rather than written as a number, so the test still holds when the
  // section's formats change order.
  const ui::IndexPath path{static_cast<int>(FileFormatsSection::androidOptions), static_cast<int>(at - android.begin())};

  std::unique_ptr<OptionWCheckmarkCell> cell(loadCellFromNib<OptionWCheckmarkCell>());
  cell->resize(360, 44);
  cell->show();
  // Counts selecting and deselecting alike, so a tap that gets through is noticed whichever way
  // the cell takes it.
  struct Taps : IdentifiableOptionWithNameDelegate {
    int count = 0;
    void didSelectOption(const IdentifiableOptionWithName&) override { ++count; }
    void didDeselectOption(const IdentifiableOptionWithName&) override { ++count; }
  };
  // Held by the test to its end, so a count of 0 means that the cell no longer calls this
  // delegate, not that the delegate has died.
  auto taps = std::make_shared<Taps>();
  // Stands for a reused cell: it first shows a Zip option that reports to taps, and the binding
  // that follows has to replace the label, the mark and the delegate.
  cell->configure(SelectableOptionViewModel{{"zip", "Zip archive", "Why"}, false, false, true}, taps);
  bindFileFormatCell(adapter, *cell, path);
  EXPECT_EQ(cell->optionLabel->text().toStdString(), platform::strings::localized("file_format_android_strings"));
  // One format per template: a radio mark.
  EXPECT_EQ(cell->checkmark->imageName(), "icon_radio_button_selected");
  EXPECT_FALSE(cell->infoButton->isVisible());
  QTest::mouseClick(cell->cardBackground, Qt::LeftButton);  // the earlier option's tap is gone
  EXPECT_EQ(taps->count, 0);
  // The mark is unchanged after the click: the cell does not toggle itself and leaves selection to
  // the list.
  EXPECT_EQ(cell->checkmark->imageName(), "icon_radio_button_selected");
  ASSERT_TRUE(cell->viewModel1);
  EXPECT_EQ(cell->viewModel1->option, exportFormatOption(SupportedExportFile::androidXml));
  // The option's id is the same identity string that alreadySelectedFileFormatIds holds, so an
  // earlier choice can be matched to its option.
  EXPECT_EQ(exportFormatOption(SupportedExportFile::androidXml).id, identity(SupportedExportFile::androidXml));
  EXPECT_EQ(exportFormatOption(SupportedExportFile::csv).name, platform::strings::localized("file_format_csv"));
}

}  // namespace
}  // namespace tavrine
