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
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/DiffableDataSource.h"

namespace tavrine {
struct ImportFileViewModel;
class ManageKeysViewController;
class SignUpViewController;
}

namespace tavrine::e2e {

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
// in the language picker, saved; home shows again. Pictures "<picture>-base-
// language", "<picture>-target-languages" and "<picture>-form".
void createProject(const RoadHands& hands, QWidget* home, const QString& name, const std::vector<QString>& targets,
                   const std::string& picture);
// From the open project's actions: `files` dropped on the import screen, a
// file whose language the screen cannot tell given `language` (a row of the
// language picker), imported; back on the actions. The results' files in
// `imported`. Pictures "<picture>-dropped", "-file-language", "-files", "-results".
void importFiles(const RoadHands& hands, const std::vector<std::filesystem::path>& files, const std::string& picture,
                 std::vector<ImportFileViewModel>& imported, const QString& language = "English (en)");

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

}  // namespace tavrine::e2e
