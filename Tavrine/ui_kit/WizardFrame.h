#pragma once
// The frame of the step-by-step wizards (tasks, export templates): the steps
// listed on the side with their marks and the current one highlighted, a
// notice under them, the current step's page beside them, and one button bar
// under the page. The bar keeps its place from step to step: a page the wizard
// builds uses the frame's own bar, and a step screen's own bar is lent to the
// frame's bar place while the screen shows (it goes back when the step changes).
// GUI thread.

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/WizardStepAndState.h"

class QPushButton;
class QVBoxLayout;

namespace tavrine {

class MacStyleBottomBar;

class WizardFrame final : public QWidget {
  Q_OBJECT
 public:
  // `notice` stands under the steps (the keys-in-scope notice).
  explicit WizardFrame(QWidget* notice, QWidget* parent = nullptr);

  void showSteps(const std::vector<WizardStepAndState>& steps);
  // A page: the step's title over `content`, which takes the room left.
  static QWidget* titledPage(const std::string& title, QWidget* content);
  // The page shown from now on; the one before is deleted. The page's first
  // control takes the focus once it is there (the same place again when the same
  // step's page is built anew), and Tab walks the page, then the bar.
  void showPage(QWidget* page);
  QWidget* shownPage() const { return page_; }
  // The keyboard enters a page at `control`'s Tab stop (itself, or its one stop inside)
  // instead of the page's first one: a calendar is entered on its day, not on its buttons.
  static void entersAt(QWidget* control);

  // The frame's own bar in the bar's place, its Go back and Next plain again:
  // shown, enabled, titled Go back and Next, connected to nothing.
  MacStyleBottomBar* useOwnBar();
  // A step screen's bar in the bar's place, with what it is connected to.
  void useScreenBar(MacStyleBottomBar* bar);
  MacStyleBottomBar* shownBar() const { return shown_; }
  QPushButton* backButton() const;
  QPushButton* nextButton() const;

 private:
  void giveBackLentBar();
  void settleFocusSoon(int place);
  // A few less than the tries to focus a page, so that a form that stays empty is focused at last.
  static constexpr int kRowWaitTries = 40;
  bool settleFocus(int place, bool waitForRows);
  // The page's Tab stops in the chain's order, a list standing for its rows.
  std::vector<QWidget*> pageStops() const;
  void orderBarAfterPage(const std::vector<QWidget*>& stops);
  QPointer<QObject> focusTimer_;
  QVBoxLayout* steps_ = nullptr;
  QVBoxLayout* pageArea_ = nullptr;
  QWidget* barPlace_ = nullptr;
  QPointer<QWidget> page_;
  QPointer<MacStyleBottomBar> own_;
  QPointer<MacStyleBottomBar> shown_;
  // Where the lent bar came from, to be given back to.
  QPointer<QWidget> lentFrom_;
};

}  // namespace tavrine
