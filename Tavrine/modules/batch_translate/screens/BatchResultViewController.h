#pragma once
// The outcome of a finished batch machine translation: status, number of
// keys, provider, languages in scope, translations made, failed keys (listed
// on request) and the skipped phrases per reason, each reason with a button
// that explains it. Changes no data. Done returns to the project actions
// screen when it is in the same navigation stack, else closes the stack.
// GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/modules/batch_translate/jobs/BatchJobRecords.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QLabel;
class QVBoxLayout;

namespace tavrine {

class TavrineButton;

class BatchResultViewController : public BaseViewController {
  Q_OBJECT
 public:
  // The screen that lists the keys (and languages) that failed, with their reasons.
  using FailedKeysFactory =
      std::function<std::shared_ptr<platform::ui::ViewController>(const std::vector<FailedTranslateResponse>&)>;

  BatchResultViewController(platform::rx::SchedulerPtr genericScheduler, FailedKeysFactory failedKeysVCFactory);

  QPointer<QLabel> jobStatusLabel;
  QPointer<QLabel> numberOfTranslatedKeysLabel;
  QPointer<QLabel> translationProviderLabel;
  QPointer<QLabel> inScopeLanguagesLabel;
  QPointer<QWidget> inScopeLanguagesStackView;
  QPointer<QLabel> numberOfTranslationsPerformedLabel;
  // Values that got no text back, and values someone filled in while the job ran.
  QPointer<QLabel> numberOfTranslationsFailedLabel;
  QPointer<QLabel> numberOfTranslationsEditedMeanwhileLabel;
  QPointer<QWidget> numberOfFailuresContainer;
  QPointer<QLabel> numberOfFailuresLabel;
  QPointer<TavrineButton> numberOfFailuresDetailButton;
  // When the provider asked to wait: how long, and from when to translate the rest.
  QPointer<QLabel> resumeHintLabel;
  QPointer<QLabel> skippedPhrasesLabel;
  QPointer<QWidget> machineEligibilityCasesStackView;
  QPointer<QWidget> skippedPhrasesStackView;
  QPointer<QWidget> skippedPhrasesSeparator;
  std::optional<BatchTranslateResults> bulkTranslateResults;
  const FailedKeysFactory failedKeysVCFactory;

  void setupViews() override;
  void configureBindings() override;
  Q_INVOKABLE void didSelectDone() override;
  Q_INVOKABLE void didTapFailedKeysButton() { showFailedKeys(); }

  void configureNavigationItems();
  void configureFailures();
  void showFailedKeys();
  // The explanation of the reason with that case index; 10 and above are ignored.
  void showEligibilityInfo(int reasonIndex);

 protected:
  void loadView() override;

 private:
  QWidget* makeEligibilityRow(MachineTranslationEligibility reason, std::int64_t count);
  QWidget* makeInfoButton(MachineTranslationEligibility reason);
};

// The failures as a read-only text screen: a line each, the key, its
// language when only that failed, and the reason.
std::shared_ptr<platform::ui::ViewController> makeFailedKeysScreen(platform::rx::SchedulerPtr genericScheduler,
                                                                   const std::vector<FailedTranslateResponse>& failures);

}  // namespace tavrine
