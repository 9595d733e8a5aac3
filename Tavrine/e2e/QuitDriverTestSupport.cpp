// The real program, driven to one slow operation and quit while it runs: it
// starts and ends as the Tavrine executable does (runProgram), and once its
// window shows, its user signs in and starts the operation named by
// TAVRINE_QUIT_DURING, then quits with File > Quit as soon as the operation
// is under way (stopping it when the window asks). The exit status is the
// program's; 3 when a step before the quit did not come (the screen is
// printed). The team road's quitting test runs it once per operation.
//
//   TAVRINE_QUIT_DURING   sign-in | accept-invitation | first-sync | import | sign-out |
//                         export | batch-translate | git-delivery | order-quote
//   TAVRINE_QUIT_EMAIL, TAVRINE_QUIT_PASSWORD   the account signed in
//   TAVRINE_QUIT_PROJECT  the project opened; TAVRINE_QUIT_FILES  a folder of files to import
//   TAVRINE_QUIT_WHEN_FILE  when set, the quit waits until this file is there
//
// An export runs the project's template "Catalog as a zip", a Git delivery
// the project's first Git integration, and an order asks for French.

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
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
#include "Tavrine/git/screens/GitIntegrationCell.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"
#include "Tavrine/modules/batch_translate/screens/ProgressViewController.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/modules/orders/screens/ManageOrderScreens.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/NavigationController.h"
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

// A window of the program's own beside the main one (an export's, a Git run's).
bool auxiliaryWindowShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<AuxiliaryWindow*>(w) && w->isVisible()) return true;
  return false;
}

// The order wizard's page once it is the one shown.
template <class T>
T* pageShown(CreateOrderViewController& wizard, std::shared_ptr<T> CreateOrderViewController::*member) {
  T* page = nullptr;
  eventually([&] {
    auto& shown = wizard.*member;
    page = shown && wizard.shownPage == shown ? shown.get() : nullptr;
    return page && page->view() && page->view()->isVisible();
  }, 30);
  return page;
}

// A page's primary button once it is enabled.
QPushButton* enabledPrimary(BaseViewController* page) {
  QPushButton* button = nullptr;
  eventually([&] {
    button = page->macStyleBottomBar ? page->macStyleBottomBar->primaryButton.data() : nullptr;
    return button && button->isEnabled() && button->isVisible();
  }, 30);
  return button && button->isEnabled() ? button : nullptr;
}

// The collection cell under `root` with a visible label that holds `part`.
platform::ui::CollectionViewCell* cellHolding(const QString& part, QWidget* root) {
  for (QLabel* label : visibleWidgets<QLabel>(root, [&](QLabel* l) { return onScreen(l) && plainText(l).contains(part); }))
    for (QWidget* w = label; w; w = w->parentWidget())
      if (auto* cell = qobject_cast<platform::ui::CollectionViewCell*>(w)) return cell;
  return nullptr;
}

bool askForAQuote(RoadProgram& program) {
  if (!openProject(program)) return false;
  click(program.showing("Order translations"));
  auto* orders = program.centerIs<ManageOrdersViewController>();
  DRIVE_STEP(orders);
  CreateNewCCell* create = nullptr;
  DRIVE_STEP(eventually([&] {
    auto cards = visibleWidgets<CreateNewCCell>(orders->view());
    create = cards.empty() ? nullptr : cards.front();
    return create && create->createNewButtonContainer && onScreen(create->createNewButtonContainer);
  }, 30));
  click(create->createNewButtonContainer);
  auto* wizard = program.centerIs<CreateOrderViewController>();
  DRIVE_STEP(wizard);
  // Every key, no filter.
  DRIVE_STEP(pageShown(*wizard, &CreateOrderViewController::manageFiltersVC));
  QPushButton* next = wizard->pageNextButton;
  DRIVE_STEP(eventually([&] { return next && next->isEnabled() && onScreen(next); }, 30));
  click(next);
  auto* languages = pageShown(*wizard, &CreateOrderViewController::projectLangsVC);
  DRIVE_STEP(languages);
  platform::ui::CollectionViewCell* french = nullptr;
  DRIVE_STEP(eventually([&] { return (french = cellHolding("French", languages->view())) != nullptr; }, 30));
  click(french);
  next = enabledPrimary(languages);
  DRIVE_STEP(next);
  click(next);
  auto* addons = pageShown(*wizard, &CreateOrderViewController::orderAddonsVC);
  DRIVE_STEP(addons);
  next = enabledPrimary(addons);
  DRIVE_STEP(next);
  click(next);
  // The quote is asked for as its page shows.
  DRIVE_STEP(pageShown(*wizard, &CreateOrderViewController::getQuoteVC));
  return true;
}

