// The keyboard road's screen changes: what a screen reader is told as a screen, a sheet or
// a keyring's prompt comes and goes.

#include "Tavrine/e2e/KeyboardRoadTestSupport.h"

namespace tavrine {
namespace keyboard_road {

// A suite of its own: a ctest entry, run beside the other roads.
class KeyboardRoadScreenChange : public KeyboardRoad {};

// Each screen change by keys tells a screen reader of one focus: the new screen's own first
// control, by role and name. Nothing of the screen that left, of another panel (the side
// menu's first button, the key list's search) or without a name on the way.
TEST_F(KeyboardRoadScreenChange, AScreenChangeTellsOnlyTheNewScreensFirstControl) {
  told = std::make_unique<test::AccessibleEventLog>();
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  landedOn("project-actions", actions->view());
  // Back by the screen's own back button (Backtab to it), Return: the project's actions again.
  const auto backToActions = [&](const std::function<bool(QWidget*)>& back, const std::string& from,
                                 Qt::Key key = Qt::Key_Return) {
    ROAD_STEP(tabUntil(back, &passed, 40, true)) << passed.join(", ").toStdString();
    changingScreen();
    press(key);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
    landedOn("project-actions-from-" + from, actions->view());
  };

  // The import screen; a file picked by keys (the file dialog answered for the test), Return imports;
  // the results' sheet, closed by Return on Close.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage imports"));
  auto* import = centerIs<ImportViewController>();
  ROAD_STEP(import);
  landedOn("import", import->view());
  const fs::path po = dir / "messages.po";
  std::ofstream(po) << "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"tape_rewound\"\nmsgstr \"Das Band\"\n";
  import->documentPicker = [po](QWidget*) { return std::vector<std::string>{po.string()}; };
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == import->dropCell->browseFilesButton.data(); }, &passed))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return focused() == import->macStyleBottomBar->primaryButton.data(); }))
      << "Import takes the focus once the file is read: " << describeFocus().toStdString();
  changingScreen();
  press(Qt::Key_Return);
  ImportResultsViewController* results = nullptr;
  ROAD_STEP(eventually([&] {
    auto* nav = dynamic_cast<platform::ui::NavigationController*>(import->presentedViewController());
    results = nav ? dynamic_cast<ImportResultsViewController*>(nav->topViewController()) : nullptr;
    return results && results->view()->isVisible();
  }, 30)) << describeScreen();
  landedOn("import-results", results->view());
  shot("import-results");
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("title_close"))), &passed, 20))
      << passed.join(", ").toStdString();
  changingScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return import->presentedViewController() == nullptr; }));
  landedOn("import-after-its-results", import->view());
  // The bar's Go back (Return presses a push button; the window toolbar's Go back takes Space).
  const auto barsGoBack = [goBack = buttonShowing(QString::fromStdString(localized("go_back")))](QWidget* w) {
    return qobject_cast<QPushButton*>(w) && goBack(w);
  };
  ASSERT_NO_FATAL_FAILURE(backToActions(barsGoBack, "import"));

  // The key list, the new key's form and the list again.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
  ManageKeysViewController* keyList = shownKeyList();
  ROAD_STEP(keyList);
  landedOn("key-list", keyList);
  shot("key-list");
  ASSERT_NO_FATAL_FAILURE(addKeyByKeys(keyList, "tape_loaded", "The tape is loaded"));
  ASSERT_NO_FATAL_FAILURE(backToActions(barsBackButton, "key-list"));

  // The list of exports.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage exports"));
  auto* templates = centerIs<ExportTemplatesViewController>();
  ROAD_STEP(templates);
  landedOn("export-templates", templates->view());
  shot("export-templates-landed");
  // Back by the window toolbar's Go back, which takes Space.
  ASSERT_NO_FATAL_FAILURE(backToActions(windowsGoBack(), "export-templates", Qt::Key_Space));

  ASSERT_NO_FATAL_FAILURE(homeFromProjectActions("home-from-project-actions"));
}

