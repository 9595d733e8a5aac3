#pragma once
// The screen that says why a notification could not be opened: the error's
// icon, title and message, or a general "cannot be processed" text when the
// caller gave no error. Closed with its close button.

#include <QPointer>
#include <optional>

#include "Tavrine/modules/notification/NotificationHandler.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QLabel;

namespace tavrine {

class DeeplinkErrorViewController : public BaseViewController {
  Q_OBJECT
 public:
  explicit DeeplinkErrorViewController(platform::rx::SchedulerPtr genericScheduler);

  // Set before the view loads.
  std::optional<DeeplinkError> deeplinkError;
  QPointer<QLabel> eventImage, titleLabel, bodyLabel;

 protected:
  void loadView() override;
  void setupViews() override;
};

}  // namespace tavrine
