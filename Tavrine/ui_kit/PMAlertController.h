#pragma once
// The program's own alert card: header image, title, description, coloured action
// buttons (destructive ones in the error colour) and optional text fields, over a
// dimmed mask of the presenting window.

#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

class QBoxLayout;
class QLabel;
class QLineEdit;

namespace tavrine {

enum class PMAlertActionStyle : int { destructive = 0, standard = 1 };
enum class PMAlertControllerStyle : int { alert = 0, walkthrough = 1 };

class PMAlertAction : public QPushButton {
  Q_OBJECT
 public:
  PMAlertAction();
  PMAlertAction(std::optional<std::string> title, PMAlertActionStyle style, std::function<void()> action = {});
  std::function<void()> action;
  PMAlertActionStyle actionStyle = PMAlertActionStyle::standard;
  QPointer<QWidget> separator;
  // Runs the action 0.1 s later, while the button still exists.
  Q_INVOKABLE void tapped();

 private:
  void addSeparator();
};

class PMAlertController : public platform::ui::ViewController {
  Q_OBJECT
 public:
  PMAlertController(std::optional<std::string> title, std::optional<std::string> description,
                    std::optional<QPixmap> image, PMAlertControllerStyle style = PMAlertControllerStyle::alert);

  QPointer<QWidget> alertMaskBackground, alertView, headerView;
  QPointer<QLabel> alertImage, alertTitle, alertDescription;
  QPointer<QWidget> alertActionStackView;
  int alertViewWidth = 450;
  int headerViewHeight = 0;
  int alertActionStackViewHeight = 0;
  bool actionStackIsHorizontal = true;
  const int ALERT_STACK_VIEW_HEIGHT;
  std::vector<QLineEdit*> textFields;
  bool gravityDismissAnimation = false;
  bool dismissWithBackgroudTouch = false;

  void addAction(PMAlertAction* action);
  void addTextField(QLineEdit* field, std::function<void(QLineEdit&)> configure);
  void dismissAlertController(PMAlertAction* sender);
  void dismissAlertControllerFromBackgroundTap();
  void animateDismissWithGravity(PMAlertActionStyle style);
  int arrangedCount() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutActionStack();
  QBoxLayout* stack_ = nullptr;
};

}  // namespace tavrine
