#pragma once
// What the main road's test does with the widgets of the real window: find
// them as a user sees them (visible, by type and text), click and type into
// them, keep a numbered picture of each step, and print what is on screen when
// a step does not come.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tavrine/shared/coded/TavrineRole.h"
#include "platform/ui/DiffableDataSource.h"

// A step of a road that must come; when it does not, what is on screen says why.
#ifndef ROAD_STEP
#define ROAD_STEP(condition) ASSERT_TRUE(condition) << ::tavrine::e2e::describeScreen()
#endif

class QPushButton;

namespace platform::docdb {
class EmbeddedBackend;
}
namespace platform::identity {
class EmbeddedIdentityService;
}
namespace platform::prefs {
class Keychain;
}
namespace platform::ui {
class ViewController;
}

namespace tavrine {
struct ImportFileViewModel;
class CreateMemberViewController;
class ManageMembersViewController;
class DIFactory;
class ImportResultsViewController;
class ImportViewController;
class MainWindow;
class ManageKeysViewController;
class PendingInvitationViewController;
class SignUpViewController;
class WelcomeViewController;
}

namespace platform::http::test {
struct CannedResponse;
struct RecordedRequest;
}  // namespace platform::http::test

namespace tavrine::e2e {

// The fake DeepL's answer to a translation request: each text as
// "[<target language>] <text>".
platform::http::test::CannedResponse deeplTranslations(const platform::http::test::RecordedRequest& request);


// Runs the event loop until `done` holds; identity calls, record writes and
// imports on the way get up to `seconds`.
bool eventually(const std::function<bool()>& done, int seconds = 20);

// An answer that a callback may give on another thread, waited for here.
template <class T>
class Reply : public platform::ui::LockedSlot<std::optional<T>> {
 public:
  void set(T value) { platform::ui::LockedSlot<std::optional<T>>::operator=(std::move(value)); }
  bool has_value() const { return this->get().has_value(); }
  T value_or(T fallback) const { return this->get().value_or(std::move(fallback)); }
  T value() const { return this->get().value(); }
};

// The visible top-level windows, the active one first.
std::vector<QWidget*> visibleWindows();
// Whether `widget` is `window` or sits in it (a sheet or dialog of its own included).
bool belongsTo(const QWidget* widget, const QWidget* window);
// The visible windows that belong to `window`: it, and its sheets and dialogs.
std::vector<QWidget*> windowsOf(QWidget* window);

// Every visible widget of type T under `root` (or in every visible window)
// that `accept` takes, in the order of the widget tree.
template <class T>
std::vector<T*> visibleWidgets(QWidget* root, const std::function<bool(T*)>& accept = nullptr) {
  std::vector<T*> found;
  auto scan = [&](QWidget* top) {
    if (!top || !top->isVisible()) return;
    if (auto* w = qobject_cast<T*>(top); w && (!accept || accept(w))) found.push_back(w);
    for (auto* child : top->findChildren<T*>()) {
      if (child->isVisibleTo(top) && (!accept || accept(child))) found.push_back(child);
    }
  };
  if (root) {
    scan(root);
  } else {
    for (auto* w : visibleWindows()) scan(w);
  }
  return found;
}

// A button's text as shown, without its mnemonic mark.
QString shownText(const QAbstractButton* button);
// A menu's title as shown, without its mnemonic mark.
QString plainMenuTitle(QString title);
// A label's text without its markup.
QString plainText(const QLabel* label);
// Whether some of the widget is inside its parents' bounds (not scrolled away).
bool onScreen(const QWidget* widget);
// The first visible, enabled button showing `text` (in `root`, or in any window).
QAbstractButton* buttonWithText(const QString& text, QWidget* root = nullptr);
// Chooses the check box or radio button showing `text` under `root` once the
// page shows it, as a user waits for it: false when it never shows or takes.
bool choose(const QString& text, QWidget* root);
// The window toolbar's button for the item named `identifier` (in `window`, or in
// any window), once it shows enabled.
QAbstractButton* toolbarButton(QWidget* window, const std::string& identifier);
// The first visible widget that shows `text` as its own (a label, a button).
QWidget* widgetShowing(const QString& text, QWidget* root = nullptr);

// The first visible line edit showing `placeholder` (in `root`, or in any window).
QLineEdit* fieldWithPlaceholder(const QString& placeholder, QWidget* root = nullptr);
// Each listed key's non-empty values by value id ("de|~|other").
using KeyValues = std::map<std::string, std::map<std::string, std::string>>;
KeyValues valuesOf(ManageKeysViewController& list);
// Files dropped from the file manager onto a drop area.
void dropFiles(QWidget* area, const std::vector<std::filesystem::path>& files);
// In the language picker that is open (the first search bar in a sheet of
// `root`, or in any window): each row ("German (de)") searched for and ticked with a click
// on its middle, `picture` taken once they all are, then saved (a single
// choice closes the picker itself). Test failures say which row did not come.
void pickLanguages(QWidget* root, const std::vector<QString>& rows, const std::function<void()>& picture);

// The sign-up form filled in as typed, its terms ticked (the form may still
// settle under the first click), `picture` taken, and sent.
void signUpWith(SignUpViewController& form, const QString& first, const QString& last, const QString& email,
                const QString& password, const std::function<void()>& picture);

// What the shared steps of a road need of the program they drive.
struct RoadHands {
  QWidget* window = nullptr;  // its main window; null: whatever window shows it
  std::function<QObject*()> center;                // the screen in the main window's centre panel
  std::function<void(const std::string&)> shot;    // a numbered picture of the step
  // The first visible widget showing `text` in the program's windows.
  QWidget* showing(const QString& text) const;
};
// From home's button: a project named `name`, base English, `targets` ticked
// in the language picker, saved; home shows again, the organisation's first
// project after its members step ("<picture>-members"), left by Done; whether
// it came goes to `reachedMembers`. Pictures "<picture>-base-language",
// "<picture>-target-languages" and "<picture>-form".
void createProject(const RoadHands& hands, QWidget* home, const QString& name, const std::vector<QString>& targets,
                   const std::string& picture, bool* reachedMembers = nullptr);
// The new-project form, already open, filled and saved: back on Home.
void fillProjectForm(const RoadHands& hands, const QString& name, const std::vector<QString>& targets,
                     const std::string& picture, bool* reachedMembers = nullptr);
// From the open project's actions: `files` dropped on the import screen, a
// file whose language the screen cannot tell given `language` (a row of the
// language picker), imported; back on the actions. The results' files in
// `imported`. Pictures "<picture>-dropped", "-file-language", "-files", "-results".
// `atResults`, when given, reads the results before they close.
void importFiles(const RoadHands& hands, const std::vector<std::filesystem::path>& files, const std::string& picture,
                 std::vector<ImportFileViewModel>& imported, const QString& language = "English (en)",
                 const std::function<void(ImportResultsViewController&)>& atResults = {});
// The same on an import screen already shown, up to its results closed; the screen stays.
void importOnScreen(const RoadHands& hands, ImportViewController& screen, const std::vector<std::filesystem::path>& files,
                    const std::string& picture, std::vector<ImportFileViewModel>& imported,
                    const QString& language = "English (en)",
                    const std::function<void(ImportResultsViewController&)>& atResults = {});

void click(QWidget* widget);
template <class T>
void click(const QPointer<T>& widget) {
  click(static_cast<QWidget*>(widget.data()));
}
void typeInto(QLineEdit* field, const QString& text);

// The next folder dialog that opens is answered with `folder`, typed into its
// name field and chosen with its button, as a user would.
void answerNextFolderDialog(const QString& folder);
// Runs a command-line tool to its end: its exit code, -1 when it cannot run.
int runTool(const QString& program, const QStringList& arguments, QString* output = nullptr);

// The visible widget tree of every window, one line a widget: what a failing
// step prints so that the failure says what was on screen instead.
std::string describeScreen();

// Numbered pictures of the steps in TAVRINE_SCREENSHOT_DIR ("01-welcome.png"):
// the whole screen, so that sheets and dialogs in windows of their own are in
// the picture too; nothing when the variable is not set. With `window`, only
// that window and the sheets and dialogs that belong to it.
class StepPictures {
 public:
  void take(const std::string& name, QWidget* window = nullptr);
  const std::vector<std::string>& taken() const { return taken_; }

