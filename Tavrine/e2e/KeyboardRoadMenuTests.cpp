// The keyboard road through the menus, the side menu and the new-member pane: each command
// gives the keyboard to the screen it opens or the control it came from, and tells only that.

#include "Tavrine/e2e/KeyboardRoadTestSupport.h"

namespace tavrine {
namespace keyboard_road {

// The steps of the suites whose menu commands ask before they drop a screen's work.
class KeyboardRoadAsking : public KeyboardRoad {
 protected:
  // A command of a menu, by keys or by mouse, else by its shortcut.
  struct Command {
    const char* what;
    const char* menu;
    char letter;
    const char* action;
    bool byMouse;
    QKeySequence keys;
  };
  // `c` run over a screen holding unsaved work: the question it asks first.
  QPointer<QWidget> askedBy(const Command& c) {
    if (c.menu) {
      runMenuCommand(c.menu, c.letter, c.action, c.byMouse);
      if (::testing::Test::HasFatalFailure()) return nullptr;
    } else {
      QTest::keySequence(focused(), c.keys);
    }
    return questionAsked(c.what);
  }

  // Tab to the question's "Do not save", Return; the window active again.
  void doNotSaveByKeys() {
    QStringList passed;
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("do_not_save"))), &passed, 6))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
  }

  // Ctrl+N over a screen holding unsaved work, "Do not save" by keys: New Project opens, with the keyboard.
  void newProjectAfterDoNotSave() {
    QTest::keySequence(focused(), QKeySequence::New);
    ROAD_STEP(questionAsked("Ctrl+N"));
    ASSERT_NO_FATAL_FAILURE(doNotSaveByKeys());
    ROAD_STEP(eventually([&] {
      return dynamic_cast<CreateProjectViewController*>(center()) && focused() && center()->view()->isAncestorOf(focused());
    }, 10)) << "New Project goes on: " << describeScreen();
  }
};

// Suites of their own: a ctest entry each, run beside the other roads.
class KeyboardRoadMembers : public KeyboardRoadAsking {};
class KeyboardRoadMenu : public KeyboardRoadAsking {
 protected:
  // From the first start to the order wizard's languages, a language unticked by Space: the keyboard
  // stands on that language's row.
  void toTheOrderWizardsLanguagesWithOneUnticked(ProjectActionViewController*& actions, CreateOrderViewController*& wizard) {
    std::unique_ptr<test::AccessibleEventLog> opening;
    ASSERT_NO_FATAL_FAILURE(toTheOrderWizardsScope(actions, wizard, opening));
    opening.reset();
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->pageNextButton.data(); }, &passed, 20))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] {
      return wizard->projectLangsVC && wizard->shownPage == wizard->projectLangsVC &&
             wizard->projectLangsVC->view()->isVisible() && focused() &&
             wizard->projectLangsVC->view()->isAncestorOf(focused());
    })) << describeFocus().toStdString();
    platform::ui::CollectionView* list = wizard->projectLangsVC->mainCollectionView;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list || list->isAncestorOf(w); }, &passed, 6))
        << passed.join(", ").toStdString();
    ROAD_STEP(languageTicked(wizard) == std::optional<bool>(true)) << test::spokenFocus().toStdString();
    const auto ticked = list->indexPathsForSelectedItems();
    EXPECT_TRUE(!ticked.empty() && list->currentIndexPath() == ticked.front())
        << "Tab into the languages lands on the first: " << test::spokenFocus().toStdString();
    press(Qt::Key_Space);
    ROAD_STEP(eventually([&] { return languageTicked(wizard) == std::optional<bool>(false); }))
        << "Space unticks the language: " << test::spokenFocus().toStdString();
  }

  // Whether the languages' current row is ticked, as a screen reader hears it; none off the list.
  static std::optional<bool> languageTicked(CreateOrderViewController* wizard) {
    platform::ui::CollectionView* list = wizard->projectLangsVC ? wizard->projectLangsVC->mainCollectionView.data() : nullptr;
    const auto row = list ? list->currentIndexPath() : std::nullopt;
    QWidget* cell = row ? list->cellForItem(*row) : nullptr;
    QAccessibleInterface* told = cell ? QAccessible::queryAccessibleInterface(cell) : nullptr;
    if (!told) return std::nullopt;
    return bool(told->state().checked);
  }
};

// The new-member pane beside the project's members, by keys in the program's window: a role chosen
// by Space (the next one, or Translator, whose languages then show), Escape asks and offers no Save
// (no member is chosen, nothing could be saved), and "Do not save" gives the keyboard back to the
// card that opened the pane, heard there alone, with the side menu shown beside; also when the
// window is active again only after the pane has gone, as a window manager may give it back.
TEST_F(KeyboardRoadMembers, LeavingTheNewMemberPaneUnsavedGivesTheKeyboardBackToItsCard) {
  for (const auto& [role, late] : {std::pair{"", false}, std::pair{"Translator", true}}) {
    SCOPED_TRACE(std::string(*role ? role : "the next role") + (late ? ", the window back late" : ""));
    ASSERT_NO_FATAL_FAILURE(leaveTheNewMemberPaneUnsaved(role, late));
  }
}

// The same on a new project's Members step (New Project: a name, a base language and two more, Next),
// the window active again only after the pane has gone: "Do not save" gives the keyboard back to
// "Create a new member", not to the side menu's first row.
TEST_F(KeyboardRoadMembers, LeavingTheNewMemberPaneOfANewProjectsMembersStepGivesTheKeyboardBackToItsCard) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsMembers());
  ASSERT_NO_FATAL_FAILURE(leaveTheNewMemberPaneUnsaved("Translator", true));
}

// The same pane by mouse, the side menu hidden and shown, the window back at once and late: the
// card clicked is the one the keyboard comes back to.
TEST_F(KeyboardRoadMembers, LeavingTheNewMemberPaneOpenedByMouseGivesTheKeyboardBackToItsCard) {
  for (const auto& [sideMenu, late] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
    SCOPED_TRACE(std::string(sideMenu ? "the side menu shown" : "the side menu hidden") +
                 (late ? ", the window back late" : ""));
    ASSERT_NO_FATAL_FAILURE(leaveTheNewMemberPaneUnsavedByMouse("Translator", sideMenu, late));
  }
}

// A menu command over the new-member pane with a role chosen, by mouse with the side menu shown, asks
// what Escape asks; Cancel keeps the pane and its role. Ctrl+N then asks again, and "Do not save"
// lets New Project go on.
TEST_F(KeyboardRoadMembers, AMenuCommandOverTheNewMemberPaneAsksFirst) {
  ManageMembersViewController* members = nullptr;
  ASSERT_NO_FATAL_FAILURE(toTheMembers(members, true));
  QString card;
  QPointer<QWidget> form;
  QPointer<RadioButtonTCell> row;
  ASSERT_NO_FATAL_FAILURE(openTheNewMemberPaneByMouse(members, "Translator", card, form, row));
  ASSERT_NO_FATAL_FAILURE(runMenuCommand("fileMenu", 'F', "exportAction", true));
  QPointer<QWidget> question = questionAsked("Export Files by mouse");
  ROAD_STEP(question);
  shot("new-member-menu-command-asks");
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !question || !question->isVisible(); }));
  window->activateWindow();
  ROAD_STEP(QTest::qWaitForWindowActive(window));
  ROAD_STEP(eventually([&] { return focused() && form && form->isAncestorOf(focused()); }))
      << "Cancel: back in the pane, " << describeFocus().toStdString();
  EXPECT_TRUE(form->isVisible() && row && row->isRadioButtonSelected) << "the pane keeps its role";
  EXPECT_EQ(center(), members);

  ASSERT_NO_FATAL_FAILURE(newProjectAfterDoNotSave());
  EXPECT_FALSE(form && form->isVisible()) << "the pane is gone";
  shot("new-project-after-the-pane-left");
}

