// The keyboard road through the wizards and the API keys: each page heard by its first control,
// each way out by keys.

#include "Tavrine/e2e/KeyboardRoadTestSupport.h"

namespace tavrine {
namespace keyboard_road {

// A suite of its own: a ctest entry, run beside the other roads.
class KeyboardRoadWizard : public KeyboardRoad {};

// The Git integrations by keys in the real window: the list frames its create card, Return opens
// the wizard on its first step's provider choice, told alone; My profile from the side menu over
// the wizard closes by Escape back on My profile, told once (not on the wizard's page).
TEST_F(KeyboardRoadWizard, TheGitWizardOpensOnItsFirstControlAndASheetOverItGivesTheFocusBack) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Git integrations"));
  IntegrationsViewController* integrations = nullptr;
  ROAD_STEP(eventually([&] {
    integrations = dynamic_cast<IntegrationsViewController*>(center());
    return integrations && focused() == integrations->mainCollectionView.data();
  })) << describeFocus().toStdString();
  ROAD_STEP(eventually([&] { return test::spokenFocus().startsWith(QStringLiteral("%1 Create a new git integration").arg(int(QAccessible::ListItem))); }))
      << "the list frames its only row, the create card: " << test::spokenFocus().toStdString();
  told = std::make_unique<test::AccessibleEventLog>();
  changingScreen();
  press(Qt::Key_Return);
  CreateGitIntegrationViewController* wizard = gitWizardShown();
  ROAD_STEP(wizard) << describeFocus().toStdString();
  landedOn("git-wizard", wizard->view());
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "the wizard opened telling more or less than its first control";
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 GitHub").arg(int(QAccessible::CheckBox)));
  shot("git-wizard-opened-by-keys");

  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("my_profile"))), &passed, 40))
      << passed.join(", ").toStdString();
  QPointer<QWidget> opener = focused();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 2 && focused() && focused()->window() != window; }))
      << "My profile opens over the wizard: " << describeFocus().toStdString();
  test::AccessibleEventLog log;
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 1 && focused() == opener.data(); }))
      << "closed, the focus is back on My profile: " << describeFocus().toStdString();
  QTest::qWait(300);
  QStringList heard;
  for (const auto& e : log.focusEvents()) heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
  EXPECT_EQ(heard.join(", ").toStdString(), test::spokenFocus().toStdString()) << "one focus, on its opener";

  // A password typed on My profile: Escape asks first (heard in the question); Escape on the
  // question keeps the sheet and the password; "Do not save" closes it, back on My profile.
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 2 && focused() && focused()->window() != window; }))
      << describeFocus().toStdString();
  QWidget* sheet = focused()->window();
  auto* segments = sheet->findChild<QTabBar*>("profileSegment");
  auto* password = sheet->findChild<QLineEdit*>("currentPasswordTextField");
  ROAD_STEP(segments && password);
  // Right on the segments to the password's (a segment shown may take the keyboard to its field).
  for (int i = 0; i < 4 && segments->currentIndex() != segments->count() - 1; ++i) {
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == segments; }, &passed, 20, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Right);
  }
  ROAD_STEP(segments->currentIndex() == segments->count() - 1);
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == password; }, &passed, 20)) << passed.join(", ").toStdString();
  type("compiler at sea 1952");
  const auto question = [&] {
    for (QWidget* w : e2e::windowsOf(window))
      if (w != window && w != sheet && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  log.clear();
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return question() && focused() && focused()->window() == question(); }))
      << "Escape over a typed password asks first: " << describeFocus().toStdString();
  ROAD_STEP(log.lastFocus() && log.lastFocus()->role == QAccessible::Button) << log.lastFocusSpoken().toStdString();
  shot("profile-escape-asks");
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !question() && focused() == password; })) << describeFocus().toStdString();
  EXPECT_EQ(password->text(), QStringLiteral("compiler at sea 1952")) << "kept";
  EXPECT_TRUE(sheet->isVisible());
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return question() && focused() && focused()->window() == question(); }));
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("do_not_save"))), &passed, 6))
      << passed.join(", ").toStdString();
  log.clear();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 1 && focused() == opener.data(); }))
      << "closed, back on My profile: " << describeFocus().toStdString();
  QTest::qWait(300);
  heard.clear();
  for (const auto& e : log.focusEvents())
    if (e.window == window) heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
  EXPECT_EQ(heard.join(", ").toStdString(), test::spokenFocus().toStdString()) << "one focus, on its opener";
}