// The sign-up's terms link by keys: Tab from the tick stops on the link, heard as a link by its text;
// Return opens the terms, whose first stop is the document by name; the window's Go back (Space)
// returns to the sign-up.
TEST_F(KeyboardRoadScreenChange, TheSignUpsTermsLinkIsHeardAndOpensTheTermsAndGoBackReturns) {
  SignUpViewController* signUp = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpFormOpened(signUp));
  QStringList passed;
  type("Grace");

  told = std::make_unique<test::AccessibleEventLog>();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->tosAcceptanceCheckbox.data(); }, &passed, 10))
      << passed.join(", ").toStdString();
  told->clear();
  press(Qt::Key_Tab);
  LinkLabel* sentence = signUp->termsAndConditionsLabel;
  ROAD_STEP(focused() == sentence) << describeFocus().toStdString();
  const QString link = sentence->links().front().text;
  EXPECT_EQ(told->lastFocusSpoken(), QStringLiteral("%1 %2").arg(int(QAccessible::Link)).arg(link));
  EXPECT_EQ(told->focusEvents().size(), 1u) << "one focus event for the link";
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::Link)).arg(link));
  shot("sign-up-terms-link");
  // On from the link once round the window and back to it: every stop is heard by a name.
  for (int i = 0; i < 16; ++i) {
    told->clear();
    press(Qt::Key_Tab);
    if (focused() == sentence) break;
    ASSERT_TRUE(told->lastFocus()) << "Tab to " << describeFocus().toStdString() << " is told";
    EXPECT_FALSE(told->lastFocus()->name.trimmed().isEmpty())
        << "an unnamed stop: role " << int(told->lastFocus()->role) << " " << describeFocus().toStdString();
  }
  ROAD_STEP(focused() == sentence) << describeFocus().toStdString();

  changingScreen();
  press(Qt::Key_Return);
  auto* terms = centerIs<PdfReaderViewController>();
  ROAD_STEP(terms) << describeScreen();
  landedOn("terms", terms->view());
  everyControlNamed("terms");
  shot("terms-from-sign-up");
  ROAD_STEP(tabUntil(windowsGoBack(), &passed, 10)) << passed.join(", ").toStdString();
  changingScreen();
  press(Qt::Key_Space);
  ROAD_STEP(eventually([&] { return dynamic_cast<SignUpViewController*>(center()) == signUp; })) << describeScreen();
  landedOn("sign-up-from-terms", signUp->view());
  EXPECT_EQ(signUp->firstNameTextField->text(), "Grace") << "what was typed is kept";
  shot("sign-up-from-terms");
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "screen changes that told more or less than one named control";
}

// A sheet opened over the window by keys tells a screen reader of one focus: the field it places the
// keyboard on, not first the sheet's first Tab stop (the form's list, the tab bar) as its window
// becomes active; its window is a dialog named by its screen's title. Escape closes it and tells
// of the control that opened it, once.
TEST_F(KeyboardRoadScreenChange, ASheetTellsOnlyItsFieldAndItsCloseTheControlThatOpenedIt) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  // Return on `opener` (Tab reaches it) opens a sheet; what was told until the focus has settled in it.
  const auto sheetByKeys = [&](const std::string& sheet, const std::function<bool(QWidget*)>& opener,
                               const QString& field, const std::string& title) {
    ROAD_STEP(tabUntil(opener, &passed, 40)) << passed.join(", ").toStdString();
    QPointer<QWidget> opening = focused();
    test::AccessibleEventLog log;
    press(Qt::Key_Return);
    QWidget* host = nullptr;
    ROAD_STEP(eventually([&] {
      for (QWidget* w : e2e::windowsOf(window))
        if (w != window && w->isActiveWindow()) host = w;
      return host && focused() && host->isAncestorOf(focused());
    })) << sheet << " opens with the focus in it: " << describeFocus().toStdString();
    QTest::qWait(400);
    // "role name" of each focus told, as a screen reader hears it.
    const auto heard = [&log] {
      QStringList told;
      for (const auto& e : log.focusEvents()) told << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
      return told.join(", ").toStdString();
    };
    EXPECT_EQ(heard(), QStringLiteral("%1 %2").arg(int(QAccessible::EditableText)).arg(field).toStdString())
        << sheet << ": one focus, on its field";
    ROAD_STEP(focused() && host->isAncestorOf(focused()) && test::spokenFocus().endsWith(" " + field))
        << describeFocus().toStdString();
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(host);
    ROAD_STEP(named);
    EXPECT_EQ(QStringLiteral("%1 %2").arg(int(named->role())).arg(named->text(QAccessible::Name)).toStdString(),
              std::to_string(int(QAccessible::Dialog)) + " " + localized(title.c_str()))
        << sheet << "'s window";
    EXPECT_EQ(host->windowTitle().toStdString(), localized(title.c_str())) << sheet;
    shot(sheet);
    // Escape: the sheet closes, the control that opened it has the keyboard again, told once.
    log.clear();
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 1 && focused() == opening.data(); }))
        << sheet << " closes by Escape, the focus back on its opener: " << describeFocus().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(heard(), test::spokenFocus().toStdString()) << sheet << " closed: one focus, on its opener";
  };

  // My profile, from the side menu: its first name.
  ASSERT_NO_FATAL_FAILURE(sheetByKeys("my-profile-sheet", buttonShowing(QString::fromStdString(localized("my_profile"))),
                                      "First name", "my_profile"));
  // The key list's "+": the new key's name.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
  ManageKeysViewController* keyList = shownKeyList();
  ROAD_STEP(keyList);
  ASSERT_NO_FATAL_FAILURE(
      sheetByKeys("create-key-sheet", [&](QWidget* w) { return w == keyList->addNewKeyButton.data(); }, "Key",
                  "title_create_key"));
}

