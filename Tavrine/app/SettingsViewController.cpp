/*
 * Gives the controller a plain QWidget, named from nibName and also kept in mainView.
 */
#include "Tavrine/app/SettingsViewController.h"

#include <QWidget>

namespace tavrine {

void SettingsViewController::loadView() {
  auto* view = new QWidget;
  view->setObjectName(QString::fromStdString(nibName));
  mainView = view;
  setView(view);
}

}  // namespace tavrine