// The order wizard by keys, page by page to the quote (which this backend cannot give) and back:
// each page change is heard as the new page's first control alone, and Tab and Backtab walk on
// from there. The scope page's Next, pressed by Return, left the keyboard on itself, hidden.
TEST_F(KeyboardRoadWizard, TheOrderWizardsPagesTakeTheKeyboardForwardAndBackEachHeardByItsFirstControl) {
  ProjectActionViewController* actions = nullptr;
  CreateOrderViewController* wizard = nullptr;
  std::unique_ptr<test::AccessibleEventLog> opening;
  ASSERT_NO_FATAL_FAILURE(toTheOrderWizardsScope(actions, wizard, opening));
  QStringList passed;
  {
    // The scope's count is heard with its number (or that it is counted), never as a bare title.
    const QString title = QString::fromStdString(platform::strings::localizedFormat("selected_number_of_keys_for_task", {std::string()})).trimmed();
    QStringList bare;
    const auto told = [](const test::AccessibleEventLog::Told& e) {
      return QStringLiteral("%1 %2 \"%3\" (%4)")
          .arg(int(e.type))
          .arg(int(e.role))
          .arg(e.name, e.alive ? e.alive->metaObject()->className() : "gone");
    };
    for (const auto& e : opening->focusEvents())
      if (e.name.trimmed() == title) bare << told(e);
    for (const auto& e : opening->others(QAccessible::NameChanged))
      if (e.name.trimmed() == title) bare << told(e);
    EXPECT_EQ(bare.join(", ").toStdString(), "") << "heard without its count";
    opening.reset();
  }
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->pageNextButton.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  shot("order-wizard-scope");
  {
    // The scope page's list is heard as the step it makes.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(wizard->manageFiltersVC->mainCollectionView.data());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name).toStdString(), localized("select_scope"));
  }
  told = std::make_unique<test::AccessibleEventLog>();

  // Each page: heard by its first control alone, Tab and Backtab move from it, the bar's button acts by Return.
  // Each step builds its page anew and the window hears of it later, so the page is read while waiting.
  const auto onPage = [&](const std::string& name, const auto& pageNow) {
    std::shared_ptr<BaseViewController> page;
    ROAD_STEP(eventually([&] {
      page = pageNow();
      return page && wizard->shownPage == page && page->view()->isVisible();
    })) << name;
    landedOn(name, page->view());
    QWidget* first = focused();
    ROAD_STEP(first && first->isVisible() && page->view()->isAncestorOf(first)) << name << ": " << describeFocus().toStdString();
    focusIsNamed(name.c_str());
    EXPECT_FALSE(wizard->pageNextButton->isVisible() && wizard->shownPage != wizard->manageFiltersVC) << name;
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused() && focused() != first && focused()->isVisible()) << name << ": Tab moved nothing";
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), first) << name << ": Backtab";
    shot(name);
  };
  const auto barButton = [&](const std::shared_ptr<BaseViewController>& page, bool next) {
    QPushButton* b = next ? page->macStyleBottomBar->primaryButton : page->macStyleBottomBar->cancelButton;
    ROAD_STEP(eventually([&] { return b->isEnabled(); })) << describeScreen();
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == b; }, &passed, 30)) << passed.join(", ").toStdString();
    changingScreen();
    press(Qt::Key_Return);
  };

  changingScreen();
  press(Qt::Key_Return);
  ASSERT_NO_FATAL_FAILURE(onPage("order-languages", [&] { return wizard->projectLangsVC; }));
  {
    // Tab walks the languages page as it reads: All and None above the list, then the list.
    SegmentedControl* allOrNone = wizard->projectLangsVC->allOrNoneButton->segmentedControl;
    QWidget* list = wizard->projectLangsVC->mainCollectionView;
    const QString all = capitalized(QString::fromStdString(localized("common_all")));
    const QString none = capitalized(QString::fromStdString(localized("common_none")));
    EXPECT_EQ(focused(), allOrNone->segmentButton(0)) << describeFocus().toStdString();
    EXPECT_TRUE(test::spokenFocus().endsWith(QStringLiteral(" ") + all)) << test::spokenFocus().toStdString();
    told->clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), allOrNone->segmentButton(1)) << describeFocus().toStdString();
    EXPECT_TRUE(told->lastFocusSpoken().endsWith(QStringLiteral(" ") + none)) << told->lastFocusSpoken().toStdString();
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused() == list || list->isAncestorOf(focused())) << describeFocus().toStdString();
    ASSERT_TRUE(told->lastFocus());
    EXPECT_TRUE(told->lastFocus()->object == list || list->isAncestorOf(qobject_cast<QWidget*>(told->lastFocus()->object)))
        << told->lastFocusSpoken().toStdString();
    focusIsNamed("Tab from None");
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), allOrNone->segmentButton(1)) << describeFocus().toStdString();
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), allOrNone->segmentButton(0)) << describeFocus().toStdString();
    told->clear();
  }
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->projectLangsVC, true));
  ASSERT_NO_FATAL_FAILURE(onPage("order-options", [&] { return wizard->orderAddonsVC; }));
  EXPECT_TRUE(test::spokenFocus().startsWith(QStringLiteral("%1 %2").arg(int(QAccessible::CheckBox)).arg(
      QString::fromStdString(localized("order_addon_pro_level")))))
      << test::spokenFocus().toStdString();
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->orderAddonsVC, true));
  // The quote: this backend has no keys of the service, and says so; OK gives the page the keyboard.
  ROAD_STEP(eventually([&] { return wizard->getQuoteVC && focused() && focused()->window() != window; }, 10))
      << describeScreen();
  shot("order-quote-error");
  ROAD_STEP(buttonShowing(QString::fromStdString(localized("common_ok")))(focused())) << describeFocus().toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return focused() && focused()->isVisible() && wizard->getQuoteVC->view()->isAncestorOf(focused()); }))
      << describeFocus().toStdString();
  focusIsNamed("the quote's error");
  told->clear();
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->getQuoteVC, false));
  ASSERT_NO_FATAL_FAILURE(onPage("order-options-again", [&] { return wizard->orderAddonsVC; }));
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->orderAddonsVC, false));
  ASSERT_NO_FATAL_FAILURE(onPage("order-languages-again", [&] { return wizard->projectLangsVC; }));
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->projectLangsVC, false));
  ROAD_STEP(eventually([&] { return wizard->shownPage == wizard->manageFiltersVC && wizard->pageNextButton->isVisible(); }));
  landedOn("order-scope-again", wizard->manageFiltersVC->view());
  EXPECT_TRUE(focused() && wizard->manageFiltersVC->view()->isAncestorOf(focused())) << describeFocus().toStdString();
  shot("order-wizard-scope-again");
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "page changes that told more or less than one named control";
}

