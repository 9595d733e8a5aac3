// The keyboard road's ways back: Escape, Go back and the bars' "<", each giving the keyboard
// to the control that opened the screen left.

#include "Tavrine/e2e/KeyboardRoadTestSupport.h"

namespace tavrine {
namespace keyboard_road {

// Suites of their own: a ctest entry each, run beside the other roads.
class KeyboardRoadEscape : public KeyboardRoad {};
class KeyboardRoadActions : public KeyboardRoad {};

// Escape on the key editor: the keyboard is back on the key list's current row, told to a screen
// reader, and a second Escape does what Escape does on the list: it leaves it.
TEST_F(KeyboardRoadEscape, EscapeOnTheKeyEditorGivesTheFocusBackToTheKeyListsRow) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  QStringList passed;
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  ASSERT_NO_FATAL_FAILURE(addKeyByKeys(keyList, "tape_loaded", "The tape is loaded"));
  // Tab into the list, Down to the key, Return opens it; Tab to its German value, typed.
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Down);
  ROAD_STEP(downUntilSelected(keyList->mainView, [](QWidget* cell) { return showsText(cell, "tape_rewound"); }))
      << describeScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return keys->container() && keys->editorView() && keys->editorView()->isVisible(); }));
  ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName().startsWith("translationText:de|"); }, &passed, 40))
      << passed.join(", ").toStdString();
  type("Das Band ist zurueckgespult");

  test::AccessibleEventLog log;
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !keys->container(); })) << "Escape closes the editor";
  ROAD_STEP(eventually([&] { return focused() == keyList->mainView.data(); }))
      << "the focus is back on the list: " << describeFocus().toStdString() << " told: " << log.lastFocusSpoken().toStdString();
  QTest::qWait(200);
  const QString row = test::spokenFocus();
  EXPECT_TRUE(row.startsWith(QStringLiteral("%1 ").arg(int(QAccessible::ListItem))) && row.contains("tape_rewound"))
      << row.toStdString();
  ASSERT_TRUE(log.lastFocus()) << "the focus is told";
  EXPECT_EQ(log.lastFocusSpoken(), row);
  for (const auto& e : log.focusEvents())
    EXPECT_FALSE(e.name.trimmed().isEmpty()) << "an unnamed object is told, role " << int(e.role);
  ROAD_STEP(eventually([&] {
    const auto stored = e2e::valuesOf(*keyList);
    return stored.count("tape_rewound") && stored.at("tape_rewound").count("de|~|one") &&
           stored.at("tape_rewound").at("de|~|one") == "Das Band ist zurueckgespult";
  })) << "what was typed is stored";
  shot("key-list-after-escape");

  // The second Escape leaves the list for the project's actions.
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }))
      << describeScreen();
  shot("project-actions-after-escape");
}

// The window toolbar's controls the key editor brings stand outside the editor's view: Escape on
// each closes the editor as Escape in its fields does, and the key's row is told as the focus.
TEST_F(KeyboardRoadEscape, EscapeOnTheToolbarsControlsOfTheKeyEditorClosesItBackToTheKeysRow) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  QStringList passed;
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  for (const char* control : {"tooltip_duplicate_this_key", "tooltip_go_back"}) {
    const QString name = QString::fromStdString(localized(control));
    SCOPED_TRACE(name.toStdString());
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
        << passed.join(", ").toStdString();
    ROAD_STEP(downUntilSelected(keyList->mainView, [](QWidget* cell) { return showsText(cell, "tape_rewound"); }))
        << describeScreen();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return keys->container() && keys->editorView() && keys->editorView()->isVisible(); }));
    ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName().startsWith("translationText:de|"); }, &passed, 40))
        << passed.join(", ").toStdString();
    ROAD_STEP(tabUntil(windowToolbarButton(name), &passed, 60, true)) << passed.join(", ").toStdString();
    EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::Button)).arg(name));
    if (std::string(control) == "tooltip_duplicate_this_key") shot("key-editor-toolbar-duplicate-focused");
    test::AccessibleEventLog log;
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return !keys->container(); })) << "Escape on the toolbar closes the editor";
    ROAD_STEP(eventually([&] { return focused() == keyList->mainView.data() && log.lastFocus(); }))
        << "the focus is back on the list: " << describeFocus().toStdString();
    const QString row = test::spokenFocus();
    EXPECT_TRUE(row.startsWith(QStringLiteral("%1 ").arg(int(QAccessible::ListItem))) && row.contains("tape_rewound"))
        << row.toStdString();
    EXPECT_EQ(log.lastFocusSpoken(), row);
    EXPECT_TRUE(log.lastFocus()->state.focused);
  }
  shot("key-list-after-escape-on-the-toolbar");
}