bool startExport(RoadProgram& program) {
  if (!openProject(program)) return false;
  click(program.showing("Manage exports"));
  auto* templates = program.centerIs<ExportTemplatesViewController>();
  DRIVE_STEP(templates);
  QPushButton* run = nullptr;
  DRIVE_STEP(eventually([&] {
    for (auto& card : templates->cards)
      if (card && card->viewModel && card->viewModel->name == "Catalog as a zip" && card->exportButton &&
          onScreen(card->exportButton))
        run = card->exportButton;
    return run != nullptr;
  }, 60));
  click(run);
  DRIVE_STEP(eventually(auxiliaryWindowShown, 30));
  return true;
}

bool startGitDelivery(RoadProgram& program) {
  if (!openProject(program)) return false;
  click(program.showing("Git integrations"));
  auto* integrations = program.centerIs<IntegrationsViewController>();
  DRIVE_STEP(integrations);
  GitIntegrationCell* card = nullptr;
  DRIVE_STEP(eventually([&] {
    auto cards = visibleWidgets<GitIntegrationCell>(integrations->view());
    card = cards.empty() ? nullptr : cards.front();
    return card && card->runButton && onScreen(card->runButton);
  }, 60));
  click(card->runButton);
  DRIVE_STEP(eventually(auxiliaryWindowShown, 30));
  return true;
}

bool startBatchTranslation(RoadProgram& program) {
  if (!openProject(program)) return false;
  click(program.showing("Batch translate"));
  auto* batch = program.centerIs<BatchTranslateViewController>();
  DRIVE_STEP(batch);
  QPushButton* start = nullptr;
  DRIVE_STEP(eventually([&] {
    start = batch->macStyleBottomBar ? batch->macStyleBottomBar->primaryButton.data() : nullptr;
    return start && start->isEnabled() && onScreen(start);
  }, 60));
  click(start);
  // The job's progress shows while the provider is asked.
  DRIVE_STEP(eventually([&] {
    auto* nav = batch->navigationController();
    auto* progress = nav ? dynamic_cast<ProgressViewController*>(nav->topViewController()) : nullptr;
    if (!progress) progress = dynamic_cast<ProgressViewController*>(program.center());
    return progress && progress->progressView && progress->progressView->isVisible();
  }, 30));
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
  if (operation == "export") return startExport(program);
  if (operation == "batch-translate") return startBatchTranslation(program);
  if (operation == "git-delivery") return startGitDelivery(program);
  if (operation == "order-quote") return askForAQuote(program);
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
  // A screen holding unsaved work (the order wizard's choices) asks first: its work is let go.
  const QString doNotSave = QString::fromStdString(platform::strings::localized("do_not_save"));
  QPointer<QAbstractButton> leave;
  if (eventually([&] {
        QWidget* focus = QApplication::focusWidget();
        leave = focus && window && focus->window() != window.data() ? buttonWithText(doNotSave, focus->window()) : nullptr;
        return !window || !window->isVisible() || window->findChild<QMessageBox*>(QStringLiteral("closeWithRunningWorkAlert")) ||
               leave;
      }, 5) &&
      leave)
    click(leave);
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
  // A quit while a provider's call is out: the test says when the provider has it.
  if (const std::string when = setting("TAVRINE_QUIT_WHEN_FILE"); !when.empty()) {
    std::fprintf(stderr, "quit driver: waiting for the call to be out\n");
    if (!eventually([&] { return std::filesystem::exists(when); }, 60)) {
      failed("the provider's call");
      QApplication::exit(3);
      return;
    }
  }
  std::fprintf(stderr, "quit driver: quitting during %s\n", operation.c_str());
  quit(program);
}

}  // namespace
}  // namespace tavrine::e2e

int main(int argc, char** argv) {
  return tavrine::runProgram(argc, argv, [](tavrine::MainWindow& window) { tavrine::e2e::drive(window); });
}