// The API keys by keys: the list tells its current row as it opens, its header is no stop; a new
// key's scope rows are check boxes heard ticked or not; a key's Inspect is named by the key, and
// opens an inspection that takes the keyboard and whose scope rows Tab reaches, heard checked.
TEST_F(KeyboardRoadWizard, TheApiKeysListFormAndInspectionAreHeardByKeys) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  told = std::make_unique<test::AccessibleEventLog>();
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "API keys"));
  auto* keys = centerIs<ManageApiKeysViewController>();
  ROAD_STEP(keys);
  platform::ui::CollectionView* list = keys->mainCollectionView;
  landedOn("api-keys", keys->view());
  ROAD_STEP(eventually([&] { return list->hasFocus() && list->currentCell(); })) << describeFocus().toStdString();
  EXPECT_EQ(test::spokenFocus(), toldAs(list->currentCell())) << "the list tells its current row as it opens";
  ROAD_STEP(qobject_cast<CreateNewCCell*>(list->currentCell())) << "no key yet: the create card";
  shot("api-keys-empty");

  // A new key: the name typed, the scope rows ticked by Space and heard so, Save.
  changingScreen();
  press(Qt::Key_Return);
  std::shared_ptr<CreateApiKeyViewController> form;
  ROAD_STEP(eventually([&] { return (form = keys->inspectorVC.lock()) && form->view()->isVisible(); })) << describeScreen();
  landedOn("api-key-form", form->view());
  ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && form->view()->isAncestorOf(focused()); }))
      << describeFocus().toStdString();
  type("ci-build");
  const QString importKeys = QString::fromStdString(name(ApiAccessScope::importKeys));
  const auto onScope = [&](QWidget* w) {
    auto* card = qobject_cast<OptionWCheckmarkCell*>(w->parentWidget());
    return card && w == card->cardBackground.data() && e2e::plainText(card->optionLabel) == importKeys;
  };
  ROAD_STEP(tabUntil(onScope, &passed, 10)) << passed.join(", ").toStdString();
  const auto heard = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::CheckBox)).arg(importKeys));
  EXPECT_TRUE(heard(focused())->state().checkable);
  EXPECT_FALSE(heard(focused())->state().checked);
  press(Qt::Key_Space);
  EXPECT_TRUE(heard(focused())->state().checked) << "ticked by Space, heard checked";
  shot("api-key-form-import-ticked");
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_save"))), &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  // The key, once: its window's button by Return.
  ROAD_STEP(eventually([&] { return focused() && focused()->window() != window; }, 10)) << describeScreen();
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("title_i_saved_the_key"))), &passed, 6))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  window->activateWindow();
  ROAD_STEP(QTest::qWaitForWindowActive(window));
  ROAD_STEP(eventually([&] { return focused() && focused()->window() == window; }));

  // The list: the header is never current; Inspect names its key.
  ApiKeyCell* row = nullptr;
  ROAD_STEP(eventually([&] {
    if (dynamic_cast<ManageApiKeysViewController*>(center()) != keys) return false;
    row = list->numberOfSections() > 1 && list->numberOfItems(1) == 1 ? qobject_cast<ApiKeyCell*>(list->cellForItem({1, 0})) : nullptr;
    return row && row->inspectButton->isVisible();
  })) << describeScreen();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == list; }, &passed, 30)) << passed.join(", ").toStdString();
  for (int i = 0; i < 4; ++i) {
    press(Qt::Key_Up);
    EXPECT_FALSE(qobject_cast<ApiKeyHeaderCell*>(list->currentCell())) << "the header is framed";
  }
  EXPECT_EQ(list->currentCell(), row);
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == row->inspectButton.data(); }, &passed, 10)) << passed.join(", ").toStdString();
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2 ci-build").arg(int(QAccessible::Button)).arg(
      QString::fromStdString(localized("common_inspect"))));
  EXPECT_EQ(heard(row->deleteButton)->text(QAccessible::Name).toStdString(), localized("title_revoke") + " ci-build");
  shot("api-keys-inspect-focused");
  changingScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] {
    return (form = keys->inspectorVC.lock()) && form->view()->isVisible() &&
           form->createApiKeyAdapter->transactionMode() == TransactionMode::update;
  })) << describeScreen();
  landedOn("api-key-inspection", form->view());
  ROAD_STEP(focused() && form->view()->isAncestorOf(focused())) << describeFocus().toStdString();
  ROAD_STEP(tabUntil(onScope, &passed, 10)) << passed.join(", ").toStdString();
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::CheckBox)).arg(importKeys));
  EXPECT_TRUE(heard(focused())->state().checked) << "the key's scope is heard checked";
  press(Qt::Key_Space);
  EXPECT_TRUE(heard(focused())->state().checked) << "an inspection changes nothing";
  shot("api-key-inspection");
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "screen changes that told more or less than one named control";
}