// The task wizard's filter editor, a key's name typed as a new filter's criterion: a menu command asks
// what Escape asks, from that field by its shortcut and by mouse, and from a row of the criteria by
// keys; Cancel leaves the editor, the criterion and the keyboard where they were. "Do not save" lets New
// Project go on.
TEST_F(KeyboardRoadMenu, AMenuCommandOverTheTaskWizardsFilterEditorAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, QString::fromStdString(localized("manage_tasks_action"))));
  ROAD_STEP(centerIs<ManageTasksViewController>());
  QStringList passed;
  ROAD_STEP(tabUntil(inCreateCard, &passed)) << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  auto* wizard = centerIs<CreateTaskViewController>();
  ROAD_STEP(wizard) << "the create card opens the task wizard";
  ManageFiltersViewController* scope = nullptr;
  ROAD_STEP(eventually([&] {
    scope = dynamic_cast<ManageFiltersViewController*>(wizard->stepScreen.get());
    return scope && scope->view()->isVisible();
  })) << describeScreen();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == scope->mainCollectionView.data(); }, &passed, 30))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntil(scope->mainCollectionView, [](QWidget* cell) { return qobject_cast<CreateNewCCell*>(cell) != nullptr; }))
      << describeScreen();
  press(Qt::Key_Return);
  auto* editor = centerIs<CreateFilterViewController>();
  ROAD_STEP(editor) << "the create card opens the filter editor";
  ROAD_STEP(eventually([&] { return editor->view()->isVisible() && focused() && editor->view()->isAncestorOf(focused()); }))
      << describeFocus().toStdString();
  // The task's filter is its own, unnamed: its work is a criterion, the key's name here.
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == editor->mainCollectionView.data(); }, &passed, 40))
      << passed.join(", ").toStdString();
  // The arrows choose the criterion, whose editor shows beside.
  ROAD_STEP(downUntilSelected(editor->mainCollectionView, [](QWidget* cell) {
    auto* row = qobject_cast<FilterOptionCell*>(cell);
    return row && row->sortAndFilterLabel && row->sortAndFilterLabel->text() == QStringLiteral("Key");
  })) << describeScreen();
  EXPECT_FALSE(editor->holdsUnsavedWork()) << "nothing chosen yet";
  QPointer<QLineEdit> keyName;
  ROAD_STEP(eventually([&] {
    for (auto* field : editor->editorPanel->findChildren<QLineEdit*>())
      if (field->isVisible() && field->isEnabled()) keyName = field;
    return keyName != nullptr;
  })) << describeScreen();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyName.data(); }, &passed, 20)) << passed.join(", ").toStdString();
  type("welcome");
  ROAD_STEP(eventually([&] { return editor->holdsUnsavedWork(); })) << "the typed criterion is work to lose";

  const std::pair<Command, bool> commands[] = {
      {{"Ctrl+N from the criterion's field", nullptr, 0, nullptr, false, QKeySequence::New}, false},
      {{"File, Export Files by mouse from the criterion's field", "fileMenu", 'F', "exportAction", true, {}}, false},
      {{"Window, Home by keys from a criterion", "windowMenu", 'W', "goHomeAction", false, {}}, true},
  };
  for (const auto& [c, fromARow] : commands) {
    SCOPED_TRACE(c.what);
    if (fromARow) {
      ROAD_STEP(tabUntil([&](QWidget* w) { return w == editor->mainCollectionView.data(); }, &passed, 40))
          << passed.join(", ").toStdString();
      press(Qt::Key_Down);
    }
    QPointer<QWidget> from = focused();
    const QString heard = test::spokenFocus();
    QPointer<QWidget> question = askedBy(c);
    ROAD_STEP(question);
    EXPECT_EQ(center(), editor) << "nothing moved before the answer";
    if (!fromARow) shot("filter-editor-menu-command-asks");
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return !question || !question->isVisible(); })) << "Escape is Cancel";
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    ROAD_STEP(eventually([&] { return focused() == from.data() && test::spokenFocus() == heard; }))
        << "back where it was: " << describeFocus().toStdString();
    EXPECT_EQ(center(), editor);
    EXPECT_TRUE(keyName && keyName->text() == QStringLiteral("welcome")) << "the criterion is kept";
  }

  ASSERT_NO_FATAL_FAILURE(newProjectAfterDoNotSave());
}

// The side menu's "Organization" by keys: the organisation's screen opens and takes the keyboard
// at its first control, heard once, where it stayed on the menu's entry.
TEST_F(KeyboardRoadMembers, TheSideMenusOrganizationEntryGivesTheKeyboardToTheScreenItOpens) {
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  QPushButton* organization = nullptr;
  ROAD_STEP(eventually([&] {
    organization = window->findChild<QPushButton*>(QString::fromUtf8(sideMenuActionId(SideMenuAction::orgDetails).data()));
    return organization && organization->isVisible();
  })) << "the side menu's organisation";
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == organization; }, &passed, 60)) << passed.join(", ").toStdString();
  told = std::make_unique<test::AccessibleEventLog>();
  changingScreen();
  press(Qt::Key_Return);
  OrgActionsViewController* org = nullptr;
  ROAD_STEP(eventually([&] {
    org = dynamic_cast<OrgActionsViewController*>(center());
    return org && org->view()->isVisible() && focused() && org->view()->isAncestorOf(focused());
  }, 10)) << "the organisation's screen has the keyboard: " << describeFocus().toStdString();
  landedOn("organisation", org->view());
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "the screen opened telling more or less than its first control";
  focusIsNamed("organisation");
  shot("organisation-from-the-side-menu");
}