// Signing up by keys while the keyring is locked: Return on "Sign up" opens the keyring's unlock
// prompt, another program's window, which takes the activation; the user cancels it by Escape.
// Whether the screen changes behind the prompt while it is up, or the keyring holds the sign-up
// until its prompt is answered (the desktop's does), once the window is active again the new
// screen's own control is told, once, and has the focus.
TEST_F(KeyboardRoadScreenChange, AScreenChangeBehindALockedKeyringsPromptTellsOnlyTheNewScreensControl) {
  signUpPastTheKeyringsPrompt(false);
}
TEST_F(KeyboardRoadScreenChange, ASignUpHeldByALockedKeyringsPromptTellsOnlyTheNewScreensControl) {
  signUpPastTheKeyringsPrompt(true);
}

// The same for a sign-in sent by Return in its password field and held by the prompt: the window is
// active again while the sign-in still shows; the keyboard is still in the field Return was pressed in,
// which is told once, and then Home's own first control alone.
TEST_F(KeyboardRoadScreenChange, ASignInByReturnHeldByALockedKeyringsPromptTellsOnlyTheNewScreensControl) {
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  SignInViewController* signIn = nullptr;
  ASSERT_NO_FATAL_FAILURE(signOutAndTypeASignIn("compiler at sea 1952", signIn));

  told = std::make_unique<test::AccessibleEventLog>();
  keychain->waits = true;
  keychain->prompting = true;
  QString toldOnReturn;
  bool shownOnReturn = false;
  keychain->onCancelled = [&] {
    shownOnReturn = signIn->view()->isVisible();
    for (const auto& e : told->focusEvents()) toldOnReturn += QStringLiteral("%1 %2; ").arg(int(e.role)).arg(e.name);
    told->clear();
  };
  changingScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !keychain->prompting; }, 10)) << "the sign-in stores its session";
  home = centerIs<HomeViewController>(60);
  ROAD_STEP(home);
  QWidget* newProject = nullptr;
  ROAD_STEP(eventually([&] {
    newProject = home->view()->findChild<QWidget*>("addNewProjectButton");
    return newProject && newProject->isVisible();
  }));
  landedOn("home-after-the-prompt", home->view());
  EXPECT_TRUE(shownOnReturn) << "the sign-in still shows as the window is active again";
  EXPECT_EQ(toldOnReturn.toStdString(), QStringLiteral("%1 Password; ").arg(int(QAccessible::EditableText)).toStdString());
  EXPECT_TRUE(focused() == newProject || newProject->isAncestorOf(focused())) << describeFocus().toStdString();
  shot("home-after-a-held-sign-in");
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "screen changes that told more or less than one named control";
}

}  // namespace keyboard_road
}  // namespace tavrine
