#pragma once
// The program's own alert card: header image, title, description, coloured action
// buttons (destructive ones in the error colour) and optional text fields, over a
// dimmed mask of the presenting window. In a window too short for it the card
// scrolls inside the mask, and the field being edited is brought into view. Return
// in a field is done with it: the keyboard goes on to the card's next control. The card
// takes the keyboard as it opens, and Tab and Backtab stay in it while it shows.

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
class QScrollArea;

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
  // The action rebuilds the row of the control that opened the alert (a Delete removes it):
  // the alert closes once the opener's list shows it, and the keyboard comes back there.
  bool rebuildsTheOpenersRow = false;
  QPointer<QWidget> separator;
  // Runs the action 0.1 s later, even when the button has gone with the alert by then.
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
  // The card's place in the mask before editing moved it, and whether editing has
  // moved it and not yet ended.
  std::optional<QPoint> tempFrameOrigin;
  bool keyboardHasBeenShown = false;

  void addAction(PMAlertAction* action);
  void addTextField(QLineEdit* field, std::function<void(QLineEdit&)> configure);
  void dismissAlertController(PMAlertAction* sender);
  void dismissAlertControllerFromBackgroundTap();
  void animateDismissWithGravity(PMAlertActionStyle style);
  int arrangedCount() const;

  // Editing of a text field begins: the card and then the field are scrolled into
  // the mask's visible area; the card's first origin is kept for the end.
  void keyboardWillShow(QWidget* editedField);
  // Editing ends: the card goes back to where it stood before.
  void keyboardWillHide();
  // Where the card stands in the mask now.
  QPoint alertOrigin() const;

  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutActionStack();
  void focusMoved(QWidget* from, QWidget* to);
  void fieldReturned(QLineEdit* field);
  void moveFocusInCard(QWidget* from, bool forward);
  QWidget* firstControl() const;
  bool isTextField(const QWidget* widget) const;
  void keepFocusInView();
  void settleLayout();
  QBoxLayout* stack_ = nullptr;
  QPointer<QScrollArea> scroller_;
  QMetaObject::Connection focusObserver_;
};

}  // namespace tavrine