 private:
  int next_ = 1;
  std::vector<std::string> taken_;
};

// The onboarding screens `factory`'s windows are sent to from its making on,
// by their log names ("createOrganization"), in order.
class ScreensTaken {
 public:
  explicit ScreensTaken(DIFactory& factory);
  ~ScreensTaken();
  ScreensTaken(const ScreensTaken&) = delete;
  ScreensTaken& operator=(const ScreensTaken&) = delete;
  std::vector<std::string> names() const;
  // Those after the first `from`.
  std::vector<std::string> since(std::size_t from) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// --- starting a road and its program

// What every road sets first: the main scheduler on Qt's loop, the screens'
// pauses at a hundredth, the program kept when its last window closes.
void prepareRoad();
// The program as the embedded default runs it: its document store, identity
// service (the cheapest password hash), settings and keychain of its own
// under `folder`; `keychain` in place of an in-memory one when given.
struct EmbeddedProgram {
  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  std::shared_ptr<platform::identity::EmbeddedIdentityService> identityService;
  std::shared_ptr<DIFactory> factory;
};
EmbeddedProgram makeEmbeddedProgram(const std::filesystem::path& folder,
                                    std::shared_ptr<platform::prefs::Keychain> keychain = nullptr);
// The main window of `factory`'s program, 1280 by 800; its root factory stays
// set until the caller resets it.
MainWindow* openMainWindow(const std::shared_ptr<DIFactory>& factory);
// The screen in `window`'s centre panel.
platform::ui::ViewController* centerOf(MainWindow* window);
// The welcome's `button` clicked until `arrived`. The onboarding may place a
// new welcome screen while it settles; each one is clicked once (a second
// click would push a second screen over the first).
bool throughWelcome(const std::function<platform::ui::ViewController*()>& center,
                    QPointer<QPushButton> WelcomeViewController::*button, const std::function<bool()>& arrived);
// The road's files (the small ones of the repository) copied into `into`.
std::vector<std::filesystem::path> copyRoadFiles(const std::filesystem::path& into);

// --- the invitation: the owner invites an address from the project's members,
// the invitee signs up with the mouse on each field and button, and the
// invitation shown is read off its row.

// In the member form: the role's row clicked until the form holds it.
void chooseRole(CreateMemberViewController& form, TavrineRole role);
// In the member form: each language's row (starting with these names) clicked, each taken.
void chooseLanguages(CreateMemberViewController& form, const std::vector<QString>& languages);
// From the open project's actions: Members, Create a new member, Add member
// (the name and the address typed), the role and the languages (rows of the
// member form starting with these names) clicked, Save. Picture "<picture>".
void inviteByEmail(const RoadHands& hands, const QString& name, const QString& email, TavrineRole role,
                   const std::vector<QString>& languages, const std::string& picture);
// The same from `members` on, a project's members or a new project's Members step.
void inviteByEmailOn(const RoadHands& hands, ManageMembersViewController* members, const QString& name,
                     const QString& email, TavrineRole role, const std::vector<QString>& languages,
                     const std::string& picture);

// The sign-up form filled in with the mouse on each field, its terms ticked,
// picture "<picture>" taken, and its button clicked.
void signUpByMouse(SignUpViewController& form, const QString& first, const QString& last, const QString& email,
                   const QString& password, const RoadHands& hands, const std::string& picture);

// The first invitation row as the invitee reads it.
struct ShownInvitation {
  QString organisation, project, invitedBy, roleAndLanguages;
  bool accepted = false;
};
// Waits for an invitation row of `organisation` on the screen.
std::optional<ShownInvitation> shownInvitation(PendingInvitationViewController& screen, const QString& organisation);

// A field clicked into, then typed into.
void typeByMouse(QLineEdit* field, const QString& text);

}  // namespace tavrine::e2e
