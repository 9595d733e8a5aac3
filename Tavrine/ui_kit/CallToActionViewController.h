#pragma once
// The placeholder a panel shows when it has nothing to show or the user must act first.

#include <QPointer>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/CallToAction.h"

class QLabel;

namespace tavrine {

class CallToActionViewController : public BaseViewController {
  Q_OBJECT
 public:
  CallToActionViewController() : BaseViewController(std::string("CallToActionViewController")) {}

  QPointer<QLabel> actionImage;
  QPointer<QLabel> actionMessage;
  CallToAction actionType = CallToAction::translationKeySelectionRequired;

  void configureContent();
  void closeView(QObject* sender) override;
  Q_INVOKABLE void didClickOnInspectorButton(QObject* sender);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  // The list in the navigation panel this prompt stands beside, opened by a
  // screen of the centre; null otherwise.
  BaseViewController* listBeside() const;
};

// The window-toolbar item that sent an action, when it is one: its identifier.
std::optional<std::string> toolbarItemIdentifier(QObject* sender);

}  // namespace tavrine
