/*
 * Keeps a list of living windows and ties each one to a root view controller, whose view fills the
 * central area. The controller is told of appearing and disappearing in begin/end pairs placed
 * around the change itself: swapping the root, showing the window or closing it. Toolbar items are
 * found again by an identifier stored as the action's object name. Tab-focus handling is
 * overridden so that a toolbar control that vanishes doesn't pass its focus on at once.
 */
#include "platform/ui/Window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "platform/ui/SymbolImage.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowPlacement.h"

namespace platform::ui {

namespace {
std::vector<Window*>& registry() {
  static std::vector<Window*> windows;
  return windows;
}
}  // namespace

Window::Window(std::shared_ptr<ViewController> root) {
  registry().push_back(this);
  if (root) setRootViewController(std::move(root));
}

Window::~Window() {
  std::erase(registry(), this);
  // Unparenting keeps the QWidget destructor from deleting the view along with the window's other
  // children.
  if (root_ && root_->isViewLoaded()) root_->view()->setParent(nullptr);
}

Window* Window::of(const QWidget* w) { return w ? qobject_cast<Window*>(w->window()) : nullptr; }

// Returns a copy, so a caller's loop survives windows opening or closing meanwhile.
std::vector<Window*> Window::all() { return registry(); }

// With no active Window, falls back to the earliest created one that is visible.
Window* Window::keyWindow() {
  if (auto* w = qobject_cast<Window*>(QApplication::activeWindow())) return w;
  for (Window* w : registry())
    if (w->isVisible()) return w;
  return nullptr;
}

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
  if (root_ && root_->isViewLoaded()) {
    if (isVisible()) root_->beginAppearanceTransition(false, false);
    // setCentralWidget() deletes the widget it replaces, so the old view is taken out first.
    takeCentralWidget();
    root_->view()->setParent(nullptr);
    if (isVisible()) root_->endAppearanceTransition();
  }
  root_ = std::move(root);
  if (!root_) return;
  // While the window is hidden no appearance calls are made here; makeKeyAndVisible() makes them
  // later.
  if (isVisible()) root_->beginAppearanceTransition(true, false);
  setCentralWidget(root_->view());
  if (isVisible()) root_->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
  // A new window opens over the window it was asked from, not at the screen's corner.
  if (!isVisible() && !testAttribute(Qt::WA_Moved))
    if (QWidget* from = QApplication::activeWindow(); from && from != this && from->isVisible())
      fitAndCentreOver(this, from);
  if (root_) root_->beginAppearanceTransition(true, false);
  show();
  activateWindow();
  raise();
  if (root_) root_->endAppearanceTransition();
}

QString Window::shownTitle(const std::string& title) {
  constexpr int kLongest = 80;
  QString shown = QString::fromStdString(title).simplified();
  // The ellipsis counts towards the limit: 100 characters become at most 79 plus one. Trimming
  // avoids a space before it.
  if (shown.size() > kLongest) shown = shown.left(kLongest - 1).trimmed() + QChar(0x2026);
  return shown;
}

void Window::setTitle(const std::string& title) { setWindowTitle(shownTitle(title)); }
// Gives back the title as shortened by shownTitle(), not the string passed in.
std::string Window::title() const { return windowTitle().toStdString(); }

QAction* Window::addToolbarItem(const std::string& identifier, const std::string& label, const std::string& symbol) {
  if (!toolbar_) {
    toolbar_ = addToolBar(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
  }
  QAction* a = symbol.empty() ? toolbar_->addAction(QString::fromStdString(label))
                              : toolbar_->addAction(symbolIcon(symbol), QString::fromStdString(label));
  a->setObjectName(QString::fromStdString(identifier));
  return a;
}

// Null before the first item is added or when nothing matches; among duplicates the first added
// wins.
QAction* Window::toolbarItem(const std::string& identifier) const {
  if (!toolbar_) return nullptr;
  for (QAction* a : toolbar_->actions())
    if (a->objectName() == QString::fromStdString(identifier)) return a;
  return nullptr;
}

void Window::setItemEnabled(const std::string& identifier, bool enabled) {
  if (QAction* a = toolbarItem(identifier)) a->setEnabled(enabled);
}

bool Window::focusNextPrevChild(bool next) {
  QWidget* focus = QApplication::focusWidget();
  // Only a hidden focus widget inside one of this window's toolbars gets the delayed treatment;
  // ordinary tabbing goes straight to Qt.
  if (!focus || focus->isVisible() || focus->window() != this) return QMainWindow::focusNextPrevChild(next);
  QToolBar* bar = nullptr;
  for (QWidget* w = focus->parentWidget(); w && w != this && !bar; w = w->parentWidget()) bar = qobject_cast<QToolBar*>(w);
  if (!bar) return QMainWindow::focusNextPrevChild(next);
  // Placed by no screen in a moment (the same screen's items were remade): the chain's next takes it.
  QPointer<Window> self(this);
  QPointer<QWidget> left(focus);
  // Passing this as context cancels the timer if the window is destroyed. After a second, focus
  // moves on only if it is still nowhere, on the old control or on a hidden one.
  QTimer::singleShot(1000, this, [self, left, next] {
    // The window's own control, not the application's: while another window is active (a
    // keyring's prompt) the application's is none, and the one the screen placed here stays.
    QWidget* now = self ? self->focusWidget() : nullptr;
    if (self && (!now || now == left || !now->isVisible())) self->QMainWindow::focusNextPrevChild(next);
  });
  // Reports the move as handled, though focus hasn't moved yet.
  return true;
}

void Window::closeEvent(QCloseEvent* event) {
  if (root_) {
    root_->beginAppearanceTransition(false, false);
    root_->endAppearanceTransition();
  }
  QMainWindow::closeEvent(event);
}

}  // namespace platform::ui
