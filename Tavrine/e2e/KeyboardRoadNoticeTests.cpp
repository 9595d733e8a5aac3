// The keyboard road's notices and forms: each notice told with its role and text, and Tab
// from a form's Save on through its pane.

#include "Tavrine/e2e/KeyboardRoadTestSupport.h"

namespace tavrine {
namespace keyboard_road {

// A suite of its own: a ctest entry, run beside the other roads.
class KeyboardRoadNotice : public KeyboardRoad {};

// The notices of a day, each as a screen reader receives it: the sign-in a declined keyring
// does not keep (the program's toast), the key saved (a toast), the key list's empty results of
// a search and of a filter, the import's total and the wrong password, every one told shown
// with its alert or notification role and its text. (The export's "Permissions needed" and
// its result are told on the export road below.)
TEST_F(KeyboardRoadNotice, EachNoticeIsToldShownWithItsRoleAndText) {
  // The day's notices, in a log of their own: a screen change clears `told`.
  told = std::make_unique<test::AccessibleEventLog>();
  test::AccessibleEventLog day;
  // The desktop's keychain, over a keyring whose unlock prompt the user declines at the sign-up.
  keychain->instead = makeDesktopKeychain(aDeclinedKeyring());
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  const auto backToActions = [&] {
    ROAD_STEP(tabUntil(barsBackButton, &passed, 40, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  };
  struct Notice {
    const char* what;
    QAccessible::Role role;
    QString text;  // what the notice's name holds
  };
  std::vector<Notice> notices;
  const auto heard = [&](const Notice& n) {
    const QString wanted = QString::number(int(n.role)) + " ";
    for (const QString& shown : day.noticesShown())
      if (shown.startsWith(wanted) && shown.contains(n.text)) return true;
    return false;
  };

  notices.push_back({"the sign-in not remembered", QAccessible::Notification,
                     QString::fromStdString(localized("sign_in_not_remembered_title"))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();

  // The key saved, and a search of the key list that finds nothing.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
  ManageKeysViewController* keyList = shownKeyList();
  ROAD_STEP(keyList);
  ASSERT_NO_FATAL_FAILURE(addKeyByKeys(keyList, "tape_loaded", "The tape is loaded"));
  notices.push_back({"the key saved", QAccessible::Notification,
                     QString::fromStdString(platform::strings::localizedFormat("key_saved_notice", {std::string("tape_loaded")}))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();
  ROAD_STEP(tabUntil([&](QWidget* w) { return keyList->searchBar && keyList->searchBar->isAncestorOf(w) && qobject_cast<QLineEdit*>(w); },
                     &passed, 40))
      << passed.join(", ").toStdString();
  type("no such key anywhere");
  notices.push_back({"the empty result", QAccessible::Notification,
                     QString::fromStdString(localized("text_search_results_in_zero_keys"))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();
  shot("notice-empty-result");
  press(Qt::Key_A, Qt::ControlModifier);
  press(Qt::Key_Backspace);
  ROAD_STEP(eventually([&] { return keyList->currentSnapshot().keys.size() == 1; })) << "the search cleared";

  // A filter that matches no key: Space on the filter button opens the project's filters; Tab
  // into their cards, the arrows to "Keys in next milestone" (the project has none), Return.
  auto* filtersOpener = keyList->findChild<KeyListFilterPresenter*>();
  ROAD_STEP(filtersOpener);
  std::shared_ptr<ManageFiltersViewController> filterList;
  ASSERT_NO_FATAL_FAILURE(openBySpace<ManageFiltersViewController>(
      [&](QWidget* w) { return w == keyList->filterButton.data(); }, filterList,
      [&] { return filtersOpener->filterList(); }, 40));
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == filterList->mainCollectionView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  const QString nextMilestone = QString::fromStdString(localized("keys_in_next_milestone"));
  ROAD_STEP(downUntil(filterList->mainCollectionView, [&](QWidget* cell) { return showsText(cell, nextMilestone); }))
      << describeScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !filtersOpener->filterList(); })) << "Return applies the filter";
  filterList.reset();
  notices.push_back({"the filter's empty result", QAccessible::Notification,
                     QString::fromStdString(localized("filter_results_in_zero_keys"))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();
  shot("notice-filter-empty-result");
  {
    // Clear filter, chosen by keys from the filter button's menu, with a search typed: the list is
    // what the search finds (nothing here, not every key) and the field keeps the search.
    QLineEdit* search = keyList->searchBar ? keyList->searchBar->field() : nullptr;
    ROAD_STEP(search);
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == search; }, &passed, 40)) << passed.join(", ").toStdString();
    type("no such key anywhere");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->filterButton.data(); }, &passed, 40))
        << passed.join(", ").toStdString();
    press(Qt::Key_Space);
    QMenu* menu = nullptr;
    ROAD_STEP(eventually([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }))
        << "Space opens the filter's menu";
    const QString clear = QString::fromStdString(localized("clear_filter"));
    for (int i = 0; i < 6 && !(menu->activeAction() && menu->activeAction()->text() == clear); ++i) {
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::qWait(20);
    }
    ROAD_STEP(menu->activeAction() && menu->activeAction()->text() == clear);
    QTest::keyClick(menu, Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !keyList->manageKeysAdapter->currentlyAppliedFilterRelay.value(); }))
        << "the filter cleared";
    QTest::qWait(300);
    EXPECT_EQ(search->text(), QStringLiteral("no such key anywhere"));
    EXPECT_EQ(keyList->currentSnapshot().keys.size(), 0u) << "the search still narrows the list";
    shot("key-list-filter-cleared-search-kept");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == search; }, &passed, 40)) << passed.join(", ").toStdString();
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    ROAD_STEP(eventually([&] { return keyList->currentSnapshot().keys.size() == 1; })) << "the search cleared";
  }
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // The import's total.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage imports"));
  auto* import = centerIs<ImportViewController>();
  ROAD_STEP(import);
  const fs::path po = dir / "messages.po";
  std::ofstream(po) << "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"tape_rewound\"\nmsgstr \"Das Band\"\n";
  import->documentPicker = [po](QWidget*) { return std::vector<std::string>{po.string()}; };
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == import->dropCell->browseFilesButton.data(); }, &passed))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return focused() == import->macStyleBottomBar->primaryButton.data(); }));
  press(Qt::Key_Return);
  QLabel* total = nullptr;
  ROAD_STEP(eventually([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* line = w->findChild<QLabel*>("importResultsTotal"); line && line->isVisible()) total = line;
    return total != nullptr;
  }, 30)) << describeScreen();
  notices.push_back({"the import's total", QAccessible::Notification, total->text().simplified()});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();
  shot("notice-import-total");
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("title_close"))), &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return import->presentedViewController() == nullptr; }));

  // The wrong password, after signing out from Home.
  // The bar's Go back (a push button, which Return presses).
  const auto barsGoBack = [goBack = buttonShowing(QString::fromStdString(localized("go_back")))](QWidget* w) {
    return qobject_cast<QPushButton*>(w) && goBack(w);
  };
  ROAD_STEP(tabUntil(barsGoBack, &passed, 40, true)) << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  const QString goBack = QString::fromStdString(localized("go_back"));
  ROAD_STEP(tabUntil([&](QWidget* w) { return barsBackButton(w) || buttonShowing(goBack)(w); }, &passed, 60, true))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<HomeViewController*>(center()) == home; }));
  SignInViewController* signIn = nullptr;
  ASSERT_NO_FATAL_FAILURE(signOutAndTypeASignIn("not the password", signIn));
  press(Qt::Key_Return);
  notices.push_back({"the wrong password", QAccessible::AlertMessage,
                     QString::fromStdString(localized("identity_error_wrongPassword"))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); }, 20)) << day.noticesShown().join(" | ").toStdString();
  shot("notice-wrong-password");
  // The keyboard stays where the user acts again: the password, heard.
  EXPECT_EQ(focused(), signIn->passwordTextField.data()) << describeFocus().toStdString();
  EXPECT_EQ(told->lastFocusSpoken(), test::spokenFocus());

  // Each told once it showed, in the order the day met them.
  QStringList missing;
  for (const Notice& n : notices)
    if (!heard(n)) missing << QString::fromLatin1(n.what);
  EXPECT_EQ(missing.join(", ").toStdString(), "") << day.noticesShown().join(" | ").toStdString();
}

