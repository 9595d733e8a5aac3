// A platform alert or action sheet: title, message, actions, optional text fields.
// Presented like any controller; a tapped action dismisses the alert, then runs its
// handler. GUI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertAction.h"
#include "platform/ui/ViewController.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace platform::ui {

class AlertController : public ViewController {
  Q_OBJECT
 public:
  enum class Style { alert, actionSheet };

  AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style = Style::alert);

  const std::optional<std::string>& alertTitle() const { return title_; }
  const std::optional<std::string>& message() const { return message_; }
  Style preferredStyle() const { return style_; }
  void addAction(AlertAction action);
  // The actions in the order they were added.
  const std::vector<AlertAction>& actions() const { return actions_; }
  // The order on screen: with two actions side by side the cancel action comes first;
  // otherwise (a column, and every action sheet) it comes last.
  std::vector<AlertAction> displayedActions() const;
  void addTextField(std::function<void(QLineEdit&)> configure = {});
  const std::vector<QLineEdit*>& textFields() const { return textFields_; }
  // Lines listed under the message in a list of their own that scrolls (a
  // long account of what happened, one entry a line): however many, the
  // alert fits an 800 x 600 screen with its buttons in view. Before it shows.
  void setListedLines(std::vector<std::string> lines) { listed_ = std::move(lines); }
  const std::vector<std::string>& listedLines() const { return listed_; }
  // The list of them (after the view loaded); null without lines.
  QListWidget* listedLinesView() const { return listView_; }
  // 0xRRGGBB of the buttons' text; none keeps the palette.
  std::optional<unsigned> tintColor;

  // What a click on the button with that title does; false when there is none.
  bool tapAction(const std::string& title);
  // The button widget of an action (after the view loaded).
  QPushButton* buttonFor(const std::string& title);

 signals:
  // The action chosen (by its button or by Escape), as the alert goes and before its handler runs.
  void answered(platform::ui::AlertAction::Style style);

 protected:
  void loadView() override;
  bool pressesBegan(const KeyPress& press) override;

 private:
  void run(const AlertAction& action);
  std::optional<std::string> title_, message_;
  Style style_;
  std::vector<AlertAction> actions_;
  std::vector<std::function<void(QLineEdit&)>> fieldConfigs_;
  std::vector<QLineEdit*> textFields_;
  std::vector<std::string> listed_;
  QListWidget* listView_ = nullptr;
  std::vector<std::pair<std::string, QPushButton*>> buttons_;
};

}  // namespace platform::ui
