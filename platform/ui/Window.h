// A top-level window hosting a root view controller, with a title and an optional
// toolbar of identified items. Any extra object (a scene delegate) can be hung on it.
// GUI thread only.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QToolBar;

namespace platform::ui {

class ViewController;

class SceneDelegate {
 public:
  virtual ~SceneDelegate() = default;
};

class Window : public QMainWindow {
  Q_OBJECT
 public:
  explicit Window(std::shared_ptr<ViewController> root = nullptr);
  ~Window() override;

  static Window* of(const QWidget* w);
  // Our windows in the order they were made.
  static std::vector<Window*> all();
  static Window* keyWindow();

  ViewController* rootViewController() const { return root_.get(); }
  void setRootViewController(std::shared_ptr<ViewController> root);
  // Shows the window and runs the root's appearance calls.
  void makeKeyAndVisible();
  void setTitle(const std::string& title);
  // A title as a window manager shows it: one line, a long one cut with an ellipsis.
  static QString shownTitle(const std::string& title);
  std::string title() const;

  std::weak_ptr<SceneDelegate> delegate;

  // Toolbar items by identifier; setItemEnabled on a missing item does nothing.
  QAction* addToolbarItem(const std::string& identifier, const std::string& label, const std::string& symbol = {});
  QAction* toolbarItem(const std::string& identifier) const;
  void setItemEnabled(const std::string& identifier, bool enabled);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A toolbar's control that goes with the focus (the coming screen's items replace the leaving
  // one's) leaves it behind, untold, for the coming screen to place (ScreenHolder.h), not on the
  // next control of the chain, which a screen reader would hear first.
  bool focusNextPrevChild(bool next) override;

 private:
  std::shared_ptr<ViewController> root_;
  QToolBar* toolbar_ = nullptr;
};

}  // namespace platform::ui