// No keyring service on the session bus at all: nothing answers, so nothing may be asked.
platform::prefs::KeychainImpl::Service noKeyringAtAll() {
  using platform::prefs::Keychain;
  platform::prefs::KeychainImpl::Service none;
  none.reachable = [](std::string* why) {
    *why = "The name org.freedesktop.secrets was not provided by any .service files";
    return false;
  };
  none.store = [](const std::string&, const std::string&, const std::string&, std::string*) {
    ADD_FAILURE() << "a store reached a service that is not there";
    return false;
  };
  none.read = [](const std::string&, std::string*) {
    ADD_FAILURE() << "a read reached a service that is not there";
    return Keychain::ReadResult{Keychain::Status::failed, {}};
  };
  none.remove = [](const std::string&, std::string*) {
    ADD_FAILURE() << "a remove reached a service that is not there";
    return Keychain::Status::failed;
  };
  return none;
}

// A sign-in the desktop's keychain does not keep, each way it cannot: a keyring whose prompt the
// user declines, and no keyring service at all.
struct UnkeptSignIn {
  const char* name;
  platform::prefs::KeychainImpl::Service (*service)();
};

class KeyboardRoadUnkeptSignIn : public KeyboardRoad, public ::testing::WithParamInterface<UnkeptSignIn> {};

