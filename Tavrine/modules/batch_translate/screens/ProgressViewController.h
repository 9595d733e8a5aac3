#pragma once
// The screen a user watches while a batch machine translation runs: the
// provider's icon, a progress bar with its percent text and a cancel button.
// When the job ends it hands the keys as they are after the job to the
// screen that started it and pushes the results screen; a cancelled job
// closes it; a failed job shows its error in place with a close button.
// ProgressAdapter does the work. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/modules/batch_translate/adapters/ProgressAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QLabel;
class QProgressBar;

namespace tavrine {

class BatchResultViewController;
class TavrineButton;

class ProgressViewController : public BaseViewController {
  Q_OBJECT
 public:
  using ResultsFactory = std::function<std::shared_ptr<BatchResultViewController>()>;
  using KeysObserver = std::function<void(const std::vector<TranslationKeyViewModel>&)>;

  ProgressViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ProgressAdapter> progressAdapter,
                         ResultsFactory batchResultsVCFactory);

  QPointer<QLabel> machineTranslationImage;
  QPointer<QLabel> titleLabel;
  QPointer<QLabel> completionLabel;
  QPointer<QProgressBar> progressView;
  QPointer<TavrineButton> cancelTranslationButton;
  QPointer<QLabel> cancelDescription;
  QPointer<QWidget> errorContainer;
  QPointer<QLabel> errorLabel;
  QPointer<QWidget> notificationContainer;
  QPointer<QLabel> notificationLabel;
  const std::shared_ptr<ProgressAdapter> progressAdapter;
  std::shared_ptr<platform::ui::BarButtonItem> goBackButton;
  const ResultsFactory batchResultsVCFactory;
  KeysObserver didFinishUpdatingTranslationKeysObserver;

  void setupViews() override;
  void configureBindings() override;
  // Cancels the job and leaves it to report its cancellation.
  Q_INVOKABLE void didSelectBack() override;
  // Cancels the job and closes the screen.
  Q_INVOKABLE void didRequestToCancel();

 protected:
  void loadView() override;

 private:
  void cancelJob();
  void showError(const std::exception_ptr& error);
  void showResults(const Cancelable<BatchTranslateResults>& results);
  void showProgress(const JobCompletionStats& stats);
  std::optional<JobCompletionStats> lastStats_;
  bool closed_ = false;
};

// The provider's badge as the progress screen shows it; "icon_empty" before a job.
QPixmap providerIcon(const std::string& iconName, int size);

}  // namespace tavrine
