#pragma once
// The screen on which a user sets up a batch machine translation of the
// project's keys: provider, languages in scope, statistics and options are
// rows of one collection that BatchTranslateAdapter fills. The screen lays
// them out, puts the start, close, help and (debug builds) erase buttons in
// the bottom bar, turns the adapter's streams into alerts, the spinner and
// enabled buttons, and pushes the progress screen when a job starts.
// GUI thread only; every binding holds the screen weakly.

#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/modules/batch_translate/adapters/BatchTranslateAdapter.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/ui_kit/GenericScreens.h"

namespace platform::ui {
class CollectionViewCell;
}

namespace tavrine {

class ExternalLinkOpener;
class ProgressViewController;

class BatchTranslateViewController : public GenericCollectionVC {
  Q_OBJECT
 public:
  using ProgressFactory = std::function<std::shared_ptr<ProgressViewController>()>;
  using KeysObserver = std::function<void(const std::vector<TranslationKeyViewModel>&)>;

  // The support article on batch machine translation.
  static constexpr const char* helpArticleUrl = "https://support.tavrine.io/articles/batch-machine-translation";

  BatchTranslateViewController(platform::rx::SchedulerPtr genericScheduler,
                               std::shared_ptr<BatchTranslateAdapter> batchTranslateAdapter,
                               ProgressFactory progressVCFactory, std::shared_ptr<ExternalLinkOpener> externalLinkOpener,
                               BuildConfig buildConfig);

  const std::shared_ptr<BatchTranslateAdapter> batchTranslateAdapter;
  const ProgressFactory progressVCFactory;
  // Set by the opener; handed on to the progress screen.
  KeysObserver didFinishUpdatingTranslationKeysObserver;
  const std::shared_ptr<ExternalLinkOpener> externalLinkOpener;
  const BuildConfig buildConfig;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void didSelectDone() override;
  Q_INVOKABLE void didSelectHelp(QObject* sender) override;
  Q_INVOKABLE void didSelectErase();

  void configureCollectionView();
  void configureNavigationItems();

 protected:
  void loadView() override;
  void viewWillAppear(bool animated) override;

 private:
  void appearingHook();
  void startJob(const BatchTranslationRequest& request);
  void confirmErase(const BatchTranslationRequest& request);
  void applyValidity(const ValidForm& valid);
};

}  // namespace tavrine
