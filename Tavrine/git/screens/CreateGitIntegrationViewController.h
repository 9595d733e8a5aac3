#pragma once
// The create-integration wizard: its nine steps stacked in a scroll view,
// the next one added at the bottom each time the last is completed, the
// page then scrolled to show it. Every value lives in the wizard's adapter;
// the screen orders the steps, reports outcomes with alerts, hands the saved
// integration (or a confirmed deletion) to its opener and closes. Editing
// and creating take the same path: an edited integration's values are in the
// adapter already. GUI thread only.

#include <functional>
#include <memory>

#include <QPointer>

#include "Tavrine/git/screens/GithubIntStepViews.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"

class QScrollArea;
class QVBoxLayout;

namespace tavrine {

class CreateGitIntegrationViewController : public BaseViewController, public GithubIntegrationDelegate {
  Q_OBJECT
 public:
  // The export templates list, opened to pick the rule: it reports the
  // template picked and closes itself. The export screens stand above the Git
  // screens, so the wiring makes it.
  using ExportRulePickerFactory =
      std::function<std::shared_ptr<BaseViewController>(std::function<void(const ExportTemplateViewModel&)> picked)>;

  CreateGitIntegrationViewController(platform::rx::SchedulerPtr genericScheduler,
                                     std::shared_ptr<CreateGitIntegrationAdapter> adapter, BuildConfig buildConfig,
                                     ExportRulePickerFactory exportTemplatesVCFactory);

  std::function<void(const EntityPayload&)> entityModificationObserver;
  QPointer<QScrollArea> mainScrollView;
  QPointer<QWidget> mainStackContainer;
  QPointer<QVBoxLayout> mainStackView;
  QPointer<GithubIntStep0View> step0View;
  QPointer<GithubIntStep1View> step1View;
  QPointer<GithubIntStep2View> step2View;
  QPointer<GithubIntStep3View> step3View;
  QPointer<GithubIntStep4View> step4View;
  QPointer<GithubIntStep5View> step5View;
  QPointer<GithubIntStep6View> step6View;
  QPointer<GithubIntStep7View> step7View;
  QPointer<GithubIntStep8View> step8View;
  const std::shared_ptr<CreateGitIntegrationAdapter> adapter;
  const ExportRulePickerFactory exportTemplatesVCFactory;
  const BuildConfig buildConfig;
  const platform::rx::PublishSubject<ExportTemplateViewModel> exportRulesSelectionSubject;

  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;
  Q_INVOKABLE void didRequestToRestartProcess(QObject* sender);
  // Once a choice is made, closing asks before the choices are dropped.
  Q_INVOKABLE void didTapCloseButton(QObject* sender) override;

  // GithubIntegrationDelegate
  void didSelectGitCompany(GitCompany company) override;
  void didCompleteAppInstallation() override;
  void didRequestToCopyInstallationLink() override;
  void didSelectGitAccountType(GitAccountType type) override;
  std::shared_ptr<CreateGitIntegrationAdapter> gitAdapter() override { return adapter; }
  void revealExportRuleStep() override;
  void didRequestToSelectExportRule() override;
  void revealIntegrationNameStep() override;
  void didProvideIntegrationName(const std::string& name) override;
  void showInfoAlert(const InfoAlert& alert) override;

  void handleAccountRepositories(const GitListing<GithubRepositoryViewModel>& result);
  void handleSignIn(const CreateGitIntegrationAdapter::SignIn& signIn);
  // Opens the Git host's sign-in page in the browser (tests pass a recorder).
  std::function<void(const std::string& url)> openSignInPage;
  void handleRepositoryBranches(const GitListing<GithubBranchViewModel>& result);
  // A rule that delivers to a Git repository becomes the form's; any other is refused.
  bool acceptExportRule(const ExportTemplateViewModel& rule);
  void confirmDeletion(const EntityPayload& payload);
  void configureToolbar();
  void scrollToLastStep();
  // The step views present, top to bottom.
  std::vector<GithubIntStepView*> steps() const;

 protected:
  void loadView() override;
  void viewWillAppear(bool animated) override;

 private:
  void revealFirstStep();
  // The step at the bottom of the page, scrolled into view.
  void append(GithubIntStepView* step);
  template <class View>
  View* reveal(QPointer<View>& field);
  std::weak_ptr<GithubIntegrationDelegate> weakDelegate();
  bool focusedOnce_ = false;
};

}  // namespace tavrine
