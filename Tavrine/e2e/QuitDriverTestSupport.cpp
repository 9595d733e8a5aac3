// The real program, driven to one slow operation and quit while it runs: it
// starts and ends as the Tavrine executable does (runProgram), and once its
// window shows, its user signs in and starts the operation named by
// TAVRINE_QUIT_DURING, then quits with File > Quit as soon as the operation
// is under way (stopping it when the window asks). The exit status is the
// program's; 3 when a step before the quit did not come (the screen is
// printed). The team road's quitting test runs it once per operation.
//
//   TAVRINE_QUIT_DURING   sign-in | accept-invitation | first-sync | import | sign-out
//   TAVRINE_QUIT_EMAIL, TAVRINE_QUIT_PASSWORD   the account signed in
//   TAVRINE_QUIT_PROJECT  the project opened; TAVRINE_QUIT_FILES  a folder of files to import

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/Program.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "platform/strings/Strings.h"

namespace tavrine::e2e {
namespace {

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
QString text(const char* name) { return QString::fromStdString(setting(name)); }

// A step that did not come: what is on screen, and the driver's own status.
bool failed(const std::string& step) {
  std::fprintf(stderr, "quit driver: %s did not come\n%s\n", step.c_str(), describeScreen().c_str());
  return false;
}
#define DRIVE_STEP(condition) \
  if (!(condition)) return failed(#condition)

bool signIn(RoadProgram& program) {
  SignInViewController* form = nullptr;
  QPointer<QWidget> clicked;
  DRIVE_STEP(eventually([&] {
    if (auto* shown = dynamic_cast<WelcomeViewController*>(program.center()); shown && shown->view() != clicked) {
      clicked = shown->view();
      click(shown->signInWithEmailOrPhone);
    }
    return (form = dynamic_cast<SignInViewController*>(program.center())) != nullptr;
  }, 60));
  typeInto(form->usernameTextField, text("TAVRINE_QUIT_EMAIL"));
  typeInto(form->passwordTextField, text("TAVRINE_QUIT_PASSWORD"));
  DRIVE_STEP(eventually([&] { return form->signInButtonMac->isEnabled(); }));
  click(form->signInButtonMac);
  return true;
}

bool signedIn(RoadProgram& program) {
  if (!signIn(program)) return false;
  DRIVE_STEP(program.centerIs<HomeViewController>(90));
  return true;
}

bool openProject(RoadProgram& program) {
  if (!signedIn(program)) return false;
  QWidget* card = nullptr;
  DRIVE_STEP(eventually([&] {
    auto* home = dynamic_cast<HomeViewController*>(program.center());
    return home && (card = widgetShowing(text("TAVRINE_QUIT_PROJECT"), home->view())) != nullptr;
  }, 60));
  click(card);
  DRIVE_STEP(eventually([&] { return program.showing("Manage translations") != nullptr; }));
  return true;
}

// Up to the moment the operation is under way; false when a step did not come.
bool startOperation(RoadProgram& program, const std::string& operation) {
  if (operation == "sign-in") return signIn(program);
  if (operation == "accept-invitation") {
    if (!signIn(program)) return false;
    auto* pending = program.centerIs<PendingInvitationViewController>(90);
    DRIVE_STEP(pending);
    DRIVE_STEP(eventually([&] { return pending->macStyleBottomBar->primaryButton->isEnabled(); }, 30));
    std::fprintf(stderr, "quit driver: accepting the invitation\n");
    click(pending->macStyleBottomBar->primaryButton);
    // The next screen comes while the organisation joined loads.
    DRIVE_STEP(eventually([&] { return !dynamic_cast<PendingInvitationViewController*>(program.center()); }, 60));
    return true;
  }
  if (operation == "first-sync") {
    if (!openProject(program)) return false;
    click(program.showing("Manage translations"));
    return true;
  }
  if (operation == "import") {
    if (!openProject(program)) return false;
    click(program.showing("Manage imports"));
    ImportViewController* import = nullptr;
    DRIVE_STEP(eventually([&] { return (import = dynamic_cast<ImportViewController*>(program.center())) != nullptr; }));
    DRIVE_STEP(eventually([&] { return import->dropCell && import->dropCell->isVisible(); }));
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(setting("TAVRINE_QUIT_FILES")))
      files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    dropFiles(import->dropCell->dragAndDropArea, files);
    QPushButton* importButton = import->macStyleBottomBar->primaryButton;
    DRIVE_STEP(eventually([&] { return importButton->isEnabled(); }, 60));
    click(importButton);
    return true;
  }
  if (operation == "sign-out") {
    if (!signedIn(program)) return false;
    QAbstractButton* confirm = nullptr;
    const auto confirmationShown = [&] {
      confirm = program.first<QAbstractButton>([](QAbstractButton* b) { return b->objectName() == "signOutButton"; });
      return confirm != nullptr;
    };
    DRIVE_STEP(eventually([&] {
      if (confirmationShown()) return true;
      if (QWidget* row = program.showing(QString::fromStdString(platform::strings::localized("sign_out")))) click(row);
      return eventually(confirmationShown, 3);
    }));
    click(confirm);
    return true;
  }
  return failed("an operation named \"" + operation + "\"");
}

// File > Quit, as the user quits; work the window asks about is stopped.
void quit(RoadProgram& program) {
  QPointer<MainWindow> window(program.window);
  auto* action = window->findChild<QAction*>(QStringLiteral("quitAction"));
  if (!action) {
    failed("the Quit action");
    QApplication::exit(3);
    return;
  }
  action->trigger();
  // The window closes, or asks first.
  QPointer<QMessageBox> question;
  if (eventually([&] {
        question = window ? window->findChild<QMessageBox*>(QStringLiteral("closeWithRunningWorkAlert")) : nullptr;
        return !window || !window->isVisible() || (question && question->isVisible());
      }, 5) &&
      question) {
    QAbstractButton* stop = nullptr;
    for (auto* button : question->buttons())
      if (question->buttonRole(button) == QMessageBox::AcceptRole) stop = button;
    // The question goes with the click.
    if (stop) click(stop);
  }
}

void drive(MainWindow& window) {
  // The screens' pauses at a hundredth, as on every road.
  Pacing::scale = 0.01;
  // Kept to the end of the process: the program's exit reaches neither.
  auto* pictures = new StepPictures;
  auto& program = *new RoadProgram("quit", &window, DIFactory::shared(), *pictures);
  // The roads' window size: every project action in sight.
  window.resize(1280, 800);
  const std::string operation = setting("TAVRINE_QUIT_DURING");
  if (!startOperation(program, operation)) {
    QApplication::exit(3);
    return;
  }
  std::fprintf(stderr, "quit driver: quitting during %s\n", operation.c_str());
  quit(program);
}

}  // namespace
}  // namespace tavrine::e2e

int main(int argc, char** argv) {
  return tavrine::runProgram(argc, argv, [](tavrine::MainWindow& window) { tavrine::e2e::drive(window); });
}