// A wizard whose first step has the window toolbar's Go back, and the list that opens it.
struct GoBackWizard {
  const char* name;
  QString (*action)();  // on the project's actions, to the list
  bool (*isList)(platform::ui::ViewController*);
  // By keys from the list onto its "Create a new ..." card.
  bool (*toTheCreateCard)(platform::ui::ViewController* list, QStringList& passed);
  bool (*firstStepShown)(platform::ui::ViewController*);
  int backtabs;
  bool toldAsGoBack;
  const char* shot;
};

class KeyboardRoadGoBack : public KeyboardRoad, public ::testing::WithParamInterface<GoBackWizard> {};

// The window toolbar's Go back on a wizard's first step: Space, as Return, leaves the wizard for
// the list that opened it.
TEST_P(KeyboardRoadGoBack, TheWindowsGoBackOnTheWizardsFirstStepActsBySpaceAndReturn) {
  const GoBackWizard& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, c.action()));
  platform::ui::ViewController* list = nullptr;
  ROAD_STEP(eventually([&] { return c.isList(list = center()); }));
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
    ROAD_STEP(c.toTheCreateCard(list, passed)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return c.firstStepShown(center()); }));
    ROAD_STEP(tabUntil(windowsGoBack(), &passed, c.backtabs, true)) << passed.join(", ").toStdString();
    if (c.toldAsGoBack) {
      EXPECT_EQ(test::spokenFocus(),
                QStringLiteral("%1 %2").arg(int(QAccessible::Button)).arg(QString::fromStdString(localized("go_back"))));
    }
    if (key == Qt::Key_Space && c.shot) shot(c.shot);
    press(key);
    ROAD_STEP(eventually([&] { return center() == list; })) << describeScreen();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wizards, KeyboardRoadGoBack,
    ::testing::Values(
        GoBackWizard{"Export", [] { return QStringLiteral("Manage exports"); },
                     [](platform::ui::ViewController* c) { return dynamic_cast<ExportTemplatesViewController*>(c) != nullptr; },
                     [](platform::ui::ViewController* list, QStringList& passed) {
                       auto* templates = static_cast<ExportTemplatesViewController*>(list);
                       return eventually([&] { return templates->createNewCard && templates->createNewCard->isVisible(); }) &&
                              tabUntil([&](QWidget* w) { return w == templates->createNewCard.data(); }, &passed);
                     },
                     [](platform::ui::ViewController* c) {
                       auto* wizard = dynamic_cast<CreateTemplateViewController*>(c);
                       return wizard && wizard->shownStep == WizardStep::chooseFileFormat && wizard->views.stepPage;
                     },
                     30, false, "export-wizard-go-back-focused"},
        GoBackWizard{"Task", [] { return QString::fromStdString(localized("manage_tasks_action")); },
                     [](platform::ui::ViewController* c) { return dynamic_cast<ManageTasksViewController*>(c) != nullptr; },
                     [](platform::ui::ViewController*, QStringList& passed) { return tabUntil(inCreateCard, &passed); },
                     [](platform::ui::ViewController* c) {
                       auto* wizard = dynamic_cast<CreateTaskViewController*>(c);
                       return wizard && wizard->shownStep == WizardStep::selectScope;
                     },
                     40, true, "task-wizard-go-back-focused"},
        GoBackWizard{"Order", [] { return QStringLiteral("Order translations"); },
                     [](platform::ui::ViewController* c) { return dynamic_cast<ManageOrdersViewController*>(c) != nullptr; },
                     [](platform::ui::ViewController* list, QStringList& passed) {
                       auto* orders = static_cast<ManageOrdersViewController*>(list);
                       return tabUntil([&](QWidget* w) { return w == orders->mainCollectionView.data(); }, &passed, 20) &&
                              downUntil(orders->mainCollectionView,
                                        [](QWidget* cell) { return qobject_cast<CreateNewCCell*>(cell) != nullptr; });
                     },
                     [](platform::ui::ViewController* c) {
                       auto* wizard = dynamic_cast<CreateOrderViewController*>(c);
                       return wizard && wizard->pageNextButton->isVisible();
                     },
                     40, false, nullptr}),
    [](const ::testing::TestParamInfo<GoBackWizard>& info) { return std::string(info.param.name); });

}  // namespace keyboard_road
}  // namespace tavrine
