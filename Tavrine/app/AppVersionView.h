#pragma once
// The side menu's footer: the installed version and, when the version check
// has something to say (an update available or required, or no answer), a
// button that opens the page where Tavrine is obtained. Starts blank and
// changes only through configure. GUI thread only.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "Tavrine/app/AppVersionStatus.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavrine {

class ExternalLinkOpener;

// The footer's owner, which lends it a link opener.
class AppVersionDelegate {
 public:
  virtual ~AppVersionDelegate() = default;
  virtual std::shared_ptr<ExternalLinkOpener> externalLinkOpener() const = 0;
};

class AppVersionView : public QWidget {
  Q_OBJECT
 public:
  explicit AppVersionView(QWidget* parent = nullptr);

  QPointer<QWidget> contentView;
  QPointer<QVBoxLayout> stackView;
  QPointer<QLabel> versionLabel;
  QPointer<QPushButton> upgradeAvailableButton;
  std::weak_ptr<AppVersionDelegate> delegate;
  std::optional<AppVersionViewModel> viewModel;

  void configure(const AppVersionViewModel& viewModel);
  // The button: opens the view model's link through the delegate's opener.
  Q_INVOKABLE void didClickOnUpgradeAvailable(QObject* sender = nullptr);
};

}  // namespace tavrine
