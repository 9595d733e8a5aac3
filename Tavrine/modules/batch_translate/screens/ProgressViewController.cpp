/*
 * Follows a running batch job and ends in one of three ways: results are pushed as a new screen,
 * an error replaces the progress bar, or a cancellation closes the screen. loadView creates the
 * widgets, setupViews puts them in their starting state, and configureBindings routes the
 * adapter's streams to the show methods. Cancelling goes through cancelJob, which reaches the job
 * by way of the adapter's chainedBatchJobCreator. The closed_ flag is shared by the cancel button
 * and the cancelled result, so that just one of them closes the screen.
 */
#include "Tavrine/modules/batch_translate/screens/ProgressViewController.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/batch_translate/providers/MachineTranslationProviders.h"
#include "Tavrine/modules/batch_translate/screens/BatchResultViewController.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

// Compares iconName with the icon name of each listed provider and draws a badge on a match. Any
// other name is looked up as an image asset of the requested size.
QPixmap providerIcon(const std::string& iconName, int size) {
  // The providers' own marks are not shipped: a neutral badge with the short name.
  for (auto provider : {MachineTranslationProvider::google, MachineTranslationProvider::deepl,
                        MachineTranslationProvider::chatgpt}) {
    if (icon(provider) != iconName) continue;
    QPixmap pm(size, size);
    // A new QPixmap has undefined contents, so it is cleared first; otherwise the area outside the
    // rounded corners would show them.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8e, 0x8e, 0x93));
    // The corner radius scales with the badge: a size of 90 gives 19.8.
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    QFont font = p.font();
    font.setBold(true);
    // A fifth of the badge size, but at least 8 pixels: 90 gives 18, while 32 would give 6 and is
    // raised to 8.
    font.setPixelSize(std::max(8, size / 5));
    p.setFont(font);
    p.setPen(Qt::white);
    // The length is passed along with the pointer, so the short name need not end in a zero byte.
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUtf8(shortName(provider).data(),
                                                                             static_cast<int>(shortName(provider).size())));
    return pm;
  }
  return assetImage(iconName, size);
}

ProgressViewController::ProgressViewController(rx::SchedulerPtr genericScheduler, std::shared_ptr<ProgressAdapter> adapter,
                                               ResultsFactory results)
    : BaseViewController(std::move(genericScheduler), "ProgressViewController"),
      progressAdapter(std::move(adapter)),
      batchResultsVCFactory(std::move(results)) {}