// The File menu's commands chosen by keys over the key list, whose search field has the keyboard:
// each screen a command opens takes the keyboard at its first control, heard once.
TEST_F(KeyboardRoadMenu, EachFileMenuCommandOverTheKeyListGivesTheKeyboardToTheScreenItOpens) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  auto* bar = window->findChild<QMenuBar*>();
  auto* menu = window->findChild<QMenu*>("fileMenu");
  ROAD_STEP(bar && menu);
  for (const char* command : {"exportAction", "importAction", "newProjectAction"}) {
    SCOPED_TRACE(command);
    QLineEdit* search = keyList->searchBar ? keyList->searchBar->field() : nullptr;
    ROAD_STEP(search);
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == search; }, &passed)) << passed.join(", ").toStdString();
    told = std::make_unique<test::AccessibleEventLog>();
    // Alt+F opens the menu on its first entry; Down to the command, Return.
    auto* action = window->findChild<QAction*>(command);
    ROAD_STEP(action);
    press(Qt::Key_F, Qt::AltModifier);
    ROAD_STEP(eventually([&] { return menu->isVisible() && menu->activeAction(); }, 5)) << "Alt+F opens the File menu";
    for (int i = 0; i < 8 && menu->activeAction() != action; ++i) {
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::qWait(20);
    }
    ROAD_STEP(menu->activeAction() == action && action->isEnabled());
    platform::ui::ViewController* before = center();
    QTest::keyClick(menu, Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !menu->isVisible() && center() != before && center()->view()->isVisible(); }))
        << "the command opened its screen";
    platform::ui::ViewController* opened = center();
    ROAD_STEP(eventually([&] { return focused() && opened->view()->isAncestorOf(focused()); }, 10))
        << "the new screen has the keyboard: " << describeFocus().toStdString();
    QTest::qWait(300);
    // Heard after the menu went: the new screen's control, once.
    QStringList heard;
    for (const auto& e : told->focusEvents()) {
      const bool before = e.role == QAccessible::MenuItem || e.role == QAccessible::PopupMenu ||
                          qobject_cast<QMenu*>(e.alive.data()) || qobject_cast<QMenuBar*>(e.alive.data());
      if (before) heard.clear();
      else heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
    }
    // (New Project goes Home first: nothing of home is heard on the way to the form.)
    EXPECT_EQ(heard.join(", ").toStdString(), test::spokenFocus().toStdString()) << "heard once, as it stands";
    focusIsNamed(command);
    if (std::string_view(command) == "newProjectAction") {
      // The toolbar is the form's: its Go back, not home's items.
      const QString goBack = QString::fromStdString(localized("go_back"));
      bool backShown = false;
      for (auto* b : window->findChildren<QToolButton*>())
        backShown = backShown || (b->isVisible() && windowToolbarButton(goBack)(b));
      EXPECT_TRUE(backShown) << "the form's Go back in the window's toolbar";
    }
    shot(std::string("file-menu-") + command);
    told.reset();
    if (std::string_view(command) == "newProjectAction") break;
    // Back to the key list beside: the screen's Escape.
    changingScreen();
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return center() != opened && keyList->isVisible(); })) << describeScreen();
  }
}

// The key list opened from the project's actions, the side menu hidden (its panel slides in) and
// shown (the list takes the menu's place): the list's first painted frame is already its final
// layout, never a column a few pixels wide before the rows.
TEST_F(KeyboardRoadMenu, TheKeyListsFirstPaintedFrameIsItsFinalLayout) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  // Every frame a key list paints, by the size it is painted at.
  struct Frames : QObject {
    std::vector<QSize> painted;
    std::function<void()> first;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
      auto* w = static_cast<QWidget*>(watched);
      for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* list = qobject_cast<platform::ui::CollectionView*>(p); list && w == list->viewport())
          for (QWidget* q = list->parentWidget(); q; q = q->parentWidget())
            if (qobject_cast<ManageKeysViewController*>(q)) {
              if (painted.empty() && first) QTimer::singleShot(0, this, first);
              painted.push_back(w->size());
              return false;
            }
      return false;
    }
  };
  auto& layout = window->mainViewController()->layout()->model();
  for (const bool sideMenu : {false, true}) {
    SCOPED_TRACE(sideMenu ? "the side menu shown" : "the side menu hidden");
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
    if (layout.isPanelVisible(panels::Panel::navigation()) != sideMenu)
      window->mainViewController()->didClickOnSidebarMenu(nullptr);
    ROAD_STEP(eventually([&] { return layout.isPanelVisible(panels::Panel::navigation()) == sideMenu; }));
    // The side menu's own slide is over: the layout moves nothing any more.
    ROAD_STEP(eventually([&] {
      for (auto* a : window->mainViewController()->layout()->findChildren<QVariantAnimation*>())
        if (a->state() == QAbstractAnimation::Running) return false;
      return true;
    }));
    Frames frames;
    const std::string picture = std::string("key-list-first-frame-") + (sideMenu ? "beside-the-menu" : "sliding-in");
    // As it stands the moment after: mid-way through the slide.
    frames.first = [&] { test::saveScreenshot(*window, (picture + ".png").c_str()); };
    qApp->installEventFilter(&frames);
    ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
    ManageKeysViewController* keyList = shownKeyList();
    ROAD_STEP(keyList);
    ROAD_STEP(eventually([&] { return window->mainViewController()->layout()->dividerWidget(panels::Panel::navigation()); }))
        << "the panel has come to rest";
    QTest::qWait(300);
    qApp->removeEventFilter(&frames);
    const QSize final = keyList->mainView->viewport()->size();
    ROAD_STEP(!frames.painted.empty()) << "the list painted";
    EXPECT_EQ(frames.painted.front(), final) << "first painted at " << frames.painted.front().width() << "x"
                                             << frames.painted.front().height() << ", then " << final.width() << "x"
                                             << final.height();
    shot(std::string("key-list-at-rest-") + (sideMenu ? "beside-the-menu" : "slid-in"));
    // Back to the actions: Escape leaves the list.
    changingScreen();
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions && !keyList->isVisible(); }))
        << describeScreen();
  }
}

// The File menu over home, whose "Create a new project" has the keyboard: closed by Escape, the
// button is heard again, once; New Project chosen, the form's first field is heard alone, not the
// button the menu gave the keyboard back to on its way.
TEST_F(KeyboardRoadMenu, TheFileMenuGoneTellsTheNewScreensControlAloneOrTheOneItLeft) {
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  auto* menu = window->findChild<QMenu*>("fileMenu");
  auto* newProject = window->findChild<QAction*>("newProjectAction");
  ROAD_STEP(menu && newProject);
  QPointer<QPushButton> create;
  ROAD_STEP(eventually([&] {
    create = window->findChild<QPushButton*>("addNewProjectButton");
    return create && create->isVisible() && create->isEnabled();
  })) << describeScreen();
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == create.data(); }, &passed)) << passed.join(", ").toStdString();
  const auto heardAfterTheMenu = [](const test::AccessibleEventLog& log) {
    QStringList heard;
    for (const auto& e : log.focusEvents()) {
      if (e.role == QAccessible::MenuItem || e.role == QAccessible::PopupMenu || qobject_cast<QMenu*>(e.alive.data()) ||
          qobject_cast<QMenuBar*>(e.alive.data()))
        heard.clear();
      else
        heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
    }
    return heard.join(", ").toStdString();
  };
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "New Project" : "Escape");
    test::AccessibleEventLog log;
    press(Qt::Key_F, Qt::AltModifier);
    ROAD_STEP(eventually([&] { return menu->isVisible() && menu->activeAction(); }, 5)) << "Alt+F opens the File menu";
    if (!choose) {
      QTest::keyClick(menu, Qt::Key_Escape);
      // Escape on the menu goes back to the bar; a second one leaves it.
      if (window->menuBar()->hasFocus() || menu->isVisible()) QTest::keyClick(focused() ? focused() : window, Qt::Key_Escape);
      ROAD_STEP(eventually([&] { return !menu->isVisible() && focused() == create.data(); }, 5)) << describeFocus().toStdString();
      QTest::qWait(300);
      EXPECT_EQ(heardAfterTheMenu(log), test::spokenFocus().toStdString()) << "the button, once";
      continue;
    }
    for (int i = 0; i < 8 && menu->activeAction() != newProject; ++i) {
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::qWait(20);
    }
    ROAD_STEP(menu->activeAction() == newProject && newProject->isEnabled());
    QTest::keyClick(menu, Qt::Key_Return);
    ROAD_STEP(eventually([&] {
      return !menu->isVisible() && dynamic_cast<CreateProjectViewController*>(center()) && focused() &&
             center()->view()->isAncestorOf(focused());
    }, 10)) << "the form has the keyboard: " << describeFocus().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(heardAfterTheMenu(log), test::spokenFocus().toStdString()) << "the form's first field alone";
    focusIsNamed("New Project");
    shot("new-project-from-the-file-menu-over-home");
  }
}