// The bars beside a list of records stand outside its view: Escape on the navigation bar's back
// button and on the window toolbar's Add new leaves the list, as Escape in its cards does, back to
// the actions' row that opened it, told.
TEST_F(KeyboardRoadEscape, EscapeOnTheBarsOfTheTagListLeavesItForTheActionsRow) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  const QString addNew = QString::fromStdString(localized("tooltip_add_new"));
  const std::vector<std::pair<const char*, std::function<bool(QWidget*)>>> controls = {
      {"the bar's back button", barsBackButton},
      {"the toolbar's Add new", windowToolbarButton(addNew)}};
  for (const auto& [what, reached] : controls) {
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(openAction(actions, "Tags"));
    SettingsListViewController* list = nullptr;
    ROAD_STEP(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(center())) != nullptr; }));
    ROAD_STEP(tabUntil(reached, &passed, 30, true)) << passed.join(", ").toStdString();
    test::AccessibleEventLog log;
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }))
        << "Escape leaves the list: " << describeScreen();
    ROAD_STEP(eventually([&] { return focused() == actions->mainCollectionView && log.lastFocus(); }))
        << describeFocus().toStdString();
    const QString row = test::spokenFocus();
    EXPECT_TRUE(row.startsWith(QStringLiteral("%1 Tags").arg(int(QAccessible::ListItem)))) << row.toStdString();
    EXPECT_EQ(log.lastFocusSpoken(), row);
  }
  shot("project-actions-after-escape-on-the-tag-lists-bars");
}

// The milestone pane by keys: a name typed into a new milestone, Backtab to the window toolbar's Add
// new, Space: "Leave without saving?" asks first; Cancel keeps the name in its field, "Do not save"
// opens an empty form.
TEST_F(KeyboardRoadEscape, AddNewOverATypedMilestoneNameAsksBeforeTheNameIsLost) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Milestones"));
  SettingsListViewController* list = nullptr;
  ROAD_STEP(eventually([&] {
    list = dynamic_cast<SettingsListViewController*>(center());
    return list && list->mainCollectionView && list->view()->isVisible();
  })) << describeScreen();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == list->mainCollectionView.data(); }, &passed, 30))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntil(list->mainCollectionView, [](QWidget* cell) { return qobject_cast<CreateNewCCell*>(cell) != nullptr; }))
      << describeScreen();
  press(Qt::Key_Return);
  std::shared_ptr<SettingsFormViewController> form;
  ROAD_STEP(eventually([&] {
    form = list->openEditor.lock();
    return form && form->view()->isVisible() && qobject_cast<QLineEdit*>(focused()) && form->view()->isAncestorOf(focused());
  })) << "the form's name has the keyboard: " << describeFocus().toStdString();
  QPointer<QLineEdit> name = qobject_cast<QLineEdit*>(focused());
  type("Otter");
  const QString addNew = QString::fromStdString(localized("tooltip_add_new"));
  const auto question = [&] {
    QWidget* f = focused();
    return f && f->window() != window ? f->window() : nullptr;
  };
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "Do not save" : "Cancel");
    ROAD_STEP(tabUntil(windowToolbarButton(addNew), &passed, 40, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Space);
    ROAD_STEP(eventually([&] { return question() != nullptr; })) << "Add new asks first: " << describeFocus().toStdString();
    ROAD_STEP(list->openEditor.lock() == form) << "the form stays while asked";
    if (!leave) {
      shot("milestone-add-new-asks");
      press(Qt::Key_Escape);
      ROAD_STEP(eventually([&] { return !question(); })) << describeFocus().toStdString();
      ROAD_STEP(name && name->isVisible());
      EXPECT_EQ(name->text(), QStringLiteral("Otter")) << "kept";
      continue;
    }
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("do_not_save"))), &passed, 6))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    std::shared_ptr<SettingsFormViewController> fresh;
    ROAD_STEP(eventually([&] {
      fresh = list->openEditor.lock();
      return fresh && fresh != form && fresh->view()->isVisible() && qobject_cast<QLineEdit*>(focused()) &&
             fresh->view()->isAncestorOf(focused());
    })) << "a new form has the keyboard: " << describeFocus().toStdString();
    EXPECT_EQ(qobject_cast<QLineEdit*>(focused())->text(), QString());
    shot("milestone-add-new-after-do-not-save");
  }
}