// Builds the widget tree only; texts, visibility and click handlers follow in setupViews. The
// widgets are children of root, directly or through a container, so Qt deletes them along with it.
void ProgressViewController::loadView() {
  auto* root = new QWidget;
  auto* outer = new QVBoxLayout(root);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* content = new QWidget(root);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(scaledPoints(40), scaledPoints(40), scaledPoints(40), scaledPoints(40));
  column->setSpacing(scaledPoints(15));
  // Together with the stretch of 2 at the end, this places the content above the middle: of 300
  // spare pixels, about 100 go above and 200 below.
  column->addStretch(1);
  machineTranslationImage = new QLabel(content);
  machineTranslationImage->setAlignment(Qt::AlignCenter);
  column->addWidget(machineTranslationImage);
  titleLabel = new QLabel(content);
  titleLabel->setAlignment(Qt::AlignCenter);
  QFont title = titleLabel->font();
  title.setPointSizeF(title.pointSizeF() * 1.3);
  title.setBold(true);
  titleLabel->setFont(title);
  column->addWidget(titleLabel);
  progressView = new QProgressBar(content);
  // A range of 1000 lets the bar move in tenths of a percent; showProgress scales to the same
  // number, so change both together.
  progressView->setRange(0, 1000);
  progressView->setTextVisible(false);
  progressView->setFixedWidth(scaledPoints(500));
  column->addWidget(progressView, 0, Qt::AlignHCenter);
  completionLabel = new QLabel(content);
  completionLabel->setAlignment(Qt::AlignCenter);
  column->addWidget(completionLabel);
  cancelTranslationButton = new TavrineButton(content);
  column->addWidget(cancelTranslationButton, 0, Qt::AlignHCenter);
  cancelDescription = new QLabel(content);
  cancelDescription->setWordWrap(true);
  column->addWidget(cancelDescription);
  errorContainer = new QWidget(content);
  auto* errorColumn = new QVBoxLayout(errorContainer);
  errorLabel = new QLabel(errorContainer);
  errorLabel->setWordWrap(true);
  errorLabel->setAlignment(Qt::AlignCenter);
  // Lets the user select the error text with the mouse and copy it.
  errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  errorColumn->addWidget(errorLabel);
  column->addWidget(errorContainer);
  notificationContainer = new QWidget(content);
  auto* notificationColumn = new QVBoxLayout(notificationContainer);
  notificationLabel = new QLabel(notificationContainer);
  notificationColumn->addWidget(notificationLabel);
  column->addWidget(notificationContainer);
  column->addStretch(2);
  outer->addWidget(content, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  outer->addWidget(macStyleBottomBar);
  setView(root);
}

void ProgressViewController::setupViews() {
  errorContainer->hide();
  notificationContainer->hide();
  titleLabel->setText(QString::fromStdString(localized("progress_translating")));
  completionLabel->setText(QString());
  progressView->setValue(0);
  cancelDescription->hide();
  // A placeholder until jobDetailsRelay delivers the request and with it the provider's icon.
  machineTranslationImage->setPixmap(providerIcon("icon_empty", scaledPoints(90)));
  QPointer<ProgressViewController> self(this);
  // One handler serves both platforms, and the branches below connect it to whichever cancel
  // button is visible.
  auto cancel = [self] {
    if (self) self->didRequestToCancel();
  };
  // On the Mac the bottom bar carries the cancel button and the one in the content is hidden.
  // Elsewhere the bar is hidden, and a close button is added beside the cancel button in the
  // content.
  if (runningInMac) {
    cancelTranslationButton->hide();
    macStyleBottomBar->primaryButton->hide();
    macStyleBottomBar->deleteButton->hide();
    macStyleBottomBar->trailingInfoButton->hide();
    QPushButton* button = macStyleBottomBar->cancelButton;
    button->show();
    button->setEnabled(true);
    button->setText(QString::fromStdString(localized("common_cancel")));
    QObject::connect(button, &QPushButton::clicked, this, cancel);
  } else {
    macStyleBottomBar->hide();
    addCloseButton(true, true, false);
    cancelTranslationButton->setText(QString::fromStdString(localized("common_cancel")));
    QObject::connect(cancelTranslationButton.data(), &QPushButton::clicked, this, cancel);
  }
}

void ProgressViewController::configureBindings() {
  auto weak = std::weak_ptr<ProgressViewController>(
      std::static_pointer_cast<ProgressViewController>(weakSelf().lock()));
  auto on = bindOnMain(weak, disposeBag);
  using Self = ProgressViewController;
  auto& adapter = *progressAdapter;
  on(adapter.infoAlert, [](Self& self, const InfoAlert& alert) { showInfoAlert(self, alert); });
  // Errors are shown inside the screen rather than as an alert, unlike the info messages above.
  on(adapter.errorAlerts, [](Self& self, const std::exception_ptr& error) { self.showError(error); });
  on(adapter.batchJobResultsRelay,
     [](Self& self, const Cancelable<BatchTranslateResults>& results) { self.showResults(results); });
  on(adapter.jobCompletionPercentageRelay, [](Self& self, const JobCompletionStats& stats) { self.showProgress(stats); });
  on(adapter.jobDetailsRelay, [](Self& self, const BatchTranslationRequest& request) {
    self.machineTranslationImage->setPixmap(
        providerIcon(std::string(icon(request.translationProvider)), scaledPoints(90)));
  });
  adapter.bindRelays();
}

void ProgressViewController::showProgress(const JobCompletionStats& stats) {
  // Skips repeated values, so an unchanged report does not touch the widgets.
  if (lastStats_ == stats) return;
  lastStats_ = stats;
  // The fraction is clamped before scaling: 0.256 becomes 256, and 1.2 becomes 1000. The label
  // below uses the text supplied with the stats and is not computed from the bar.
  progressView->setValue(static_cast<int>(std::lround(std::clamp(stats.completionPercentage, 0.0f, 1.0f) * 1000)));
  completionLabel->setText(QString::fromStdString(stats.percentText));
}

void ProgressViewController::showError(const std::exception_ptr& error) {
  logEvent(LogEvent::errorDuringBulkTranslate, error, "", "modules/batch_translate/ProgressViewController",
           "configureBindings()", __LINE__);
  // From here on goBackButton is set, which makes cancelJob disable this button instead of the one
  // in the bottom bar.
  goBackButton = addCloseButton(true, true, true);
  cancelTranslationButton->hide();
  // Nothing is translating any more: the progress goes, the failure stays.
  titleLabel->setText(QString::fromStdString(localized("batch_translate_failed_title")));
  progressView->hide();
  completionLabel->hide();
  // A specific text for an unreachable service takes precedence; errorMessage is the fallback for
  // other failures.
  const auto unreachable = ProgressAdapter::unreachableText(error);
  errorLabel->setText(QString::fromStdString(unreachable ? *unreachable : errorMessage(error)));
  errorContainer->show();
  cancelTranslationButton->setEnabled(false);
}

void ProgressViewController::showResults(const Cancelable<BatchTranslateResults>& results) {
  if (results.isCanceled) {
    // After didRequestToCancel the flag is already set, so the cancelled result that may follow
    // does not close the screen a second time.
    if (closed_) return;
    closed_ = true;
    closeView(this);
    return;
  }
  // A result that is neither cancelled nor filled is ignored, and the screen stays as it is.
  if (!results.payload) return;
  // The observer is told before the results screen is created, so the opener gets the updated keys
  // even if no such screen can be made.
  if (didFinishUpdatingTranslationKeysObserver)
    didFinishUpdatingTranslationKeysObserver(results.payload->keysSnapshotAfterTheJob);
  if (!batchResultsVCFactory) return;
  auto screen = batchResultsVCFactory();
  if (!screen) return;
  // The results are copied into the screen before the push, so they are there whenever it loads.
  screen->bulkTranslateResults = *results.payload;
  screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

// Disables the cancel controls first to prevent a second request, then stops the job. It leaves
// the screen open; closing is up to the callers or to showResults.
void ProgressViewController::cancelJob() {
  cancelTranslationButton->setEnabled(false);
  if (macStyleBottomBar && macStyleBottomBar->cancelButton && !goBackButton)
    macStyleBottomBar->cancelButton->setEnabled(false);
  if (goBackButton) goBackButton->setEnabled(false);
  auto& creator = *progressAdapter->chainedBatchJobCreator;
  creator.setDelayBetweenBatches(0);
  // There may be no batch progress yet, in which case there is nothing to cancel.
  if (auto progress = creator.batchProgress()) progress->cancel();
}

// Leaves closed_ untouched, so a cancelled result arriving afterwards can still close the screen
// through showResults.
void ProgressViewController::didSelectBack() { cancelJob(); }

void ProgressViewController::didRequestToCancel() {
  if (closed_) return;
  cancelJob();
  // Set before closeView, so that a cancelled result or another click arriving during the closing
  // finds the flag and returns.
  closed_ = true;
  closeView(this);
}

}  // namespace tavrine