// Import Files from the File menu over the key list, by keys: a file browsed, Import, the results
// closed, then Escape: the key list's screen shows again with the keyboard on its control (the
// search field the command was chosen from), heard once, and Tab goes on from there.
TEST_F(KeyboardRoadMenu, EscapeAfterAnImportFromTheFileMenuGivesTheKeyboardBackToTheKeyList) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  auto* menu = window->findChild<QMenu*>("fileMenu");
  auto* command = window->findChild<QAction*>("importAction");
  QLineEdit* search = keyList->searchBar ? keyList->searchBar->field() : nullptr;
  ROAD_STEP(menu && command && search);
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == search; }, &passed)) << passed.join(", ").toStdString();
  press(Qt::Key_F, Qt::AltModifier);
  ROAD_STEP(eventually([&] { return menu->isVisible() && menu->activeAction(); }, 5)) << "Alt+F opens the File menu";
  for (int i = 0; i < 8 && menu->activeAction() != command; ++i) {
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::qWait(20);
  }
  ROAD_STEP(menu->activeAction() == command && command->isEnabled());
  QTest::keyClick(menu, Qt::Key_Return);
  ImportViewController* import = nullptr;
  ROAD_STEP(eventually([&] {
    import = dynamic_cast<ImportViewController*>(center());
    return import && import->view()->isVisible() && import->dropCell && focused() && import->view()->isAncestorOf(focused());
  })) << describeFocus().toStdString();
  const fs::path po = dir / "messages.po";
  std::ofstream(po) << "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"tape_rewound\"\nmsgstr \"Das Band\"\n";
  import->documentPicker = [po](QWidget*) { return std::vector<std::string>{po.string()}; };
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == import->dropCell->browseFilesButton.data(); }, &passed))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return focused() == import->macStyleBottomBar->primaryButton.data(); }))
      << "Import takes the focus once the file is read: " << describeFocus().toStdString();
  press(Qt::Key_Return);
  ImportResultsViewController* results = nullptr;
  ROAD_STEP(eventually([&] {
    auto* nav = dynamic_cast<platform::ui::NavigationController*>(import->presentedViewController());
    results = nav ? dynamic_cast<ImportResultsViewController*>(nav->topViewController()) : nullptr;
    return results && results->view()->isVisible();
  }, 30)) << describeScreen();
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("title_close"))), &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return import->presentedViewController() == nullptr && focused() && focused()->isVisible(); }))
      << "the results closed, the import screen has the keyboard: " << describeFocus().toStdString();
  test::AccessibleEventLog log;
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return center() != import && keyList->isVisible(); })) << describeScreen();
  ROAD_STEP(eventually([&] { return focused() && focused()->isVisible() && focused()->window() == window; }, 5))
      << "the keyboard is on a shown control: " << describeFocus().toStdString();
  QTest::qWait(300);
  focusIsNamed("after the import");
  EXPECT_EQ(focused(), search) << "back on the search field the command was chosen from: " << describeFocus().toStdString();
  QStringList heard;
  for (const auto& e : log.focusEvents())
    if (e.window == window) heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
  EXPECT_EQ(heard.join(", ").toStdString(), test::spokenFocus().toStdString()) << "heard once, as it stands";
  shot("key-list-after-an-import");
  QWidget* before = focused();
  press(Qt::Key_Tab);
  EXPECT_TRUE(focused() && focused() != before && focused()->isVisible()) << describeFocus().toStdString();
}


// Each menu command that would take the order wizard away, by keys, by its shortcut and by mouse, asks
// what Escape asks before anything moves; Cancel leaves the wizard, its page and the unticked language
// as they were, the keyboard back in the wizard. "Do not save" lets the command go on: Export Files…
// opens its screen, and Sign out asks its own question over the project's screen, not over Home.
TEST_F(KeyboardRoadMenu, AMenuCommandOverAHalfMadeOrderAsksAsEscapeDoesFirst) {
  ProjectActionViewController* actions = nullptr;
  CreateOrderViewController* wizard = nullptr;
  ASSERT_NO_FATAL_FAILURE(toTheOrderWizardsLanguagesWithOneUnticked(actions, wizard));
  const QString row = test::spokenFocus();
  const Command commands[] = {
      {"Ctrl+N", nullptr, 0, nullptr, false, QKeySequence::New},
      {"Ctrl+Shift+H", nullptr, 0, nullptr, false, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
      {"File, New Project by keys", "fileMenu", 'F', "newProjectAction", false, {}},
      {"File, Export Files by keys", "fileMenu", 'F', "exportAction", false, {}},
      {"File, Import Files by mouse", "fileMenu", 'F', "importAction", true, {}},
      {"File, Sign out by mouse", "fileMenu", 'F', "signOutAction", true, {}},
      {"Window, Home by keys", "windowMenu", 'W', "goHomeAction", false, {}},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.what);
    told = std::make_unique<test::AccessibleEventLog>();
    QPointer<QWidget> question = askedBy(c);
    ROAD_STEP(question);
    EXPECT_EQ(center(), wizard) << "nothing moved before the answer";
    EXPECT_EQ(wizard->shownPage, wizard->projectLangsVC);
    EXPECT_FALSE(e2e::widgetShowing(QString::fromStdString(localized("common_save")), question)) << "an order is not saved half made";
    // After its menu, nothing of the window behind is heard before the question.
    QStringList behind;
    for (const auto& e : told->focusEvents()) {
      if (e.role == QAccessible::MenuItem || e.role == QAccessible::PopupMenu || qobject_cast<QMenu*>(e.alive.data()) ||
          qobject_cast<QMenuBar*>(e.alive.data()))
        behind.clear();
      else if (e.window == window)
        behind << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
    }
    EXPECT_EQ(behind.join(", ").toStdString(), "") << "heard behind the question";
    if (std::string_view(c.what) == "Ctrl+N") shot("order-menu-command-asks");
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return !question || !question->isVisible(); })) << "Escape is Cancel";
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    ROAD_STEP(eventually([&] { return focused() && wizard->view()->isAncestorOf(focused()); }))
        << "back in the wizard: " << describeFocus().toStdString();
    EXPECT_EQ(center(), wizard);
    EXPECT_EQ(wizard->shownPage, wizard->projectLangsVC);
    EXPECT_EQ(test::spokenFocus(), row) << "the keyboard is back on the unticked language";
    // Told so as the keyboard comes back, before the next command.
    ROAD_STEP(eventually([&] { return told->lastFocusSpoken() == row; })) << told->lastFocusSpoken().toStdString();
    EXPECT_EQ(languageTicked(wizard), std::optional<bool>(false)) << "the language is still unticked";
  }

  // Do not save, and the command goes on.
  ASSERT_NO_FATAL_FAILURE(runMenuCommand("fileMenu", 'F', "exportAction", false));
  ROAD_STEP(questionAsked("Export Files"));
  ASSERT_NO_FATAL_FAILURE(doNotSaveByKeys());
  ROAD_STEP(eventually([&] { return center() != wizard && center() != actions && center()->view()->isVisible(); }))
      << "Export Files goes on: " << describeScreen();
  platform::ui::ViewController* exports = center();
  ROAD_STEP(eventually([&] { return focused() && exports->view()->isAncestorOf(focused()); }, 10)) << describeFocus().toStdString();
  shot("order-left-for-the-exports");

  // Sign out's question comes over the screen in front; Cancel leaves the user there.
  ASSERT_NO_FATAL_FAILURE(runMenuCommand("fileMenu", 'F', "signOutAction", false));
  QPointer<QWidget> signOut;
  ROAD_STEP(eventually([&] {
    signOut = focused() && focused()->window() != window ? focused()->window() : nullptr;
    return signOut && signOut->objectName() == "signOutConfirmation";
  })) << describeFocus().toStdString();
  EXPECT_EQ(center(), exports) << "nothing moved before the answer";
  shot("sign-out-asked-over-the-exports");
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !signOut || !signOut->isVisible(); }));
  window->activateWindow();
  ROAD_STEP(QTest::qWaitForWindowActive(window));
  EXPECT_EQ(center(), exports) << "Cancel leaves the user where they were";
}

