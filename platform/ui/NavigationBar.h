// The bar above a navigation stack: back button, left items, title, right items
// (the first right item at the trailing edge). Renders a NavigationItem.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace platform::ui {

class NavigationItem;
class BarButtonItem;

class NavigationBar : public QWidget {
  Q_OBJECT
 public:
  explicit NavigationBar(QWidget* parent = nullptr);
  ~NavigationBar() override;

  // Shows the item; `backTitle` is set when a back button belongs on the bar.
  void setItem(NavigationItem* item, std::optional<QString> backTitle);
  void setBackAction(std::function<void()> back) { back_ = std::move(back); }
  // The button rendering an item (for tests and anchoring popovers).
  QToolButton* buttonFor(const BarButtonItem* item) const;
  QToolButton* backButton() const { return backButton_; }
  QString titleText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  // A bar too narrow for the title beside the back button's words shows the chevron alone.
  void fitBackButton();

  NavigationItem* item_ = nullptr;
  int itemObserver_ = 0;
  std::optional<QString> backTitle_;
  std::function<void()> back_;
  QHBoxLayout* layout_ = nullptr;
  QToolButton* backButton_ = nullptr;
  int backWidthWithWords_ = 0;
  QLabel* title_ = nullptr;
  std::vector<std::pair<const BarButtonItem*, QToolButton*>> buttons_;
};

// Makes a tool button that shows and triggers a bar button item, following its changes.
QToolButton* makeBarButton(const std::shared_ptr<BarButtonItem>& item, QWidget* parent);
// The widget that shows a bar button item on screen, or none.
QWidget* viewForBarItem(const BarButtonItem* item);

}  // namespace platform::ui
