#pragma once
// The settings screen: an empty page for now, with the view its creator names.

#include <QPointer>
#include <string>

#include "platform/ui/ViewController.h"

namespace tavrine {

class SettingsViewController : public platform::ui::ViewController {
  Q_OBJECT
 public:
  explicit SettingsViewController(std::string nibName = "SettingsViewController") : nibName(std::move(nibName)) {}

  const std::string nibName;
  QPointer<QWidget> mainView;

 protected:
  void loadView() override;
};

}  // namespace tavrine