// The side menu hidden and shown by keys, round after round: the sidebar button's Space leaves the
// keyboard on the button, also after a visit to the menu from it, and Escape in the menu gives it
// back to the control it came from.
TEST_F(KeyboardRoadMembers, HidingTheSideMenuMovesTheKeyboardOnlyOutOfIt) {
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  auto& layout = window->mainViewController()->layout()->model();
  auto* menu = window->mainViewController()->layout()->slotWidget(panels::Panel::navigation());
  auto* homeList = home->view()->findChild<platform::ui::CollectionView*>("homeList");
  ROAD_STEP(menu && homeList);
  const auto inMenu = [&](QWidget* w) { return menu->isAncestorOf(w); };
  const auto toggle = windowToolbarButton(QString::fromStdString(localized("tooltip_hide_or_show_navigator")));
  QStringList passed;
  // A key that shows or hides the menu, once its slide is over.
  const auto toggled = [&](Qt::Key key, bool shown, const std::string& what) {
    press(key);
    ROAD_STEP(eventually([&] {
      for (auto* a : window->mainViewController()->layout()->findChildren<QVariantAnimation*>())
        if (a->state() == QAbstractAnimation::Running) return false;
      return layout.isPanelVisible(panels::Panel::navigation()) == shown;
    })) << what;
    queuedWorkFirst();
  };
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == homeList; }, &passed)) << passed.join(", ").toStdString();
    QWidget* from = nullptr;
    for (int i = 0; i < 10 && !inMenu(focused()); ++i) {
      from = focused();
      press(Qt::Key_Backtab);
    }
    ROAD_STEP(inMenu(focused())) << describeFocus().toStdString();
    toggled(Qt::Key_Escape, false, "Escape hides the menu");
    EXPECT_EQ(focused(), from) << "Escape: " << describeFocus().toStdString();

    ROAD_STEP(tabUntil(toggle, &passed)) << passed.join(", ").toStdString();
    QWidget* button = focused();
    toggled(Qt::Key_Space, true, "Space shows the menu");
    EXPECT_EQ(focused(), button) << "shown: " << describeFocus().toStdString();
    // Into the menu and back out to the button: the menu's going is no longer the keyboard's.
    ROAD_STEP(tabUntil(inMenu, &passed, 10)) << passed.join(", ").toStdString();
    ROAD_STEP(tabUntil(toggle, &passed, 10, true)) << passed.join(", ").toStdString();
    toggled(Qt::Key_Space, false, "Space hides the menu");
    EXPECT_EQ(focused(), button) << "hidden after a visit to it: " << describeFocus().toStdString();
    toggled(Qt::Key_Space, true, "Space shows the menu again");
    EXPECT_EQ(focused(), button) << "shown again: " << describeFocus().toStdString();
  }
}

// A screen whose work a menu command or quitting would drop, made by keys from the project's actions.
struct UnsavedWorkScreen {
  const char* name;
  enum Kind {
    gitWizard,
    orderWizard,
    templateWizard,
    templateWizardScope,
    templateWizardNamed,
    taskWizard,
    keyForm,
    newMemberPane,
    editProject,
    newProject,
    statusForm
  } kind;
  // A sheet over the window: the window's menu and shortcuts are out of its reach, its close is not.
  bool sheet = false;
};

// A way out of the screen in view.
struct WayOut {
  const char* name;
  enum Kind { escape, shortcut, menuCommand, closeWindow } kind;
  QKeySequence keys = {};
  const char* menu = nullptr;
  char letter = 0;
  const char* action = nullptr;
};

