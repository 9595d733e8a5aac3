// The unit of a screen: owns a root widget built in code (made on first use of view()),
// gets the life-cycle calls, has a navigation item, contains children and presents
// other controllers. Held by std::shared_ptr; parents and presenters keep their
// children and presented controllers alive. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/KeyPress.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationStyle.h"

class QWidget;

namespace platform::ui {

class NavigationController;
class SplitViewController;
class Window;

class ViewController : public QObject, public std::enable_shared_from_this<ViewController> {
  Q_OBJECT
 public:
  enum class Appearance { disappeared, appearing, appeared, disappearing };

  ViewController();
  ~ViewController() override;

  QWidget* view();
  bool isViewLoaded() const { return !view_.isNull(); }
  void loadViewIfNeeded() { view(); }
  // The view controller whose root view is w or holds w, nearest first.
  static ViewController* owning(const QWidget* w);

  std::string title() const { return title_; }
  virtual void setTitle(std::string title);
  NavigationItem& navigationItem() { return navigationItem_; }

  // Life cycle; the base versions do nothing (loadView makes a plain widget).
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillTransitionToSize(QSize /*size*/) {}
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);

  // Containers call these around showing or hiding the view; children follow.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  Appearance appearance() const { return appearance_; }

  // Child containment: the parent keeps the child; the caller places the child's view.
  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  void addChild(std::shared_ptr<ViewController> child);
  void removeFromParent();
  virtual void willMoveToParent(ViewController* /*parent*/) {}
  virtual void didMoveToParent(ViewController* /*parent*/) {}
  NavigationController* navigationController() const;
  // The children that appear and disappear with this controller (containers narrow it).
  virtual std::vector<ViewController*> appearanceChildren() const;
  SplitViewController* splitViewController() const;

  // Presentation. Styles and sizes are read when present() runs.
  PresentationStyle modalPresentationStyle = PresentationStyle::pageSheet;
  ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::coverVertical;
  QSize preferredContentSize;
  QPointer<QWidget> popoverSourceView;
  QRect popoverSourceRect;
  void present(std::shared_ptr<ViewController> controller, bool animated = true,
               std::function<void()> completion = {});
  // Set by a screen as it is left with a choice its presenter applies (a picker's Save), just
  // before it is dismissed. A sheet left so stays up, deaf to keys and clicks, until the list
  // holding the control that opened it has built its rows anew (or a moment has passed): the
  // window under it gets the keyboard back on that control as it reads with the choice.
  bool leavesWithAChoice = false;
  // Dismisses what this controller presents, or else this controller itself.
  void dismiss(bool animated = true, std::function<void()> completion = {});
  ViewController* presentedViewController() const { return presented_.get(); }
  ViewController* presentingViewController() const { return presenting_; }
  // The top-level widget that hosts this presented controller (none while not presented).
  QWidget* presentationHost() const { return host_; }

  // The window of the view, when it is in one of ours.
  Window* window() const;

  // Key presses that reached the view unhandled; return true when handled.
  virtual bool pressesBegan(const KeyPress& press);

  // The user asked the window this screen is presented in to close (its title bar's button).
  // True when the screen took it: it asks first or leaves by itself; false closes the window.
  virtual bool windowCloseRequested() { return false; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Adopts a widget built elsewhere as the root view (from loadView).
  void setView(QWidget* view);
  // The sheet or window this screen is shown in (presented, or inside a presented container)
  // takes the title of the screen it shows now.
  void titleHostWindow();

 private:
  void finishDismissal(std::function<void()> completion);

  QPointer<QWidget> view_;
  std::string title_;
  NavigationItem navigationItem_;
  bool editing_ = false;
  Appearance appearance_ = Appearance::disappeared;
  QPointer<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  QPointer<ViewController> presenting_;
  QPointer<QWidget> host_;
  bool dismissing_ = false;
};

}  // namespace platform::ui
