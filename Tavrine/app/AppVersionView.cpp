/*
 * Builds the footer once and then redraws it from whichever view model it is given. The
 * constructor leaves the label empty and the button hidden; configure sets both and stores the
 * model, which a later click needs for its link. The click borrows an opener from the delegate, so
 * without a model or a living delegate it does nothing.
 */
#include "Tavrine/app/AppVersionView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tavrine/app/ExternalLinkOpenerImpl.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/strings/Strings.h"

namespace tavrine {

AppVersionView::AppVersionView(QWidget* parent) : QWidget(parent) {
  auto* pin = new QVBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  contentView = new QWidget(this);
  pin->addWidget(contentView);
  stackView = new QVBoxLayout(contentView);
  stackView->setContentsMargins(0, 0, 0, 0);
  versionLabel = new QLabel(contentView);
  versionLabel->setObjectName(QStringLiteral("installedVersion"));
  versionLabel->setForegroundRole(QPalette::PlaceholderText);
  versionLabel->setWordWrap(true);
  upgradeAvailableButton = new QPushButton(contentView);
  upgradeAvailableButton->setObjectName(QStringLiteral("upgradeButton"));
  upgradeAvailableButton->setStyleSheet(QStringLiteral("border-radius: %1px; padding: 4px 10px;").arg(scaledPoints(12)));
  // An explicitly hidden child stays hidden when its parent is shown, so the button waits for
  // configure.
  upgradeAvailableButton->hide();
  connect(upgradeAvailableButton, &QPushButton::clicked, this, [this] { didClickOnUpgradeAvailable(); });
  stackView->addWidget(versionLabel);
  stackView->addWidget(upgradeAvailableButton);
  setAttribute(Qt::WA_NoSystemBackground);
}

void AppVersionView::configure(const AppVersionViewModel& model) {
  versionLabel->setText(QString::fromStdString(model.versionText()));
  // A null title means no button; it decides both the text and the visibility below.
  const char* title = nullptr;
  switch (model.upgradeStatus) {
    case AppUpgradeStatus::upToDate:
      break;
    case AppUpgradeStatus::upgradeAvailable:
      title = "upgrade_available";
      break;
    case AppUpgradeStatus::upgradeRequired:
      title = "upgrade_required";
      break;
    case AppUpgradeStatus::cannotBeDetermined:
      title = "check_version";
      break;
  }
  upgradeAvailableButton->setText(title ? QString::fromStdString(platform::strings::localized(title)) : QString());
  upgradeAvailableButton->setVisible(title != nullptr);
  viewModel = model;
}

void AppVersionView::didClickOnUpgradeAvailable(QObject*) {
  // The view holds the delegate weakly; locking it keeps the owner alive until the opener has been
  // used.
  auto owner = delegate.lock();
  if (!viewModel || !owner) return;
  auto opener = owner->externalLinkOpener();
  // A link the desktop cannot open is ignored without a message.
  if (opener && ExternalLinkOpenerImpl::canOpenUrl(viewModel->appStoreLink)) opener->open(viewModel->appStoreLink);
}

}  // namespace tavrine