// Made once the application is there: a key sequence reads the platform's keys.
const std::vector<WayOut>& waysOut() {
  static const std::vector<WayOut> ways = {
      {"Escape", WayOut::escape},
      {"Ctrl+N", WayOut::shortcut, QKeySequence::New},
      {"Ctrl+Shift+H", WayOut::shortcut, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
      {"File > Import Files", WayOut::menuCommand, {}, "fileMenu", 'F', "importAction"},
      {"File > Export Files", WayOut::menuCommand, {}, "fileMenu", 'F', "exportAction"},
      {"File > Sign out", WayOut::menuCommand, {}, "fileMenu", 'F', "signOutAction"},
      {"Window > Home", WayOut::menuCommand, {}, "windowMenu", 'W', "goHomeAction"},
      {"Ctrl+Q", WayOut::shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {"File > Quit", WayOut::menuCommand, {}, "fileMenu", 'F', "quitAction"},
      {"the window's close", WayOut::closeWindow},
  };
  return ways;
}

class KeyboardRoadUnsavedWork : public KeyboardRoad, public ::testing::WithParamInterface<UnsavedWorkScreen> {
 protected:
  // The screen Escape leaves from where the keyboard is: a wizard's page leaves with its wizard.
  static BaseViewController* leavingFrom(QWidget* w) {
    auto* vc = platform::ui::ViewController::owning(w);
    while (vc && dynamic_cast<BaseViewController*>(vc->parentViewController())) vc = vc->parentViewController();
    return dynamic_cast<BaseViewController*>(vc);
  }

  // The template wizard's Next, once it takes a Return; the step after it shown.
  void nextInTemplateWizard(CreateTemplateViewController* wizard) {
    QStringList passed;
    const auto step = wizard->shownStep;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->views.nextButton.data() && w->isEnabled(); }, &passed, 30))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] {
      return wizard->shownStep != step && wizard->views.stepPage && focused() && wizard->views.stepPage->isAncestorOf(focused());
    })) << describeFocus().toStdString();
  }

  // The screen opened with the keyboard in it, and the work made: `before` what it held between.
  void openAndWork(UnsavedWorkScreen::Kind kind, QPointer<BaseViewController>& screen, bool& before) {
    QStringList passed;
    switch (kind) {
      case UnsavedWorkScreen::gitWizard: {
        ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
        auto* actions = centerIs<ProjectActionViewController>();
        ROAD_STEP(actions);
        ASSERT_NO_FATAL_FAILURE(openAction(actions, "Git integrations"));
        ROAD_STEP(eventually([&] { return test::spokenFocus().contains("Create a new git integration"); })) << describeFocus().toStdString();
        press(Qt::Key_Return);
        CreateGitIntegrationViewController* wizard = gitWizardShown();
        ROAD_STEP(wizard) << describeFocus().toStdString();
        screen = wizard;
        before = screen->holdsUnsavedWork();
        // GitHub, the only provider, chosen by the step's Next.
        ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->step0View->nextButton.data(); }, &passed, 10))
            << passed.join(", ").toStdString();
        press(Qt::Key_Return);
        return;
      }
      case UnsavedWorkScreen::orderWizard: {
        ProjectActionViewController* actions = nullptr;
        CreateOrderViewController* wizard = nullptr;
        std::unique_ptr<test::AccessibleEventLog> opening;
        ASSERT_NO_FATAL_FAILURE(toTheOrderWizardsScope(actions, wizard, opening));
        screen = wizard;
        before = screen->holdsUnsavedWork();
        ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->pageNextButton.data(); }, &passed, 20))
            << passed.join(", ").toStdString();
        press(Qt::Key_Return);  // to the languages, chosen from the key's
        ROAD_STEP(eventually([&] { return wizard->shownPage == wizard->projectLangsVC && focused() && wizard->projectLangsVC->view()->isAncestorOf(focused()); }))
            << describeFocus().toStdString();
        return;
      }
      case UnsavedWorkScreen::templateWizard:
      case UnsavedWorkScreen::templateWizardScope:
      case UnsavedWorkScreen::templateWizardNamed: {
        ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
        auto* actions = centerIs<ProjectActionViewController>();
        ROAD_STEP(actions);
        ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage exports"));
        auto* templates = centerIs<ExportTemplatesViewController>();
        ROAD_STEP(templates && eventually([&] { return templates->createNewCard && templates->createNewCard->isVisible(); }));
        ROAD_STEP(tabUntil([&](QWidget* w) { return w == templates->createNewCard.data(); }, &passed)) << passed.join(", ").toStdString();
        press(Qt::Key_Return);
        auto* wizard = centerIs<CreateTemplateViewController>();
        ROAD_STEP(wizard && eventually([&] {
          return wizard->shownStep == WizardStep::chooseFileFormat && qobject_cast<platform::ui::CollectionView*>(focused());
        })) << describeFocus().toStdString();
        screen = wizard;
        before = screen->holdsUnsavedWork();
        auto* formats = qobject_cast<platform::ui::CollectionView*>(focused());
        const QString android = QString::fromStdString(exportFormatName(SupportedExportFile::androidXml));
        ROAD_STEP(downUntil(formats, [&](QWidget* cell) { return showsText(cell, android); })) << describeScreen();
        press(Qt::Key_Space);
        if (kind == UnsavedWorkScreen::templateWizard) return;
        ASSERT_NO_FATAL_FAILURE(nextInTemplateWizard(wizard));
        if (kind == UnsavedWorkScreen::templateWizardScope) return;
        for (int steps = 0; steps < 8 && wizard->shownStep != WizardStep::nameTemplate; ++steps)
          ASSERT_NO_FATAL_FAILURE(nextInTemplateWizard(wizard));
        ROAD_STEP(wizard->shownStep == WizardStep::nameTemplate && focused()->objectName() == "templateName")
            << describeFocus().toStdString();
        type("PO draft");
        return;
      }
      case UnsavedWorkScreen::taskWizard: {
        // A task needs keys in its scope.
        ProjectActionViewController* actions = nullptr;
        ManageKeysViewController* keyList = nullptr;
        ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
        ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
            << passed.join(", ").toStdString();
        press(Qt::Key_Escape);
        ASSERT_NO_FATAL_FAILURE(openAction(actions, QString::fromStdString(localized("manage_tasks_action"))));
        ROAD_STEP(centerIs<ManageTasksViewController>());
        ROAD_STEP(tabUntil(inCreateCard, &passed)) << passed.join(", ").toStdString();
        press(Qt::Key_Return);
        auto* wizard = centerIs<CreateTaskViewController>();
        ROAD_STEP(wizard && eventually([&] {
          return wizard->shownStep == WizardStep::selectScope && wizard->views.nextButton &&
                 wizard->views.nextButton->isEnabled() && focused() && wizard->view()->isAncestorOf(focused());
        })) << describeScreen();
        screen = wizard;
        before = screen->holdsUnsavedWork();
        // All keys, then German ticked among the languages.
        ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->views.nextButton.data(); }, &passed, 40))
            << passed.join(", ").toStdString();
        press(Qt::Key_Return);
        ProjectLangsViewController* languages = nullptr;
        ROAD_STEP(eventually([&] {
          languages = dynamic_cast<ProjectLangsViewController*>(wizard->stepScreen.get());
          return languages && languages->mainCollectionView && languages->view()->isVisible();
        })) << describeScreen();
        platform::ui::CollectionView* list = languages->mainCollectionView;
        ROAD_STEP(tabUntil([&](QWidget* w) { return w == list || list->isAncestorOf(w); }, &passed, 20))
            << passed.join(", ").toStdString();
        // Tab lands on the first language, German.
        ROAD_STEP(test::spokenFocus().contains("German")) << describeFocus().toStdString();
        press(Qt::Key_Space);
        return;
      }
      case UnsavedWorkScreen::keyForm: {
        ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
        auto* actions = centerIs<ProjectActionViewController>();
        ROAD_STEP(actions);
        ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
        ManageKeysViewController* keyList = shownKeyList();
        ROAD_STEP(keyList);
        ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->addNewKeyButton.data(); }, &passed)) << passed.join(", ").toStdString();
        press(Qt::Key_Return);
        ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && dynamic_cast<CreateTranslationKeyViewController*>(leavingFrom(focused())); }))
            << describeFocus().toStdString();
        screen = leavingFrom(focused());
        before = screen->holdsUnsavedWork();
        type("tape_rewound");
        return;
      }
      case UnsavedWorkScreen::newMemberPane: {
        ManageMembersViewController* members = nullptr;
        ASSERT_NO_FATAL_FAILURE(toTheMembers(members, true));
        platform::ui::CollectionView* list = members->mainCollectionView;
        ROAD_STEP(tabUntil([&](QWidget* w) { return w == list; }, &passed)) << passed.join(", ").toStdString();
        ROAD_STEP(downUntil(list, [](QWidget* cell) { return qobject_cast<CreateNewCCell*>(cell) != nullptr; })) << describeScreen();
        press(Qt::Key_Return);
        ROAD_STEP(eventually([&] {
          auto* form = window->findChild<QWidget*>("memberForm");
          return form && form->isVisible() && focused() && form->window()->isAncestorOf(focused()) && focused() != list &&
                 !list->isAncestorOf(focused());
        })) << describeFocus().toStdString();
        screen = dynamic_cast<BaseViewController*>(platform::ui::ViewController::owning(window->findChild<QWidget*>("memberForm")));
        ROAD_STEP(screen);
        before = screen->holdsUnsavedWork();
        const QString radio = QString::number(int(QAccessible::RadioButton)) + " ";
        for (int i = 0; i < 30 && !test::spokenFocus().startsWith(radio); ++i) press(Qt::Key_Tab);
        ROAD_STEP(test::spokenFocus().startsWith(radio)) << describeFocus().toStdString();
        press(Qt::Key_Down);
        press(Qt::Key_Space);
        return;
      }
      case UnsavedWorkScreen::editProject:
      case UnsavedWorkScreen::newProject: {
        ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
        auto* actions = centerIs<ProjectActionViewController>();
        ROAD_STEP(actions);
        if (kind == UnsavedWorkScreen::editProject) {
          ASSERT_NO_FATAL_FAILURE(openAction(
              actions,
              QString::fromStdString(actionCard(ActionWithDescription(ProjectSettingAction::manageProjectViewModel)).actionTitle)));
        } else {
          QTest::keySequence(focused(), QKeySequence::New);
        }
        CreateProjectViewController* form = nullptr;
        QPointer<QLineEdit> name;
        // The name field: the new form's first, where the keyboard is; the stored project's, by Tab.
        ROAD_STEP(eventually([&] {
          form = dynamic_cast<CreateProjectViewController*>(center());
          if (!form || !form->view()->isVisible()) return false;
          if (kind == UnsavedWorkScreen::newProject) {
            name = qobject_cast<QLineEdit*>(focused());
            return name && form->view()->isAncestorOf(name);
          }
          for (auto* field : form->view()->findChildren<QLineEdit*>())
            if (field->isVisible() && field->text() == "Flow-Matic") name = field;
          return name != nullptr;
        })) << describeScreen();
        // Back from the form's list to its first field.
        ROAD_STEP(tabUntil([&](QWidget* w) { return w == name.data(); }, &passed, 30, true)) << passed.join(", ").toStdString();
        screen = form;
        QTest::qWait(200);  // the loaded project in the form
        before = screen->holdsUnsavedWork();
        press(Qt::Key_End);
        type(kind == UnsavedWorkScreen::editProject ? "2" : "Webshop");
        return;
      }
      case UnsavedWorkScreen::statusForm: {
        ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
        auto* actions = centerIs<ProjectActionViewController>();
        ROAD_STEP(actions);
        ASSERT_NO_FATAL_FAILURE(openAction(actions, QString::fromStdString(localized("manage_statuses_action"))));
        std::shared_ptr<SettingsFormViewController> form;
        ASSERT_NO_FATAL_FAILURE(openNewSettingsForm(form));
        screen = form.get();
        before = screen->holdsUnsavedWork();
        type("Draft");
        return;
      }
    }
  }
};

