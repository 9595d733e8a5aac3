#pragma once
// The small progress window of a Git integration run: an icon, a title, the
// text of the current stage, a progress bar and a cancel button. The run is
// started through GenericProgressAdapter the first time the screen appears.
// A done stage closes the window three seconds later, a cancelled run closes
// it at once, any other failure shows an alert and leaves it open.
// GUI thread only.

#include <QPointer>
#include <memory>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/controls/LinkLabel.h"
#include "Tavrine/git/adapters/GenericProgressAdapter.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavrine {

class WindowButtons;

class GenericProgressViewController : public BaseViewController {
  Q_OBJECT
 public:
  static constexpr int closeDelayMs = 3000;

  GenericProgressViewController(platform::rx::SchedulerPtr genericScheduler,
                                std::shared_ptr<GenericProgressAdapter> genericProgressAdapter,
                                std::shared_ptr<WindowButtons> windowButtons);

  QPointer<QLabel> titleImage;
  QPointer<QLabel> titleLabel;
  QPointer<QLabel> progressDescription;
  QPointer<QProgressBar> progressView;
  QPointer<QPushButton> cancelButton;
  QPointer<QWidget> errorContainer;
  QPointer<QLabel> errorLabel;
  // The pull request's address once it is made; the window then stays until closed.
  QPointer<LinkLabel> resultLink;
  bool finished = false;
  // Only the close button on the window; none: the window keeps its buttons.
  const std::shared_ptr<WindowButtons> windowButtons;
  const std::shared_ptr<GenericProgressAdapter> genericProgressAdapter;
  bool didViewControllerAppear = false;

  void setupViews() override;
  void configureBindings() override;
  Q_INVOKABLE void didClickCancel(QObject* sender);
  // The payload shown: stage text and bar, or the error's outcome.
  void update(const ProgressPayload& payload);
  void showResultLink(const std::string& link);

 protected:
  void loadView() override;
  void viewDidAppear(bool animated) override;
};

// The localized text of a stage.
std::string progressText(ProgressMessage message);

}  // namespace tavrine