// The one click of this road: the window toolbar's Go back clicked at its middle with the keyboard
// in the editor's value closes the editor as Escape does, the key's row told as the focus.
TEST_F(KeyboardRoadEscape, TheToolbarsGoBackClickedOnTheKeyEditorGivesTheFocusToTheKeysRow) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  QStringList passed;
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntilSelected(keyList->mainView, [](QWidget* cell) { return showsText(cell, "tape_rewound"); }))
      << describeScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return keys->container() && keys->editorView() && keys->editorView()->isVisible(); }));
  ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName().startsWith("translationText:de|"); }, &passed, 40))
      << passed.join(", ").toStdString();
  type("Das Band");
  QToolButton* goBack = nullptr;
  const QString name = QString::fromStdString(localized("tooltip_go_back"));
  for (auto* b : window->findChildren<QToolButton*>())
    if (b->isVisible() && windowToolbarButton(name)(b)) goBack = b;
  ROAD_STEP(goBack && goBack->isEnabled());
  test::AccessibleEventLog log;
  QTest::mouseClick(goBack, Qt::LeftButton, {}, goBack->rect().center());
  ROAD_STEP(eventually([&] { return !keys->container(); })) << "Go back closes the editor";
  ROAD_STEP(eventually([&] { return focused() == keyList->mainView.data() && log.lastFocus(); }))
      << "the focus is back on the list: " << describeFocus().toStdString();
  const QString row = test::spokenFocus();
  EXPECT_TRUE(row.startsWith(QStringLiteral("%1 ").arg(int(QAccessible::ListItem))) && row.contains("tape_rewound"))
      << row.toStdString();
  EXPECT_EQ(log.lastFocusSpoken(), row);
  EXPECT_TRUE(log.lastFocus()->state.focused);
  ROAD_STEP(eventually([&] {
    const auto stored = e2e::valuesOf(*keyList);
    return stored.count("tape_rewound") && stored.at("tape_rewound").count("de|~|one") &&
           stored.at("tape_rewound").at("de|~|one") == "Das Band";
  })) << "what was typed is stored";
  shot("key-list-after-go-back-clicked");
}

// Escape with the focus in the key list: back on the project's actions, a screen reader is told of
// one focus only, the actions' row that opened the list, not the list's search on the way.
TEST_F(KeyboardRoadEscape, EscapeOnTheKeyListTellsOnlyTheActionsRowThatOpenedIt) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Down);
  told = std::make_unique<test::AccessibleEventLog>();
  changingScreen();
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }))
      << describeScreen();
  landedOn("project-actions-after-escape", actions->view());
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "Escape told more or less than one named control";
  const QString row = test::spokenFocus();
  EXPECT_TRUE(row.startsWith(QStringLiteral("%1 Manage translations").arg(int(QAccessible::ListItem)))) << row.toStdString();
  shot("project-actions-after-escape-from-key-list");
}