// Each screen holding unsaved work answers so (opened, it holds nothing; once its work is made, it
// holds it), and every way out of it asks exactly while it does: Escape, each menu command that
// replaces or closes screens, Ctrl+Q, File > Quit and the window's close (a sheet's screen: Escape
// and the window's close). Cancel leaves the screen, its work and the window as they were; at the
// end Escape's "Do not save" leaves it.
TEST_P(KeyboardRoadUnsavedWork, EveryWayOutAsksExactlyWhenTheScreenHoldsUnsavedWork) {
  const UnsavedWorkScreen& c = GetParam();
  QPointer<BaseViewController> screen;
  bool before = true;
  ASSERT_NO_FATAL_FAILURE(openAndWork(c.kind, screen, before));
  ROAD_STEP(screen);
  EXPECT_FALSE(before) << "opened, it holds nothing";
  ROAD_STEP(eventually([&] { return screen && screen->holdsUnsavedWork(); })) << "its work is unsaved work";
  queuedWorkFirst();
  ROAD_STEP(focused() && screen->view()->isAncestorOf(focused())) << describeFocus().toStdString();
  // The screen's window: the program's, or a sheet's over it (the key form's).
  QPointer<QWidget> at = focused()->window();
  QStringList passed;
  // A close not asked about hides the window but leaves it to the fixture to delete.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  for (const WayOut& way : waysOut()) {
    if (c.sheet && way.kind != WayOut::escape && way.kind != WayOut::closeWindow) continue;
    SCOPED_TRACE(way.name);
    QPointer<QWidget> was = focused();
    const bool holds = screen->holdsUnsavedWork();
    switch (way.kind) {
      case WayOut::escape: press(Qt::Key_Escape); break;
      case WayOut::shortcut: QTest::keySequence(focused(), way.keys); break;
      case WayOut::closeWindow: window->close(); break;
      case WayOut::menuCommand: {
        auto* menu = window->findChild<QMenu*>(way.menu);
        auto* action = window->findChild<QAction*>(way.action);
        ROAD_STEP(menu && action);
        QMetaObject::invokeMethod(menu, "aboutToShow");
        // Off where the screens cannot carry it out (import and export beside no project): no way out.
        if (!action->isEnabled()) continue;
        ASSERT_NO_FATAL_FAILURE(runMenuCommand(way.menu, way.letter, way.action, false));
        break;
      }
    }
    QPointer<QWidget> question;
    ROAD_STEP(eventually([&] {
      QWidget* f = focused();
      question = f && f->window() != at && f->window() != window && f->window()->isVisible() &&
                         e2e::widgetShowing(QString::fromStdString(localized("do_not_save")), f->window())
                     ? f->window()
                     : nullptr;
      return question || !screen || !screen->isViewLoaded() || !screen->view()->isVisible() || !window->isVisible();
    })) << describeFocus().toStdString();
    EXPECT_EQ(question != nullptr, holds) << "asks exactly while the screen holds unsaved work";
    if (!question) return;
    if (way.kind == WayOut::escape || way.kind == WayOut::closeWindow || way.keys == QKeySequence(Qt::CTRL | Qt::Key_Q))
      shot(std::string("unsaved-work-") + c.name + "-asks-on-" + (way.kind == WayOut::escape ? "escape" : way.kind == WayOut::closeWindow ? "close" : "ctrl-q"));
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return !question || !question->isVisible(); })) << "Escape on the question cancels";
    at->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(at));
    ROAD_STEP(eventually([&] { return screen && screen->view()->isVisible() && focused() && screen->view()->isAncestorOf(focused()); }))
        << "Cancel gives the keyboard back to the screen: " << describeFocus().toStdString();
    EXPECT_EQ(focused(), was.data()) << "back where it was: " << describeFocus().toStdString();
    EXPECT_TRUE(screen->holdsUnsavedWork()) << "Cancel keeps the work";
    EXPECT_TRUE(window->isVisible()) << "Cancel keeps the window";
  }
  press(Qt::Key_Escape);
  ROAD_STEP(questionAsked("Escape"));
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("do_not_save"))), &passed, 6))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !screen || !screen->isViewLoaded() || !screen->view()->isVisible(); })) << "Do not save leaves it";
  EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, KeyboardRoadUnsavedWork,
    ::testing::Values(UnsavedWorkScreen{"git_wizard", UnsavedWorkScreen::gitWizard},
                      UnsavedWorkScreen{"order_wizard", UnsavedWorkScreen::orderWizard},
                      UnsavedWorkScreen{"template_wizard", UnsavedWorkScreen::templateWizard},
                      UnsavedWorkScreen{"template_wizard_scope", UnsavedWorkScreen::templateWizardScope},
                      UnsavedWorkScreen{"template_wizard_named", UnsavedWorkScreen::templateWizardNamed},
                      UnsavedWorkScreen{"task_wizard", UnsavedWorkScreen::taskWizard},
                      UnsavedWorkScreen{"key_form", UnsavedWorkScreen::keyForm, true},
                      UnsavedWorkScreen{"new_member_pane", UnsavedWorkScreen::newMemberPane},
                      UnsavedWorkScreen{"edit_project", UnsavedWorkScreen::editProject},
                      UnsavedWorkScreen{"new_project", UnsavedWorkScreen::newProject},
                      UnsavedWorkScreen{"status_form", UnsavedWorkScreen::statusForm}),
    [](const ::testing::TestParamInfo<UnsavedWorkScreen>& info) { return std::string(info.param.name); });

