#pragma once
// The nine step views of the create-integration wizard, stacked by the
// wizard screen one below the other: Git host, installing the GitHub App,
// account type, account name (verified by listing its repositories),
// repository, pull-request details, export rule, name, completion. Each is
// the step indicator on the left and the step's question on the right; the
// values live in the wizard's adapter, reached through the delegate (the
// screen, held weakly). A step locks itself once completed. GUI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Tavrine/git/adapters/CreateGitIntegrationAdapter.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/controls/LinkLabel.h"
#include "Tavrine/ui_kit/controls/Progress.h"

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tavrine {

class ActivityIndicator;
class ImageView;
class SegmentedControl;
class TavrineButton2;
class TavrineLabel;
class TavrineView;

// The wizard screen as its steps see it.
class GithubIntegrationDelegate {
 public:
  virtual ~GithubIntegrationDelegate() = default;
  virtual void didSelectGitCompany(GitCompany company) = 0;
  virtual void didCompleteAppInstallation() = 0;
  virtual void didRequestToCopyInstallationLink() = 0;
  virtual void didSelectGitAccountType(GitAccountType type) = 0;
  virtual std::shared_ptr<CreateGitIntegrationAdapter> gitAdapter() = 0;
  virtual void revealExportRuleStep() = 0;
  virtual void didRequestToSelectExportRule() = 0;
  virtual void revealIntegrationNameStep() = 0;
  virtual void didProvideIntegrationName(const std::string& name) = 0;
  virtual void showInfoAlert(const InfoAlert& alert) = 0;
};

// The GitHub App's installation page of a configuration (production app for
// the production group), and the help article about it: deployment settings.
std::string githubAppInstallationPage(BuildConfig config);
std::string githubAppHelpArticle();

// The frame every step shares: the indicator, the question, the info button,
// the continue button and the spinner.
class GithubIntStepView : public QWidget {
  Q_OBJECT
 public:
  explicit GithubIntStepView(QWidget* parent = nullptr);
  QPointer<StepView> visualStepView;
  QPointer<LinkLabel> instructions;
  QPointer<QToolButton> infoButton;
  QPointer<TavrineButton2> nextButton;
  QPointer<ActivityIndicator> loadingSpinner;
  std::weak_ptr<GithubIntegrationDelegate> delegate;
  int sharedStepViewWidth;

  void setStepNumber(int number);
  void setIndicatorWidth();
  // While it runs, the spinner holds the keyboard's focus the step had (its controls are
  // locked): a control locked with the focus would pass it down the chain, heard as it goes.
  void setSpinnerRunning(bool running);
  // The step's shown controls in reading order, the order Tab walks them in from now on.
  std::vector<QWidget*> orderTabStops();
  // Gives the keyboard to the step's first enabled control (else its question); false when none shows.
  bool focusFirstControl();
  // The learn-more alert with the step's message, through the delegate.
  void showLearnMore(const std::string& messageKey);
  // Heard by what it informs about, with the sentence it shows as its description.
  void describeInfoButton(QToolButton* button, const std::string& subject, const std::string& messageKey);

 protected:
  QVBoxLayout* body_;
  QHBoxLayout* controls_;
};

class GithubIntStep0View : public GithubIntStepView {
  Q_OBJECT
 public:
  explicit GithubIntStep0View(QWidget* parent = nullptr);
  QPointer<SegmentedControl> companyTypeSegment;
  QPointer<ImageView> githubIcon, gitlabIcon;
  void configure(GitCompany stored, int number, std::weak_ptr<GithubIntegrationDelegate> delegate);
  void didChangeCompany();
  void didCompleteStep();
};

class GithubIntStep1View : public GithubIntStepView {
  Q_OBJECT
 public:
  explicit GithubIntStep1View(QWidget* parent = nullptr);
  QPointer<QPushButton> copyToClipboardButton;
  QPointer<TavrineButton2> stepCompletedButton;
  std::string installationPage;
  void configure(BuildConfig config, int number, std::weak_ptr<GithubIntegrationDelegate> delegate);
  void didCopyLinkToClipboard();
  void didCompleteStep1();
};

class GithubIntStep2View : public GithubIntStepView {
  Q_OBJECT
 public:
  explicit GithubIntStep2View(QWidget* parent = nullptr);
  QPointer<SegmentedControl> accountTypeSegment;
  void configure(GitAccountType stored, int number, std::weak_ptr<GithubIntegrationDelegate> delegate);
  void didCompleteStep();
};

class GithubIntStep3View : public GithubIntStepView {
  Q_OBJECT
 public:
  explicit GithubIntStep3View(QWidget* parent = nullptr);
  QPointer<QLineEdit> accountName;
  QPointer<TavrineButton2> verifyButton;
  QPointer<TavrineLabel> verifiedLabel;
  // Shown while the account is not connected to the organisation: what to do, and the sign-in.
  QPointer<TavrineLabel> connectLabel;
  QPointer<QPushButton> connectButton;
  void configure(const std::string& stored, int number, std::weak_ptr<GithubIntegrationDelegate> delegate);
  void didChangeAccountName();
  void didClickVerifyButton();
  void didClickConnectButton();
  void markVerified();
  // The field and Verify unlocked; the focus the spinner held goes to `focusTo`, else the field.
  void resetVerification(QWidget* focusTo = nullptr);
  // The account is not connected to the organisation yet: the sign-in is offered.
  void showNotConnected(const std::string& account);
  // The sign-in page is open in the browser: verify again once it is done.
  void showSignInOpened();
  void resetConnect();
};

class GithubIntStep4View : public GithubIntStepView {
  Q_OBJECT
 public:
  explicit GithubIntStep4View(QWidget* parent = nullptr);
  QPointer<QPushButton> repositorySelector;
  void configure(const std::vector<GithubRepositoryViewModel>& repositories,
                 const std::optional<GithubRepositoryViewModel>& stored, int number,
                 std::weak_ptr<GithubIntegrationDelegate> delegate);
  void didCompleteStep();
  void reset();
  void markDone();

 private:
  void choose(const GithubRepositoryViewModel& repository);
};

class GithubIntStep5View : public GithubIntStepView {
  Q_OBJECT
 public:
  explicit GithubIntStep5View(QWidget* parent = nullptr);
  QPointer<TavrineLabel> selectBranchTitle, newBranchTitle, prTitle, labelsTitle, githubProjectTitle;
  QPointer<QPushButton> selectBranchButton;
  QPointer<QLineEdit> newBranchTextField, prTitleTextField, labelsTextField, githubProjectTextField;
  QPointer<QWidget> projectNameStack;
  QPointer<QToolButton> sourceBranchInfoButton, newBranchInfoButton, prTitleInfoButton, labelInfoButton,
      milestoneInfoButton;
  void configure(const std::vector<GithubBranchViewModel>& branches, const PullRequestDetails& details, int number,
                 std::weak_ptr<GithubIntegrationDelegate> delegate);
  void didProvidePullRequestInfo(QLineEdit* sender);
  void didClickNext();
  void didClickOnInfoButton(int tag);

 private:
  void choose(const GithubBranchViewModel& branch);
};

class GithubIntStep6View : public GithubIntStepView {
  Q_OBJECT
 public:
  explicit GithubIntStep6View(QWidget* parent = nullptr);
  QPointer<TavrineButton2> selectTemplateButton;
  QPointer<TavrineView> templateContainer;
  QPointer<TavrineLabel> templateNameLabel, primarySectionLabel, secondarySectionLabel, useRuleAsReferenceLabel;
  QPointer<ImageView> primarySectionIcon;
  QPointer<QWidget> secondarySectionContainer;
  QPointer<QCheckBox> useRuleAsReferenceSwitch, useRuleAsReferenceCheckbox;
  QPointer<QToolButton> useRuleAsReferenceInfo;
  void configure(const std::optional<ExportTemplateViewModel>& stored, bool useAsReference, int number,
                 std::weak_ptr<GithubIntegrationDelegate> delegate);
  void showTemplate(const ExportTemplateViewModel& rule);
  void didChangeRuleViaSwitch(bool on);
  void didCompleteStep();
  void didClickOnInfoButton(int tag);
};

class GithubIntStep7View : public GithubIntStepView {
  Q_OBJECT
 public:
  explicit GithubIntStep7View(QWidget* parent = nullptr);
  QPointer<QLineEdit> integrationNameTextField;
  void configure(const std::string& stored, int number, std::weak_ptr<GithubIntegrationDelegate> delegate);
  void didChangeName();
  void didClickNextButton();
};

class GithubIntStep8View : public GithubIntStepView {
  Q_OBJECT
 public:
  explicit GithubIntStep8View(QWidget* parent = nullptr);
  void configure(int number, std::weak_ptr<GithubIntegrationDelegate> delegate);
};

}  // namespace tavrine
