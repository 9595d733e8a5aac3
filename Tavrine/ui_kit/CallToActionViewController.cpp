#include "Tavrine/ui_kit/CallToActionViewController.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/ToolbarController.h"

namespace tavrine {

std::optional<std::string> toolbarItemIdentifier(QObject* sender) {
  auto* action = qobject_cast<QAction*>(sender);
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
  if (actionType != CallToAction::translationKeySelectionRequired) return;
  for (MacToolbarItem item : {MacToolbarItem::keyActionsSelector, MacToolbarItem::clone, MacToolbarItem::syncData})
    if (auto* toolbar = sceneToolbarController()) toolbar->setItemEnabled(item, false, *this);
}

void CallToActionViewController::closeView(QObject* sender) {
  if (toolbarItemIdentifier(sender) == identifier(MacToolbarItem::goBack)) {
    hostingLayout().hidePanelHosting(*this, true);
    if (inspectorCompanion) inspectorCompanion->closeView(sender);
    return;
  }
  BaseViewController::closeView(sender);
}

void CallToActionViewController::didClickOnInspectorButton(QObject*) {
  QPointer<CallToActionViewController> guard(this);
  hostingLayout().hidePanelHosting(*this, true, [guard] {
    if (guard) guard->viewWillDismiss();
  });
}

}  // namespace tavrine