// File > Sign out over the template wizard's run page, by keys: a screen reader hears the question's
// control after the menu, nothing of the page behind; Cancel gives the keyboard back to the page,
// told as it is, and the last control told is the one that holds the keyboard.
TEST_F(KeyboardRoadUnsavedWork, SigningOutOverAWizardsCompletePageIsHeardOnTheQuestionAndBack) {
  QPointer<BaseViewController> screen;
  bool before = true;
  ASSERT_NO_FATAL_FAILURE(openAndWork(UnsavedWorkScreen::templateWizardNamed, screen, before));
  auto* wizard = dynamic_cast<CreateTemplateViewController*>(screen.data());
  ROAD_STEP(wizard);
  ASSERT_NO_FATAL_FAILURE(nextInTemplateWizard(wizard));
  ROAD_STEP(wizard->shownStep == WizardStep::wizardComplete) << describeScreen();
  queuedWorkFirst();
  QTest::qWait(300);
  const QString page = test::spokenFocus();
  told = std::make_unique<test::AccessibleEventLog>();
  ASSERT_NO_FATAL_FAILURE(runMenuCommand("fileMenu", 'F', "signOutAction", false));
  QPointer<QWidget> signOut;
  ROAD_STEP(eventually([&] {
    signOut = focused() && focused()->window() != window ? focused()->window() : nullptr;
    return signOut && signOut->objectName() == "signOutConfirmation";
  })) << describeFocus().toStdString();
  QTest::qWait(300);
  QStringList behind;
  for (const auto& e : told->focusEvents()) {
    if (e.role == QAccessible::MenuItem || e.role == QAccessible::PopupMenu || qobject_cast<QMenu*>(e.alive.data()) ||
        qobject_cast<QMenuBar*>(e.alive.data()))
      behind.clear();
    else if (e.window == window)
      behind << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
  }
  QStringList all;
  for (const auto& e : told->focusEvents())
    all << QStringLiteral("%1 %2 [%3]").arg(int(e.role)).arg(e.name, e.alive ? QString::fromLatin1(e.alive->metaObject()->className()) : QString());
  EXPECT_EQ(behind.join(", ").toStdString(), "") << "heard behind the question; all: " << all.join(" | ").toStdString();
  EXPECT_EQ(told->lastFocusSpoken(), test::spokenFocus()) << "the question's control is the last told";
  shot("sign-out-asked-over-the-run-page");
  told = std::make_unique<test::AccessibleEventLog>();
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !signOut || !signOut->isVisible(); }));
  window->activateWindow();
  ROAD_STEP(QTest::qWaitForWindowActive(window));
  ROAD_STEP(eventually([&] { return focused() && wizard->view()->isAncestorOf(focused()); })) << describeFocus().toStdString();
  QTest::qWait(300);
  EXPECT_EQ(test::spokenFocus(), page) << "back where it was";
  EXPECT_EQ(told->lastFocusSpoken(), test::spokenFocus()) << "told last: " << told->lastFocusSpoken().toStdString();
}

// Quitting over a new status's typed name: Ctrl+Q asks what Escape asks, and Cancel keeps the
// program, the form and "Draft"; File > Quit asks again, and its Save stores the status before the
// program ends.
TEST_F(KeyboardRoadMenu, QuittingOverATypedStatusAsksAndSaveStoresItFirst) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, QString::fromStdString(localized("manage_statuses_action"))));
  auto* list = centerIs<SettingsListViewController>();
  ROAD_STEP(list);
  std::shared_ptr<SettingsFormViewController> form;
  ASSERT_NO_FATAL_FAILURE(openNewSettingsForm(form));
  QPointer<QLineEdit> name = qobject_cast<QLineEdit*>(focused());
  type("Draft");
  ROAD_STEP(eventually([&] { return form->holdsUnsavedWork(); }));
  // The program's end hides the window but leaves it to the fixture to delete.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  QTest::keySequence(focused(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  QPointer<QWidget> question = questionAsked("Ctrl+Q");
  ROAD_STEP(question);
  shot("quit-over-a-typed-status-asks");
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !question || !question->isVisible(); })) << "Escape on the question cancels";
  window->activateWindow();
  ROAD_STEP(QTest::qWaitForWindowActive(window));
  ROAD_STEP(eventually([&] { return focused() == name.data(); })) << "Cancel gives the keyboard back: " << describeFocus().toStdString();
  EXPECT_TRUE(window->isVisible()) << "Cancel keeps the program";
  EXPECT_EQ(name->text(), "Draft") << "Cancel keeps what was typed";
  shot("quit-cancelled-keeps-the-typed-status");

  ASSERT_NO_FATAL_FAILURE(runMenuCommand("fileMenu", 'F', "quitAction", false));
  question = questionAsked("File > Quit");
  ROAD_STEP(question);
  QStringList passed;
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_save"))), &passed, 6))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !window->isVisible(); }, 20)) << "Save, then the program ends: " << describeScreen();
  EXPECT_TRUE(form->isSaved()) << "the status was stored before the end";
}

// A question a command asks while the menu bar still holds the keyboard (Alt pressed alone, or a
// menu opened by its letter and closed by Escape, then the command's key): Cancel gives the
// keyboard back to the control it was on before the bar took it, and a screen reader is told so.
TEST_F(KeyboardRoadMenu, AQuestionAskedWithTheMenuBarActiveGivesTheKeyboardBackOnCancel) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, QString::fromStdString(localized("manage_statuses_action"))));
  std::shared_ptr<SettingsFormViewController> form;
  ASSERT_NO_FATAL_FAILURE(openNewSettingsForm(form));
  QPointer<QLineEdit> name = qobject_cast<QLineEdit*>(focused());
  type("Draft");
  ROAD_STEP(eventually([&] { return form->holdsUnsavedWork(); }));
  auto* bar = window->findChild<QMenuBar*>();
  ROAD_STEP(bar);
  const QString field = test::spokenFocus();
  struct Way {
    const char* what;
    std::function<void()> activateBar;
    QKeySequence keys;
  };
  const Way ways[] = {
      {"Alt alone, then Ctrl+N", [&] { press(Qt::Key_Alt, Qt::AltModifier); }, QKeySequence::New},
      {"Alt+F, Escape, then Ctrl+N",
       [&] {
         press(Qt::Key_F, Qt::AltModifier);
         QTest::qWait(50);
         if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) QTest::keyClick(open, Qt::Key_Escape);
       },
       QKeySequence::New},
      {"Alt alone, then Ctrl+Shift+H", [&] { press(Qt::Key_Alt, Qt::AltModifier); },
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    way.activateBar();
    QTest::qWait(50);
    const bool barActive = focused() == bar;
    ROAD_STEP(barActive) << "the bar takes the keyboard: " << describeFocus().toStdString();
    told = std::make_unique<test::AccessibleEventLog>();
    QTest::keySequence(focused(), way.keys);
    QPointer<QWidget> question = questionAsked(way.what);
    ROAD_STEP(question);
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return !question || !question->isVisible(); })) << "Escape is Cancel";
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(eventually([&] { return focused() == name.data(); })) << "now " << describeFocus().toStdString();
    EXPECT_TRUE(eventually([&] { return told->lastFocusSpoken() == field; }))
        << "told: " << told->lastFocusSpoken().toStdString();
    EXPECT_FALSE(bar->activeAction()) << "the bar stays active";
    if (focused() != name.data()) name->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace keyboard_road
}  // namespace tavrine
