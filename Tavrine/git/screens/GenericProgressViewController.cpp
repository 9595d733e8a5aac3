/*
 * Shows the progress of a running Git integration task and lets the user cancel it. The first
 * appearance starts the adapter, whose payloads come back on the main scheduler and pass through
 * update, which sets the text and the bar or deals with an error. A finished task closes the
 * window after a short delay, unless it brought a link: then the window stays, and the cancel
 * button becomes a close button. Cancelling is a round trip: the click sends a request to the
 * adapter, and the window closes when the job reports its cancellation as an error.
 */
#include "Tavrine/git/screens/GenericProgressViewController.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/WindowButtons.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// newly added message. The return after it catches a value outside the enumeration.
std::string progressText(ProgressMessage message) {
  switch (message) {
    case ProgressMessage::downloadingExportRule: return localized("progress_downloading_export_rule");
    case ProgressMessage::downloadingKeys: return localized("progress_downloading_keys");
    case ProgressMessage::compressingFiles: return localized("progress_compressing_files");
    case ProgressMessage::uploadingFiles: return localized("progress_uploading_files");
    case ProgressMessage::creatingPullRequest: return localized("progress_creating_pull_request");
    case ProgressMessage::done: return localized("common_done");
    case ProgressMessage::notApplicable: return localized("not_applicable");
  }
  return localized("not_applicable");
}

GenericProgressViewController::GenericProgressViewController(rx::SchedulerPtr genericScheduler,
                                                             std::shared_ptr<GenericProgressAdapter> adapter,
                                                             std::shared_ptr<WindowButtons> buttons)
    : BaseViewController(std::move(genericScheduler), "GenericProgressViewController"),
      windowButtons(std::move(buttons)),
      genericProgressAdapter(std::move(adapter)) {
  // Gives the base class the same adapter under its general type; the member is used because the
  // argument has been moved from.
  nonSpecializedAdapter = genericProgressAdapter;
}

