/*
 * Shows a centred icon and sentence chosen by actionType, and settles what the window toolbar and
 * closing do meanwhile. loadView creates the two labels, and viewDidLoad then fills them through
 * configureContent. viewWillAppear and closeView both ask listBeside, so the "Go back" item is
 * claimed under the same condition that sends closing to the list.
 */
#include "Tavrine/ui_kit/CallToActionViewController.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/ToolbarController.h"

namespace tavrine {

std::optional<std::string> toolbarItemIdentifier(QObject* sender) {
  auto* action = qobject_cast<QAction*>(sender);
  // A sender that is no action and an action without a name give the same answer, none.
  if (!action || action->objectName().isEmpty()) return std::nullopt;
  return action->objectName().toStdString();
}

void CallToActionViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->addStretch(1);
  actionImage = new QLabel(root);
  actionImage->setAlignment(Qt::AlignCenter);
  actionMessage = new QLabel(root);
  actionMessage->setAlignment(Qt::AlignCenter);
  actionMessage->setWordWrap(true);
  QPalette p = actionMessage->palette();
  p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
  actionMessage->setPalette(p);
  layout->addWidget(actionImage);
  layout->addWidget(actionMessage);
  layout->addStretch(1);
  setView(root);
}

void CallToActionViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  configureContent();
}

// Writes into the labels loadView made, so it must not run earlier. A later change of actionType
// shows only after another call.
void CallToActionViewController::configureContent() {
  actionMessage->setText(QString::fromStdString(message(actionType)));
  auto icon = iconName(actionType);
  if (!icon.empty()) {
    actionImage->setPixmap(assetImage(std::string(icon), 96));
    actionImage->show();
  } else {
    actionImage->hide();
  }
  navigationItem().setHidesBackButton(true);
}

void CallToActionViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The window's "Go back" is the prompt's while it shows beside the list (the
  // item belonged to the screen now under it).
  if (auto* toolbar = sceneToolbarController(); toolbar && listBeside()) {
    toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  }
  if (actionType != CallToAction::translationKeySelectionRequired) return;
  for (MacToolbarItem item : {MacToolbarItem::keyActionsSelector, MacToolbarItem::clone, MacToolbarItem::syncData})
    if (auto* toolbar = sceneToolbarController()) toolbar->setItemEnabled(item, false, *this);
}

BaseViewController* CallToActionViewController::listBeside() const {
  auto* side = hostingLayout().navigationController(Panel::navigation());
  auto* master = side ? dynamic_cast<BaseViewController*>(side->topViewController()) : nullptr;
  // The test against this matters to closeView, which forwards to the result: a prompt on top of
  // the navigation panel could otherwise call itself without end.
  if (!master || master == this || master->presentationStyle != ViewControllerPresentation::asSplitViewMaster ||
      master->splitViewOpener.expired())
    return nullptr;
  return master;
}

void CallToActionViewController::closeView(QObject* sender) {
  // Beside a list that a screen of the centre opened (a project's keys), the
  // prompt leaves with the list: back to that screen, never to an empty panel.
  if (auto* master = listBeside()) {
    master->closeView(nullptr);
    return;
  }
  // With no list beside it, "Go back" hides the panel and then closes the companion with the same
  // sender; other senders take the base class's route.
  if (toolbarItemIdentifier(sender) == identifier(MacToolbarItem::goBack)) {
    hostingLayout().hidePanelHosting(*this, true);
    if (inspectorCompanion) inspectorCompanion->closeView(sender);
    return;
  }
  BaseViewController::closeView(sender);
}

void CallToActionViewController::didClickOnInspectorButton(QObject*) {
  // The completion may run after this screen is destroyed, so it checks a QPointer, which has
  // become null by then, instead of using a bare this.
  QPointer<CallToActionViewController> guard(this);
  hostingLayout().hidePanelHosting(*this, true, [guard] {
    if (guard) guard->viewWillDismiss();
  });
}

}  // namespace tavrine