// From the sign-up to the new organisation's Home, the toast that the sign-in will not be
// remembered is told shown once, with a notification role and its text, though every token of
// the sign-up was kept for this run only.
TEST_P(KeyboardRoadUnkeptSignIn, IsToldOnceAsANotification) {
  test::AccessibleEventLog day;
  keychain->instead = makeDesktopKeychain(GetParam().service());
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  const QString notice = QStringLiteral("%1 %2").arg(int(QAccessible::Notification))
                             .arg(QString::fromStdString(localized("sign_in_not_remembered_title")));
  const auto timesTold = [&] {
    int times = 0;
    for (const QString& shown : day.noticesShown()) times += shown.startsWith(notice);
    return times;
  };
  ROAD_STEP(eventually([&] { return timesTold() > 0; }, 20)) << day.noticesShown().join(" | ").toStdString();
  shot(std::string("sign-in-not-remembered-") + GetParam().name);
  EXPECT_FALSE(keychain->isPersistent());
  QTest::qWait(500);
  EXPECT_EQ(timesTold(), 1) << day.noticesShown().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keyrings, KeyboardRoadUnkeptSignIn,
                         ::testing::Values(UnkeptSignIn{"Declined", aDeclinedKeyring},
                                           UnkeptSignIn{"NoKeyringAtAll", noKeyringAtAll}),
                         [](const ::testing::TestParamInfo<UnkeptSignIn>& info) { return std::string(info.param.name); });

// Tab forward from a settings form's Save leaves the pane and comes back into it at its first
// control: every control of the pane is reached going forward, none only by Shift+Tab, and each
// Tab is heard as the control it reached.
TEST_F(KeyboardRoadNotice, TabFromAFormsSaveGoesOnToEveryControlOfThePane) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  const QString save = QString::fromStdString(localized("common_save"));
  for (const char* action : {"manage_statuses_action", "Tags", "title_milestones"}) {
    const QString title = std::string_view(action) == "Tags" ? QStringLiteral("Tags") : QString::fromStdString(localized(action));
    SCOPED_TRACE(title.toStdString());
    ASSERT_NO_FATAL_FAILURE(openAction(actions, title));
    SettingsListViewController* list = nullptr;
    ROAD_STEP(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(center())) != nullptr; }));
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list->mainCollectionView.data(); }, &passed))
        << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(list->mainCollectionView, inCreateCard)) << describeScreen();
    press(Qt::Key_Return);
    std::shared_ptr<SettingsFormViewController> form;
    ROAD_STEP(eventually([&] {
      form = list->openEditor.lock();
      return form && form->view()->isVisible() && qobject_cast<QLineEdit*>(focused()) &&
             form->view()->isAncestorOf(focused());
    })) << describeFocus().toStdString();
    QPointer<QWidget> nameField = focused();
    type("Due");
    // The pane's controls a Tab can stop at (of a group of exclusive buttons, the chosen one).
    QSet<QWidget*> controls;
    for (QWidget* w : form->view()->findChildren<QWidget*>()) {
      if (qobject_cast<platform::ui::CollectionView*>(w)) continue;  // hands Tab on to its rows
      auto* button = qobject_cast<QAbstractButton*>(w);
      if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() ||
          (button && button->autoExclusive() && !button->isChecked()))
        continue;
      controls.insert(w);
    }
    // Forward from the name field to Save, then on until the name field again; each Tab heard as
    // the control it reached.
    QSet<QWidget*> reached{nameField.data()};
    QStringList road;
    told = std::make_unique<test::AccessibleEventLog>();
    const auto walk = [&](const std::function<bool(QWidget*)>& until) {
      for (int i = 0; i < 60; ++i) {
        told->clear();
        heardKey(Qt::Key_Tab, "Tab in the pane");
        if (::testing::Test::HasFatalFailure()) return false;
        QWidget* f = focused();
        road << describeFocus();
        if (f && form->view()->isAncestorOf(f)) reached.insert(f);
        if (f && until(f)) return true;
      }
      return false;
    };
    ROAD_STEP(walk(buttonShowing(save))) << road.join(", ").toStdString();
    ROAD_STEP(walk([&](QWidget* w) { return w == nameField.data(); })) << road.join(", ").toStdString();
    told.reset();
    QStringList missed;
    for (QWidget* w : controls)
      if (!reached.contains(w)) missed << QString::fromUtf8(w->metaObject()->className()) + " " + w->accessibleName();
    EXPECT_TRUE(missed.isEmpty()) << "not reached going forward: " << missed.join("; ").toStdString() << "\nroad: "
                                  << road.join(", ").toStdString();
    shot(std::string("tab-from-save-") + action);
    ROAD_STEP(tabUntil(buttonShowing(save), &passed, 30)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return e2e::widgetShowing("Due", list->view()) != nullptr; }, 30)) << "Return saved it";
    ROAD_STEP(tabUntil(barsBackButton, &passed, 40, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  }
}

}  // namespace keyboard_road
}  // namespace tavrine