// The project's actions after a return from each of their screens: every arrow is heard naming the
// card it frames, as a screen reader that keeps the names it read says it (the grid's cards are
// reused for other actions as it scrolls), and Return opens the card heard.
TEST_F(KeyboardRoadActions, TheProjectActionsAreHeardAsFramedAfterAReturnFromEachOfTheirScreens) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  platform::ui::CollectionView* list = actions->mainCollectionView;
  test::AccessibleEventLog screenReader;  // listening from here to the end
  std::vector<ActionWithDescription> chosen;
  platform::rx::DisposeBag bag;
  actions->projectActionAdapter->actionRelay.asObservable()
      .subscribe([&chosen](const ActionWithDescription& a) { chosen.push_back(a); })
      .disposed(bag);
  std::vector<UserActionViewModel> cards;
  // The cards the owner's role offers: on a busy machine the role is read a moment after the screen shows.
  ROAD_STEP(eventually([&] {
    cards.clear();
    for (const auto& a : actions->projectActionAdapter->availableFrequentActions()) cards.push_back(actionCard(a));
    for (const auto& a : actions->projectActionAdapter->availableSettingActions()) cards.push_back(actionCard(a));
    for (const auto& a : actions->projectActionAdapter->availableTaskActions()) cards.push_back(actionCard(a));
    return cards.size() > 10;
  })) << cards.size() << " cards";

  const auto onActions = [&] {
    QWidget* f = focused();
    return dynamic_cast<ProjectActionViewController*>(center()) == actions && actions->view()->isVisible() && f &&
           actions->view()->isAncestorOf(f);
  };
  // An arrow on the grid: whether it moved the frame; where it did, the card framed is heard.
  QStringList misheard;
  const auto arrow = [&](Qt::Key key) {
    const auto from = currentRow(list);
    screenReader.clear();
    QTest::keyClick(list, key);
    QTest::qWait(20);
    const auto now = currentRow(list);
    if (!now || now == from) return false;
    QWidget* cell = list->cellForItem(*now);
    if (!cell || screenReader.lastFocusHeard() != toldAs(cell))
      misheard << QStringLiteral("%1 heard \"%2\" on \"%3\"")
                      .arg(QKeySequence(key).toString(), screenReader.lastFocusHeard(), cell ? toldAs(cell) : QString());
    return true;
  };
  const auto walkTheGrid = [&] {
    for (int i = 0; i < 60 && (arrow(Qt::Key_Right) || arrow(Qt::Key_Down)); ++i) {}
    for (int i = 0; i < 60 && (arrow(Qt::Key_Up) || arrow(Qt::Key_Left)); ++i) {}
    for (int i = 0; i < 60 && (arrow(Qt::Key_Down) || arrow(Qt::Key_Right)); ++i) {}
    for (int i = 0; i < 60 && (arrow(Qt::Key_Left) || arrow(Qt::Key_Up)); ++i) {}
  };

  for (const auto& card : cards) {
    const QString title = QString::fromStdString(card.actionTitle);
    SCOPED_TRACE(card.actionTitle);
    ROAD_STEP(eventually(onActions)) << "back on the project's actions";
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list; }, &passed)) << passed.join(", ").toStdString();
    walkTheGrid();
    ROAD_STEP(downUntil(list, [&](QWidget* cell) { return showsText(cell, title); })) << title.toStdString();
    chosen.clear();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !chosen.empty() && !onActions(); }, 10)) << "Return opened a screen";
    EXPECT_EQ(actionCard(chosen.front()).actionTitle, card.actionTitle) << "the card Return opened";
    // Back: Escape, as often as screens stand over the first one, else the window's Go back.
    for (int i = 0; i < 4 && !onActions(); ++i) {
      QTest::qWait(300);
      if (focused()) QTest::keyClick(focused(), Qt::Key_Escape);
      eventually(onActions, 2);
    }
    if (!onActions()) {
      const QString goBack = QString::fromStdString(localized("go_back"));
      ROAD_STEP(tabUntil([&](QWidget* w) { return barsBackButton(w) || windowToolbarButton(goBack)(w); }, &passed, 60, true))
          << passed.join(", ").toStdString();
      press(Qt::Key_Return);
    }
    ROAD_STEP(eventually(onActions)) << "back from " << card.actionTitle;
    ROAD_STEP(eventually([&] { return focused() == list; })) << "the grid has the keyboard: " << describeFocus().toStdString();
    walkTheGrid();
  }
  EXPECT_EQ(misheard.join("\n").toStdString(), "");
  shot("project-actions-after-every-return");
}

}  // namespace keyboard_road
}  // namespace tavrine