// Creates both the cancel button in the content and the one in the bottom bar, whatever the
// platform. setupViews then decides which of them is shown and connected.
void GenericProgressViewController::loadView() {
  auto* root = new QWidget;
  auto* outer = new QVBoxLayout(root);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* content = new QWidget(root);
  auto* column = new QVBoxLayout(content);
  // The window is 420 by 210 points: the icon sits beside the title and the
  // stage, so that every line and the bottom bar fit in it.
  column->setContentsMargins(scaledPoints(20), scaledPoints(12), scaledPoints(20), scaledPoints(8));
  column->setSpacing(scaledPoints(8));
  auto* heading = new QHBoxLayout;
  heading->setSpacing(scaledPoints(12));
  titleImage = new QLabel(content);
  titleImage->setAlignment(Qt::AlignCenter);
  heading->addWidget(titleImage, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(scaledPoints(4));
  titleLabel = new QLabel(content);
  titleLabel->setWordWrap(true);
  QFont bold = titleLabel->font();
  bold.setBold(true);
  titleLabel->setFont(bold);
  texts->addWidget(titleLabel);
  progressDescription = new QLabel(content);
  progressDescription->setWordWrap(true);
  texts->addWidget(progressDescription);
  heading->addLayout(texts, 1);
  column->addLayout(heading);
  resultLink = new LinkLabel(content);
  resultLink->setWordWrap(true);
  // Needed for the anchor that showResultLink builds. It also means that text put into this label
  // must be escaped.
  resultLink->setTextFormat(Qt::RichText);
  resultLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The address opens in the system browser.
  QObject::connect(resultLink.data(), &QLabel::linkActivated, content,
                   [](const QString& link) { openLink(link.toStdString()); });
  resultLink->hide();
  column->addWidget(resultLink);
  progressView = new QProgressBar(content);
  // Progress comes as a fraction from 0 to 1; a thousand steps let the bar move by tenths of a
  // percent.
  progressView->setRange(0, 1000);
  progressView->setTextVisible(false);
  column->addWidget(progressView);
  cancelButton = new QPushButton(content);
  column->addWidget(cancelButton, 0, Qt::AlignHCenter);
  errorContainer = new QWidget(content);
  auto* errorColumn = new QVBoxLayout(errorContainer);
  errorColumn->setContentsMargins(0, 0, 0, 0);
  errorLabel = new QLabel(errorContainer);
  errorColumn->addWidget(errorLabel);
  column->addWidget(errorContainer);
  column->addStretch(1);
  outer->addWidget(content, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  outer->addWidget(macStyleBottomBar);
  setView(root);
}

// Sets the state before the first payload: an empty bar, the starting text, and one visible cancel
// button. On the Mac that is the bottom bar's, with the bar's other controls hidden; elsewhere the
// whole bar is hidden and the content's own button serves.
void GenericProgressViewController::setupViews() {
  progressView->setValue(0);
  titleImage->setPixmap(assetImage("icon_action_github", scaledPoints(40)));
  titleLabel->setText(QString::fromStdString(localized("title_running_git_integration_task")));
  progressDescription->setText(QString::fromStdString(localized("task_starting")));
  QPointer<GenericProgressViewController> self(this);
  // Shared by both branches. The null sender is harmless, as didClickCancel does not read it.
  auto cancel = [self] {
    if (self) self->didClickCancel(nullptr);
  };
  const QString cancelText = QString::fromStdString(localized("common_cancel"));
  if (runningInMac) {
    cancelButton->hide();
    macStyleBottomBar->showsSeparator = false;
    if (macStyleBottomBar->separatorLine) macStyleBottomBar->separatorLine->hide();
    macStyleBottomBar->primaryButton->hide();
    macStyleBottomBar->deleteButton->hide();
    macStyleBottomBar->trailingInfoButton->hide();
    QPushButton* button = macStyleBottomBar->cancelButton;
    button->setText(cancelText);
    button->setEnabled(true);
    button->show();
    QObject::connect(button, &QPushButton::clicked, this, cancel);
    macStyleBottomBar->show();
  } else {
    macStyleBottomBar->hide();
    cancelButton->show();
    cancelButton->setText(cancelText);
    QObject::connect(cancelButton.data(), &QPushButton::clicked, this, cancel);
  }
  errorContainer->hide();
}

void GenericProgressViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // A screen can appear more than once, for example after something covering it has gone. The flag
  // keeps the job from being started again.
  if (didViewControllerAppear) return;
  didViewControllerAppear = true;
  genericProgressAdapter->start();
  // Done here and not in loadView, because the view has to be inside its window before that
  // window's buttons can be reached.
  if (windowButtons && isViewLoaded()) windowButtons->hideFullScreenAndMinimize(view()->window());
}

void GenericProgressViewController::configureBindings() {
  BaseViewController::configureBindings();
  auto weak = std::weak_ptr<GenericProgressViewController>(
      std::static_pointer_cast<GenericProgressViewController>(weakSelf().lock()));
  genericProgressAdapter->progressRelay.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([weak](const ProgressPayload& payload) {
        auto self = weak.lock();
        if (!self) return;
        // Runs before the closing logic, so the final text and the full bar are on screen during
        // the delay.
        self->update(payload);
        if (payload.message != ProgressMessage::done) return;
        // With an address to read the window stays; its button closes it.
        if (!payload.link.empty()) return;
        // A guarded pointer, not a shared one, so the waiting timer does not prolong the screen's
        // life. As the timer's context object it also cancels the timer if the screen is destroyed
        // first.
        QPointer<GenericProgressViewController> guard(self.get());
        QTimer::singleShot(closeDelayMs, guard.data(), [guard] {
          if (guard) guard->closeWindowScene();
        });
      })
      .disposed(disposeBag);
}

// A payload with an error takes the second half and leaves the text and the bar as they were;
// without one, the display is refreshed and the error area hidden.
void GenericProgressViewController::update(const ProgressPayload& payload) {
  if (!payload.error) {
    if (payload.message == ProgressMessage::done && !payload.link.empty()) showResultLink(payload.link);
    // The payload's note replaces the standard text only together with the done message; in
    // earlier stages a note is ignored.
    progressDescription->setText(QString::fromStdString(
        payload.message == ProgressMessage::done && !payload.note.empty() ? payload.note : progressText(payload.message)));
    progressDescription->show();
    // Clamped before scaling, so a value out of range cannot leave the bar's scale: 0.25 gives
    // 250, and 1.2 gives 1000.
    progressView->setValue(static_cast<int>(std::lround(std::clamp(payload.currentProgress, 0.0f, 1.0f) * 1000)));
    errorContainer->hide();
    return;
  }
  // Rethrowing is the way to look inside the exception_ptr. An exception of another type leaves
  // the flag false and so counts as a real failure.
  bool canceled = false;
  try {
    std::rethrow_exception(payload.error);
  } catch (const TavrineError& e) {
    canceled = e.errorCase() == TavrineError::Case::jobCanceled;
  } catch (...) {
  }
  // A real failure is reported and the window stays open. A cancellation is what the user asked
  // for, so the window closes without an alert.
  if (!canceled) {
    showErrorAlert(*this, payload.error);
    return;
  }
  if (runningInMac)
    closeWindowScene();
  else
    closeView(this);
}

void GenericProgressViewController::showResultLink(const std::string& link) {
  // Changes what the button does: from here on didClickCancel closes the window instead of asking
  // the adapter to cancel.
  finished = true;
  // The address and the whole sentence are escaped alike, so the search below still finds one in
  // the other: an & in the link is &amp; in both.
  const QString address = QString::fromStdString(link).toHtmlEscaped();
  const QString text =
      QString::fromStdString(platform::strings::localizedFormat("pull_request_created", {link})).toHtmlEscaped();
  const int at = text.indexOf(address);
  // A long address has no place to wrap: it shows shortened in the middle, and
  // the link and its tooltip keep it whole.
  const int room = std::max(scaledPoints(120), resultLink->parentWidget()->contentsRect().width() - scaledPoints(40));
  // Shortened from the raw link and escaped afterwards, so the cut cannot fall inside an entity
  // such as &amp;.
  const QString shown = resultLink->fontMetrics().elidedText(QString::fromStdString(link), Qt::ElideMiddle, room);
  // A translation that lacks the address gives at = -1, and the sentence is shown without a link.
  // Otherwise the anchor takes the address's place on a line of its own.
  resultLink->setText(at < 0 ? text
                             : text.left(at) + "<br><a href=\"" + address + "\">" + shown.toHtmlEscaped() + "</a>" +
                                   text.mid(at + address.size()));
  resultLink->setToolTip(QString::fromStdString(link));
  resultLink->show();
  const QString close = QString::fromStdString(localized("title_close"));
  // Both buttons are relabelled, so the visible one is covered on either platform. Their
  // connections from setupViews stay as they are.
  if (macStyleBottomBar && macStyleBottomBar->cancelButton) macStyleBottomBar->cancelButton->setText(close);
  if (cancelButton) cancelButton->setText(close);
}

void GenericProgressViewController::didClickCancel(QObject*) {
  if (!finished) {
    // The window stays open after the request. It closes when update receives the jobCanceled
    // error, so the user sees the task until it has really stopped.
    genericProgressAdapter->userRequestToCancelJob.accept(true);
    return;
  }
  if (runningInMac)
    closeWindowScene();
  else
    closeView(this);
}

}  // namespace tavrine
