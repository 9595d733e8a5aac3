/*
 * Builds the rows of a wizard that links a Git account: a shared frame with a step indicator, a
 * sentence, controls and a Next button, and one subclass for each stage. A step is filled by its
 * configure call, which also hands it the delegate; what the user does then goes to that delegate
 * or to the adapter it supplies. The delegate is held weakly, so a step locks it at each use and
 * skips the call once it is gone. Slow requests start a spinner that also holds the keyboard
 * focus, which makes the order of focusing, enabling and stopping matter throughout.
 */
#include "Tavrine/git/screens/GithubIntStepViews.h"

#include <QApplication>
#include <QCheckBox>

#include <functional>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

// Reads the bytes as UTF-8, so strings from localized texts, settings and the adapter all cross
// into Qt the same way. textOf goes the other way, also in UTF-8.
QString stepQs(const std::string& s) { return QString::fromStdString(s); }

// User-perceived characters, near enough for a name: code points.
int characters(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

// A null field reads as an empty string, so callers need no check of their own.
std::string textOf(const QLineEdit* field) { return field ? field->text().toStdString() : std::string(); }

// Return in a step's field completes that step and goes no further (not to the
// screen's default button).
class ReturnCompletesStep : public QObject {
 public:
  // The field becomes the filter's parent and deletes it, which is why callers create it with new
  // and keep no pointer. The field must not be null, as the filter is installed on it at once. The
  // callback captures the step, and the field is a child of that step, so the filter cannot
  // outlive what the callback uses.
  ReturnCompletesStep(QLineEdit* field, std::function<void()> complete)
      : QObject(field), complete_(std::move(complete)) {
    field->installEventFilter(this);
  }

 protected:
  // Key_Return is the main key and Key_Enter the one on the keypad; both count. Once either is
  // pressed the event is consumed, even when the callback decides to do nothing, so Return on a
  // name that is too short does not fall through to a dialog's default button.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QObject::eventFilter(watched, event);
    complete_();
    return true;
  }

 private:
  std::function<void()> complete_;
};

// The maximum width keeps a field from stretching across a wide window; steps that need a lower
// bound set their own minimum.
QLineEdit* textField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setClearButtonEnabled(true);
  field->setMaximumWidth(scaledPoints(560));
  return field;
}

// Plain text is set explicitly because a QLabel otherwise guesses the format. A rule or account
// name containing angle brackets is then shown as typed and not rendered as markup.
TavrineLabel* plainLabel(QWidget* parent) {
  auto* label = new TavrineLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// Returns an empty string when the chosen group has no such setting. GithubIntStep1View::configure
// relies on that to swap the link for an explanation and to disable copying.
std::string githubAppInstallationPage(BuildConfig config) {
  // The production group installs the production app; every other configuration the development one.
  const BuildConfig group = config.isProductionGroup() ? BuildConfig::productionRelease : BuildConfig::devDebug;
  return group.setting("gitAppInstallationPage").value_or("");
}

// An empty result means there is no article; showLearnMore then leaves the alert without an
// external link.
std::string githubAppHelpArticle() { return BuildSettings::value("gitAppHelpArticle", ""); }

// ---- the frame

GithubIntStepView::GithubIntStepView(QWidget* parent) : QWidget(parent), sharedStepViewWidth(scaledPoints(90)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, scaledPoints(16), 0);
  row->setSpacing(scaledPoints(12));
  visualStepView = new StepView(this);
  row->addWidget(visualStepView);
  // The body's items are, in order, the question row at index 0, controls_ at 1 and the row with
  // Next at 2. Subclasses insert at index 1 or 2 to place their own content right under the
  // question, so adding an item earlier here would shift those positions.
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, scaledPoints(12), 0, scaledPoints(16));
  body_->setSpacing(scaledPoints(10));
  row->addLayout(body_, 1);
  auto* question = new QHBoxLayout;
  // A step's sentence may hold a link (LinkLabel).
  instructions = new LinkLabel(this);
  instructions->setTextFormat(Qt::PlainText);
  instructions->setWordWrap(true);
  QFont font = instructions->font();
  font.setBold(true);
  instructions->setFont(font);
  // This button and the question sit in one row; it is aligned to the top so that it stays beside
  // the first line when the sentence wraps.
  infoButton = new QToolButton(this);
  infoButton->setText("?");
  infoButton->setAutoRaise(true);
  question->addWidget(instructions, 1);
  question->addWidget(infoButton, 0, Qt::AlignTop);
  body_->addLayout(question);
  controls_ = new QHBoxLayout;
  controls_->setSpacing(scaledPoints(8));
  // Next is created here, before a subclass adds its controls, so Qt's default tab order, which
  // follows creation, would reach Next first. orderTabStops puts the chain back in reading order.
  nextButton = new TavrineButton2(this);
  loadingSpinner = new ActivityIndicator(this);
  loadingSpinner->hide();
  body_->addLayout(controls_);
  auto* actions = new QHBoxLayout;
  actions->addWidget(nextButton);
  actions->addWidget(loadingSpinner);
  actions->addStretch(1);
  body_->addLayout(actions);
  // With Maximum the height hint is also the upper limit, so a step does not grow to fill spare
  // vertical space.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void GithubIntStepView::setStepNumber(int number) {
  visualStepView->setStepContents(stepQs(localizedFormat("title_step_with_number", {number})));
}

// Takes the width from a field rather than a constant, so a value stored there takes effect when a
// step is configured. Equal widths make the sentences of stacked steps start at the same edge.
void GithubIntStepView::setIndicatorWidth() { visualStepView->setFixedWidth(sharedStepViewWidth); }

// Call this with true before disabling the step's controls. Qt moves the focus along the chain
// when a focused widget is disabled, and parking it on the spinner first prevents that. Call it
// with false after focusing the wanted widget, because a spinner that still has the focus passes
// it to the step's first control.
void GithubIntStepView::setSpinnerRunning(bool running) {
  if (running) {
    loadingSpinner->startAnimating();
    // Shown before it is focused, since a hidden widget cannot take the focus right away.
    loadingSpinner->show();
    // Only a focus inside this step is moved; if the user is typing elsewhere in the window, the
    // spinner leaves them alone.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
      loadingSpinner->setFocus(Qt::OtherFocusReason);
  } else {
    // Stopped without a new home for the focus: the step's first control has it back.
    if (loadingSpinner->hasFocus()) focusFirstControl();
    // The focus has already been moved off the spinner by now. Hiding it while focused would let
    // Qt pick the next widget itself.
    loadingSpinner->stopAnimating();
    loadingSpinner->hide();
  }
}

// Walks the nested layouts depth first and chains what it finds in that order. Hidden and disabled
// widgets are included, so the chain stays right when they appear later; callers that need a
// usable one must filter the result, as focusFirstControl does.
std::vector<QWidget*> GithubIntStepView::orderTabStops() {
  std::vector<QWidget*> stops;
  const auto take = [&stops](QWidget* w) {
    // A widget with a focus proxy is left out because focusing it would land on the proxy, which
    // is collected in its own right if it takes Tab.
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) stops.push_back(w);
  };
  // Declared as std::function because the lambda calls itself for inner layouts, which a plain
  // auto lambda could not do by name.
  std::function<void(QLayout*)> walk = [&](QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem* item = layout->itemAt(i);
      if (QLayout* inner = item->layout()) {
        walk(inner);
      } else if (QWidget* w = item->widget()) {
        take(w);
        // Composite controls keep their focusable parts as children that are not items of this
        // layout, so these are gathered right after their container.
        for (QWidget* child : w->findChildren<QWidget*>()) take(child);
      }
    }
  };
  // The layout reads top to bottom: the controls under the question, then Next (and what stands below it).
  walk(layout());
  // Links neighbours pair by pair: for stops A, B, C it sets A to B, then B to C. With fewer than
  // two stops the loop does nothing.
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
  return stops;
}

// Goes over the stops twice, first without the question's info button and then with it, so that
// button is chosen only when nothing else is enabled and visible. isVisibleTo(this) asks whether a
// widget would show once the step does, so the choice also works while the step is still hidden.
// Returns false only when the sentence is hidden too.
bool GithubIntStepView::focusFirstControl() {
  const std::vector<QWidget*> stops = orderTabStops();
  // The question's learn-more button beside it is passed over for the step's own controls.
  for (bool withInfo : {false, true})
    for (QWidget* w : stops)
      if ((withInfo || w != infoButton) && w->isEnabled() && w->isVisibleTo(this)) {
        w->setFocus(Qt::OtherFocusReason);
        return true;
      }
  // A step with nothing to press (the last one) is heard by its sentence.
  if (!instructions->isVisibleTo(this)) return false;
  instructions->setFocus(Qt::OtherFocusReason);
  return true;
}

// Takes the key of the message, not its text. The title is the same for all steps, and the link is
// set only when a help article is configured.
void GithubIntStepView::showLearnMore(const std::string& messageKey) {
  auto d = delegate.lock();
  if (!d) return;
  InfoAlert alert;
  alert.title = localized("title_github_apps");
  alert.message = localized(messageKey);
  if (auto link = githubAppHelpArticle(); !link.empty()) alert.externalLink = link;
  d->showInfoAlert(alert);
}

// The button's visible text is just a question mark, so a screen reader needs the subject as its
// name. The description uses the same message key that showLearnMore displays; keep the two keys
// equal at each call.
void GithubIntStepView::describeInfoButton(QToolButton* button, const std::string& subject,
                                           const std::string& messageKey) {
  button->setAccessibleName(infoButtonName(subject));
  button->setAccessibleDescription(stepQs(localized(messageKey)));
}

// ---- 1: the Git host

GithubIntStep0View::GithubIntStep0View(QWidget* parent) : GithubIntStepView(parent) {
  companyTypeSegment = new SegmentedControl(this);
  companyTypeSegment->insertSegment("GitHub", 0);
  companyTypeSegment->insertSegment("GitLab", 1);
  githubIcon = new ImageView(this, scaledPoints(24));
  githubIcon->setImageName("icon_action_github");
  // The provider's mark beside its choice, heard by the provider's name.
  githubIcon->setAccessibleName("GitHub");
  gitlabIcon = new ImageView(this, scaledPoints(24));
  gitlabIcon->setImageName("icon_action_gitlab");
  gitlabIcon->setAccessibleName("GitLab");
  controls_->addWidget(companyTypeSegment);
  controls_->addWidget(githubIcon);
  controls_->addWidget(gitlabIcon);
  controls_->addStretch(1);
  infoButton->hide();
  connect(companyTypeSegment, &SegmentedControl::valueChanged, this, [this] { didChangeCompany(); });
  connect(nextButton, &QPushButton::clicked, this, [this] { didCompleteStep(); });
}

// Can be run again on the same view: it restores the enabled state that didCompleteStep takes
// away.
void GithubIntStep0View::configure(GitCompany stored, int number, std::weak_ptr<GithubIntegrationDelegate> d) {
  setStepNumber(number);
  visualStepView->setStepState(StepState::none());
  instructions->setText(stepQs(localized("select_your_git_provider")));
  companyTypeSegment->setTitle("GitHub", 0);
  // The wizard offers GitHub only.
  if (companyTypeSegment->numberOfSegments() > 1) companyTypeSegment->removeSegment(1);
  gitlabIcon->hide();
  companyTypeSegment->setSelectedSegmentIndex(stored == GitCompany::gitlab ? 1 : 0);
  githubIcon->setVisible(stored != GitCompany::gitlab);
  gitlabIcon->setVisible(stored == GitCompany::gitlab);
  setSpinnerRunning(false);
  nextButton->setText(stepQs(localized("common_next")));
  nextButton->setEnabled(true);
  companyTypeSegment->setEnabled(true);
  setIndicatorWidth();
  infoButton->hide();
  delegate = std::move(d);
}

void GithubIntStep0View::didChangeCompany() {
  const bool github = companyTypeSegment->selectedSegmentIndex() == 0;
  githubIcon->setVisible(github);
  gitlabIcon->setVisible(!github);
}

// Choosing GitLab is reported to the delegate but leaves the step open, so the choice can still be
// changed. GitHub locks the controls and marks the step as completed.
void GithubIntStep0View::didCompleteStep() {
  const GitCompany company = companyTypeSegment->selectedSegmentIndex() == 1 ? GitCompany::gitlab : GitCompany::github;
  // The next step takes the keyboard before this one locks its controls.
  if (auto d = delegate.lock()) d->didSelectGitCompany(company);
  if (company == GitCompany::gitlab) return;
  nextButton->setEnabled(false);
  companyTypeSegment->setEnabled(false);
  visualStepView->setStepState(StepState::first(true));
}

// ---- 2: installing the GitHub App

GithubIntStep1View::GithubIntStep1View(QWidget* parent) : GithubIntStepView(parent) {
  // An alias, not a second button: enabling, disabling or relabelling one name changes the other.
  stepCompletedButton = nextButton;
  // The frame sets plain text; this step needs rich text for its link. Anything put into the
  // sentence must therefore be escaped first, as configure does in both of its branches.
  instructions->setTextFormat(Qt::RichText);
  instructions->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont font = instructions->font();
  font.setBold(false);
  instructions->setFont(font);
  // The page opens in the system browser.
  connect(instructions, &QLabel::linkActivated, this, [](const QString& link) { openLink(link.toStdString()); });
  copyToClipboardButton = new TavrineButton(this);
  copyToClipboardButton->setText(stepQs(localized("title_copy")));
  copyToClipboardButton->setAccessibleName(stepQs(localized("copy_installation_link")));
  controls_->addWidget(copyToClipboardButton);
  controls_->addStretch(1);
  connect(copyToClipboardButton, &QPushButton::clicked, this, [this] { didCopyLinkToClipboard(); });
  // The sentence beside it is long and holds the page's address: the button is named by its alert's title.
  describeInfoButton(infoButton, localized("title_github_apps"), "why_do_i_need_to_install_tavrine_github_app");
  connect(infoButton, &QToolButton::clicked, this,
          [this] { showLearnMore("why_do_i_need_to_install_tavrine_github_app"); });
  connect(stepCompletedButton, &QPushButton::clicked, this, [this] { didCompleteStep1(); });
}

void GithubIntStep1View::configure(BuildConfig config, int number, std::weak_ptr<GithubIntegrationDelegate> d) {
  setStepNumber(number);
  visualStepView->setStepState(StepState::last(false));
  installationPage = githubAppInstallationPage(config);
  if (installationPage.empty()) {
    // Without the setting there is no address to link or copy: the sentence says so instead.
    instructions->setText(stepQs(localized("github_app_installation_page_unknown")).toHtmlEscaped());
    copyToClipboardButton->setEnabled(false);
  } else {
    // The whole sentence is escaped before the link is added, so the only markup in the result is
    // the anchor built below.
    const QString text = stepQs(localizedFormat("github_app_installation_instructions", {installationPage})).toHtmlEscaped();
    // Escaped the same way as the sentence. An ampersand in the address is rewritten in both
    // strings, so the search still matches; the raw address would not be found.
    const QString page = stepQs(installationPage).toHtmlEscaped();
    QString html = text;
    // Only the first occurrence becomes a link. With an address of 20 characters found at position
    // 10, left(10) is kept, the anchor follows, and mid(30) resumes right after the address. If a
    // translation omits the address, indexOf gives -1 and the escaped sentence is shown as it is.
    if (const int at = text.indexOf(page); at >= 0)
      html = text.left(at) + "<a href=\"" + page + "\">" + page + "</a>" + text.mid(at + page.size());
    instructions->setText(html);
    copyToClipboardButton->setEnabled(true);
  }
  stepCompletedButton->setText(stepQs(localized("completed")));
  stepCompletedButton->setEnabled(true);
  setIndicatorWidth();
  delegate = std::move(d);
}

// The copying itself is left to the delegate; this step only passes the request on.
void GithubIntStep1View::didCopyLinkToClipboard() {
  if (auto d = delegate.lock()) d->didRequestToCopyInstallationLink();
}

// The delegate is called first, while the button is still enabled, so the next step can take the
// focus before this control is locked. The indicator goes from last to middle because another step
// now follows.
void GithubIntStep1View::didCompleteStep1() {
  if (auto d = delegate.lock()) d->didCompleteAppInstallation();
  stepCompletedButton->setEnabled(false);
  visualStepView->setStepState(StepState::middle());
}

// ---- 3: the account type

GithubIntStep2View::GithubIntStep2View(QWidget* parent) : GithubIntStepView(parent) {
  accountTypeSegment = new SegmentedControl(this);
  // The segments are created without titles, since configure supplies the localized ones. What
  // matters here is that two positions exist.
  accountTypeSegment->insertSegment(QString(), 0);
  accountTypeSegment->insertSegment(QString(), 1);
  controls_->addWidget(accountTypeSegment);
  controls_->addStretch(1);
  connect(nextButton, &QPushButton::clicked, this, [this] { didCompleteStep(); });
}

void GithubIntStep2View::configure(GitAccountType stored, int number, std::weak_ptr<GithubIntegrationDelegate> d) {
  setStepNumber(number);
  visualStepView->setStepState(StepState::last(false));
  instructions->setText(stepQs(localized("select_github_account_type")));
  // Position 0 is the organization and position 1 the personal account. didCompleteStep maps the
  // index back with the same rule, so reordering the segments means changing both methods.
  accountTypeSegment->setTitle(stepQs(localized("title_personal")), 1);
  accountTypeSegment->setTitle(stepQs(localized("title_organization")), 0);
  accountTypeSegment->setSelectedSegmentIndex(stored == GitAccountType::user ? 1 : 0);
  setSpinnerRunning(false);
  nextButton->setText(stepQs(localized("common_next")));
  nextButton->setEnabled(true);
  accountTypeSegment->setEnabled(true);
  setIndicatorWidth();
  infoButton->hide();
  delegate = std::move(d);
}

void GithubIntStep2View::didCompleteStep() {
  const GitAccountType type =
      accountTypeSegment->selectedSegmentIndex() == 1 ? GitAccountType::user : GitAccountType::organization;
  if (auto d = delegate.lock()) d->didSelectGitAccountType(type);
  nextButton->setEnabled(false);
  accountTypeSegment->setEnabled(false);
  visualStepView->setStepState(StepState::middle());
}

// ---- 4: the account name, verified

GithubIntStep3View::GithubIntStep3View(QWidget* parent) : GithubIntStepView(parent) {
  // Verify is the frame's Next button under another name, so it keeps the place in front of the
  // spinner.
  verifyButton = nextButton;
  accountName = textField(this);
  accountName->setMinimumWidth(scaledPoints(260));
  verifiedLabel = plainLabel(this);
  controls_->addWidget(accountName, 1);
  controls_->addStretch(0);
  controls_->addWidget(verifiedLabel);
  connect(accountName, &QLineEdit::textChanged, this, [this] { didChangeAccountName(); });
  // Return follows the same conditions as a click. Visibility is checked as well because
  // markVerified hides the button without disabling it.
  new ReturnCompletesStep(accountName, [this] {
    if (verifyButton->isEnabled() && verifyButton->isVisible()) didClickVerifyButton();
  });
  connect(verifyButton, &QPushButton::clicked, this, [this] { didClickVerifyButton(); });
  describeInfoButton(infoButton, localized("provide_github_account_name"), "github_account_name_verification");
  connect(infoButton, &QToolButton::clicked, this, [this] { showLearnMore("github_account_name_verification"); });
  connectLabel = plainLabel(this);
  connectLabel->hide();
  connectButton = new QPushButton(this);
  // In a dialog this lets Return press the button while it has the focus, which showNotConnected
  // gives it.
  connectButton->setAutoDefault(true);
  connectButton->hide();
  auto* connectRow = new QHBoxLayout;
  connectRow->addWidget(connectButton);
  connectRow->addStretch(1);
  // Added after the frame's own rows, so the connect message and button stand below Verify, and
  // orderTabStops visits them after it.
  body_->addWidget(connectLabel);
  body_->addLayout(connectRow);
  connect(connectButton, &QPushButton::clicked, this, [this] { didClickConnectButton(); });
}

// Resets the controls first and fills in the stored name last, so that the state of Verify is
// decided by the name.
void GithubIntStep3View::configure(const std::string& stored, int number, std::weak_ptr<GithubIntegrationDelegate> d) {
  instructions->setText(stepQs(localized("provide_github_account_name")));
  // The question above it is the field's only title: a screen reader hears it there.
  accountName->setAccessibleName(instructions->text());
  verifyButton->setText(stepQs(localized("title_verify")));
  verifiedLabel->setText(stepQs(localized("title_verified")));
  verifiedLabel->hide();
  setSpinnerRunning(false);
  setStepNumber(number);
  visualStepView->setStepState(StepState::last(false));
  setIndicatorWidth();
  verifyButton->setEnabled(false);
  accountName->setEnabled(true);
  accountName->setText(stepQs(stored));
  delegate = std::move(d);
  // Called directly because setText emits textChanged only when the text differs. If the field
  // already holds "octo" and the stored name is "octo", no signal comes and Verify would stay
  // disabled from the line above.
  didChangeAccountName();
}

// Counts code points, not UTF-16 units: a single emoji may have a QString size of 2 but counts as
// 1, so Verify stays disabled. The limit applies to the untrimmed text, so spaces count.
void GithubIntStep3View::didChangeAccountName() { verifyButton->setEnabled(characters(accountName->text()) >= 2); }

// The spinner starts before the controls are disabled so that it can take over the focus from
// whichever of them had it. markVerified, resetVerification and showNotConnected each stop it
// again.
void GithubIntStep3View::didClickVerifyButton() {
  setSpinnerRunning(true);
  verifyButton->setEnabled(false);
  accountName->setEnabled(false);
  auto d = delegate.lock();
  auto adapter = d ? d->gitAdapter() : nullptr;
  if (!adapter) return;
  // The fetch takes no argument, so the name has to be handed to the adapter beforehand.
  adapter->setAccountOwnersName(textOf(accountName));
  adapter->fetchAccountRepositories();
}

// Verify and the name field are left alone here; only the connect button is locked while the
// connection starts. showSignInOpened and resetConnect unlock it and stop the spinner.
void GithubIntStep3View::didClickConnectButton() {
  setSpinnerRunning(true);
  connectButton->setEnabled(false);
  auto d = delegate.lock();
  if (auto adapter = d ? d->gitAdapter() : nullptr) adapter->startAccountConnection();
}

// Shows the button before focusing it, and focuses it before resetVerification stops the spinner.
// In the other order the focus would first go to one of the step's earlier controls.
void GithubIntStep3View::showNotConnected(const std::string& account) {
  connectLabel->setText(stepQs(localizedFormat("git_account_not_connected", {account})));
  connectButton->setText(stepQs(localized("git_sign_in_to_connect")));
  connectButton->setAccessibleName(connectButton->text());
  connectButton->setEnabled(true);
  connectLabel->show();
  connectButton->show();
  orderTabStops();
  connectButton->setFocus(Qt::OtherFocusReason);
  // The button is passed on as the target too, so a spinner that still has the focus hands it to
  // the connect button and not to the name field.
  resetVerification(connectButton);
}

// The same button now offers to open the sign-in again, while the focus goes to Verify as the next
// thing to press. That happens before the spinner stops, because a focused spinner would send the
// keyboard to the step's first control instead.
void GithubIntStep3View::showSignInOpened() {
  connectLabel->setText(stepQs(localized("git_finish_sign_in_then_verify")));
  connectButton->setText(stepQs(localized("git_open_sign_in_again")));
  connectButton->setAccessibleName(connectButton->text());
  connectButton->setEnabled(true);
  verifyButton->setFocus(Qt::OtherFocusReason);
  setSpinnerRunning(false);
}

// Enabling comes first, since a disabled widget cannot take the focus.
void GithubIntStep3View::resetConnect() {
  connectButton->setEnabled(true);
  connectButton->setFocus(Qt::OtherFocusReason);
  setSpinnerRunning(false);
}

// The name field is not enabled again, so a verified name stays fixed. The spinner stops last: the
// hidden buttons are then no longer candidates when focusFirstControl looks for a place for the
// focus.
void GithubIntStep3View::markVerified() {
  visualStepView->setStepState(StepState::middle());
  verifyButton->hide();
  verifiedLabel->show();
  connectLabel->hide();
  connectButton->hide();
  setSpinnerRunning(false);
}

// A null focusTo means the name field. Both controls are enabled before the focus moves, and it
// moves only if the spinner has it, so a user who has gone elsewhere is not pulled back.
void GithubIntStep3View::resetVerification(QWidget* focusTo) {
  verifyButton->setEnabled(true);
  accountName->setEnabled(true);
  // The keyboard goes back to what the user typed (or to the way on), not down the chain.
  if (loadingSpinner->hasFocus()) (focusTo ? focusTo : accountName.data())->setFocus(Qt::OtherFocusReason);
  setSpinnerRunning(false);
}

// ---- 5: the repository

GithubIntStep4View::GithubIntStep4View(QWidget* parent) : GithubIntStepView(parent) {
  repositorySelector = new QPushButton(this);
  repositorySelector->setMinimumWidth(scaledPoints(260));
  // The menu belongs to the button and is kept for the life of the view; configure empties and
  // refills it rather than making a new one.
  repositorySelector->setMenu(new QMenu(repositorySelector));
  controls_->addWidget(repositorySelector);
  controls_->addStretch(1);
  connect(nextButton, &QPushButton::clicked, this, [this] { didCompleteStep(); });
  describeInfoButton(infoButton, localized("select_repository_name"), "one_integration_one_repository_info");
  connect(infoButton, &QToolButton::clicked, this, [this] { showLearnMore("one_integration_one_repository_info"); });
}

void GithubIntStep4View::configure(const std::vector<GithubRepositoryViewModel>& repositories,
                                   const std::optional<GithubRepositoryViewModel>& stored, int number,
                                   std::weak_ptr<GithubIntegrationDelegate> d) {
  setStepNumber(number);
  visualStepView->setStepState(StepState::last(false));
  // Must be stored before the list is handled, because choose reaches the adapter through it.
  delegate = std::move(d);
  setIndicatorWidth();
  instructions->setText(stepQs(localized("select_repository_name")));
  nextButton->setText(stepQs(localized("common_next")));
  // Next stays hidden until a repository is shown, so with no stored one and an empty list the
  // step cannot be completed.
  nextButton->hide();
  QMenu* menu = repositorySelector->menu();
  menu->clear();
  // Each action captures its own copy of the repository. The vector is only borrowed for this
  // call, while the menu is used long after it.
  for (const auto& repository : repositories)
    menu->addAction(stepQs(repository.name), this, [this, repository] { choose(repository); });
  // A stored repository is only displayed, without calling the adapter. Otherwise the first one is
  // chosen as if clicked: for a list of A and B, the button reads A and the adapter is told to
  // select A.
  if (stored) {
    repositorySelector->setText(stepQs(stored->name));
    nextButton->show();
  } else if (!repositories.empty()) {
    choose(repositories.front());
  }
  repositorySelector->setEnabled(true);
}

// Shared by the menu actions and by the default choice in configure, so both update the button,
// reveal Next and inform the adapter alike.
void GithubIntStep4View::choose(const GithubRepositoryViewModel& repository) {
  repositorySelector->setText(stepQs(repository.name));
  nextButton->show();
  auto d = delegate.lock();
  if (auto adapter = d ? d->gitAdapter() : nullptr) adapter->selectRepository(repository);
}

// Starts the spinner before locking the controls, for the sake of the focus. markDone ends the
// wait with the controls still locked, and reset ends it with them usable for another try.
void GithubIntStep4View::didCompleteStep() {
  setSpinnerRunning(true);
  nextButton->setEnabled(false);
  repositorySelector->setEnabled(false);
  auto d = delegate.lock();
  if (auto adapter = d ? d->gitAdapter() : nullptr) adapter->fetchRepositoryBranches();
}

void GithubIntStep4View::reset() {
  nextButton->setEnabled(true);
  repositorySelector->setEnabled(true);
  // Next was enabled above, so it can take the focus. Doing this before the spinner stops returns
  // the user to the button they pressed and not to the repository selector.
  if (loadingSpinner->hasFocus()) nextButton->setFocus(Qt::OtherFocusReason);
  setSpinnerRunning(false);
}

void GithubIntStep4View::markDone() {
  visualStepView->setStepState(StepState::middle());
  setSpinnerRunning(false);
}

// ---- 6: the pull request

namespace {

// The title of a pull request row, by its info button's tag.
const char* pullRequestRowTitleKey(int tag) {
  // The numbers must match the tags the constructor gives its rows, and the cases of
  // pullRequestInfoKey below. Tag 4, the project row, is served by the default case.
  switch (tag) {
    case 0: return "title_target_branch";
    case 1: return "title_new_branch_name";
    case 2: return "title_title";
    case 3: return "title_label";
    default: return "title_project_name";
  }
}

// What a pull request row's info button tells, by its tag.
const char* pullRequestInfoKey(int tag) {
  switch (tag) {
    case 0: return "tavrine_integration_pr_target_branch_info";
    case 1: return "tavrine_integration_pr_new_branch_info";
    case 2: return "tavrine_integration_pr_title_info";
    case 3: return "tavrine_integration_pr_label_info";
    default: return "tavrine_integration_pr_project_info";
  }
}

}  // namespace

GithubIntStep5View::GithubIntStep5View(QWidget* parent) : GithubIntStepView(parent) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(scaledPoints(8));
  grid->setVerticalSpacing(scaledPoints(6));
  // Column 3 holds no widgets; its stretch takes up the spare width and keeps titles, fields and
  // buttons together on the left.
  grid->setColumnStretch(3, 1);
  grid->setColumnMinimumWidth(1, scaledPoints(420));
  int row = 0;
  // The tag is captured by value in the click handler, because the handler lives on after this
  // constructor returns.
  auto info = [this](int tag) {
    auto* b = new QToolButton(this);
    b->setText("?");
    b->setAutoRaise(true);
    describeInfoButton(b, localized(pullRequestRowTitleKey(tag)), pullRequestInfoKey(tag));
    connect(b, &QToolButton::clicked, this, [this, tag] { didClickOnInfoButton(tag); });
    return b;
  };
  // Fills one grid row and moves on to the next. The title and button members are passed by
  // reference so that they are set here, and the tag ties the row to its texts.
  auto line = [&](QPointer<TavrineLabel>& title, QWidget* field, QPointer<QToolButton>& button, int tag) {
    title = plainLabel(this);
    button = info(tag);
    grid->addWidget(title, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(button, row, 2);
    ++row;
  };
  selectBranchButton = new QPushButton(this);
  selectBranchButton->setMaximumWidth(scaledPoints(560));
  selectBranchButton->setMenu(new QMenu(selectBranchButton));
  newBranchTextField = textField(this);
  prTitleTextField = textField(this);
  labelsTextField = textField(this);
  githubProjectTextField = textField(this);
  line(selectBranchTitle, selectBranchButton, sourceBranchInfoButton, 0);
  line(newBranchTitle, newBranchTextField, newBranchInfoButton, 1);
  line(prTitle, prTitleTextField, prTitleInfoButton, 2);
  line(labelsTitle, labelsTextField, labelInfoButton, 3);
  // Goes between the question and the controls row. The project row is later inserted at index 2,
  // directly under this grid, so the two inserts depend on this order.
  body_->insertLayout(1, grid);
  // The milestone's row stays out of sight: the backend takes no milestone.
  projectNameStack = new QWidget(this);
  auto* project = new QHBoxLayout(projectNameStack);
  project->setContentsMargins(0, 0, 0, 0);
  githubProjectTitle = plainLabel(projectNameStack);
  milestoneInfoButton = info(4);
  project->addWidget(githubProjectTitle);
  project->addWidget(githubProjectTextField, 1);
  project->addWidget(milestoneInfoButton);
  body_->insertWidget(2, projectNameStack);
  projectNameStack->hide();
  infoButton->hide();
  // One handler serves all the fields and recognises the sender by its pointer, so a new field
  // must be added both here and in didProvidePullRequestInfo.
  for (QLineEdit* field : {newBranchTextField.data(), prTitleTextField.data(), labelsTextField.data(),
                           githubProjectTextField.data()})
    connect(field, &QLineEdit::textChanged, this, [this, field] { didProvidePullRequestInfo(field); });
  connect(nextButton, &QPushButton::clicked, this, [this] { didClickNext(); });
}

void GithubIntStep5View::configure(const std::vector<GithubBranchViewModel>& branches,
                                   const PullRequestDetails& details, int number,
                                   std::weak_ptr<GithubIntegrationDelegate> d) {
  setStepNumber(number);
  visualStepView->setStepState(StepState::last(false));
  // Stored before the branches are handled, because choosing the first one already reports to the
  // adapter.
  delegate = std::move(d);
  setIndicatorWidth();
  instructions->setText(stepQs(localized("provide_pull_request_details")));
  selectBranchTitle->setText(stepQs(localized("title_target_branch") + "*"));
  newBranchTitle->setText(stepQs(localized("title_new_branch_name") + "*"));
  prTitle->setText(stepQs(localized("title_title") + "*"));
  labelsTitle->setText(stepQs(localized("title_label")));
  githubProjectTitle->setText(stepQs(localized("title_project_name")));
  nextButton->setText(stepQs(localized("common_next")));
  nextButton->hide();
  nextButton->setEnabled(false);
  QMenu* menu = selectBranchButton->menu();
  menu->clear();
  for (const auto& branch : branches) menu->addAction(stepQs(branch.name), this, [this, branch] { choose(branch); });
  // The first branch is preselected and reported. With no branches the button keeps the text it
  // had and nothing is sent.
  if (!branches.empty()) choose(branches.front());
  nextButton->show();
  // Without the blockers, each setText that changes a field would send its value to the adapter.
  // They last until the end of the method, but the two direct calls below are not signals and
  // still go through.
  const QSignalBlocker a(newBranchTextField), b(prTitleTextField), c(labelsTextField), e(githubProjectTextField);
  prTitleTextField->setText(stepQs(details.title.value_or("")));
  labelsTextField->setText(stepQs(details.labelsText.value_or("")));
  githubProjectTextField->setText(stepQs(details.milestone.value_or("")));
  newBranchTextField->setText(stepQs(details.newBranch.value_or("")));
  // Only the new branch and the title are sent explicitly. A missing detail was shown as an empty
  // field, so the adapter receives an empty string for it and not nullopt.
  didProvidePullRequestInfo(newBranchTextField);
  didProvidePullRequestInfo(prTitleTextField);
}

void GithubIntStep5View::choose(const GithubBranchViewModel& branch) {
  selectBranchButton->setText(stepQs(branch.name));
  auto d = delegate.lock();
  // The branch is the fifth argument; the first four are title, new branch name, labels and
  // project. nullopt marks the details that this call does not carry.
  if (auto adapter = d ? d->gitAdapter() : nullptr)
    adapter->updatePullRequestDetails(std::nullopt, std::nullopt, std::nullopt, std::nullopt, branch);
}

void GithubIntStep5View::didProvidePullRequestInfo(QLineEdit* sender) {
  auto d = delegate.lock();
  auto adapter = d ? d->gitAdapter() : nullptr;
  if (!adapter) return;
  // Always holds a value, even for a cleared field: deleting the title sends an empty string,
  // which differs from the nullopt used for untouched details.
  const std::optional<std::string> text = textOf(sender);
  if (sender == newBranchTextField) {
    adapter->updatePullRequestDetails(std::nullopt, text, std::nullopt, std::nullopt, std::nullopt);
  } else if (sender == prTitleTextField) {
    adapter->updatePullRequestDetails(text, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  } else if (sender == labelsTextField) {
    adapter->updatePullRequestDetails(std::nullopt, std::nullopt, text, std::nullopt, std::nullopt);
  } else if (sender == githubProjectTextField) {
    adapter->updatePullRequestDetails(std::nullopt, std::nullopt, std::nullopt, text, std::nullopt);
  }
}

// Reveals the next step before Next is disabled, so that the focus can move on first. The text
// fields remain editable, and their changes keep going to the adapter.
void GithubIntStep5View::didClickNext() {
  if (auto d = delegate.lock()) d->revealExportRuleStep();
  visualStepView->setStepState(StepState::middle());
  nextButton->setEnabled(false);
}

void GithubIntStep5View::didClickOnInfoButton(int tag) { showLearnMore(pullRequestInfoKey(tag)); }

// ---- 7: the export rule

GithubIntStep6View::GithubIntStep6View(QWidget* parent) : GithubIntStepView(parent) {
  selectTemplateButton = new TavrineButton2(this);
  templateContainer = new TavrineView(this);
  templateContainer->setCornerRadius(8);
  templateContainer->setBackgroundColor(palette().color(QPalette::AlternateBase));
  templateContainer->applyStyle();
  auto* card = new QVBoxLayout(templateContainer);
  card->setContentsMargins(scaledPoints(12), scaledPoints(10), scaledPoints(12), scaledPoints(10));
  templateNameLabel = plainLabel(templateContainer);
  QFont bold = templateNameLabel->font();
  bold.setBold(true);
  templateNameLabel->setFont(bold);
  card->addWidget(templateNameLabel);
  auto* primary = new QHBoxLayout;
  primarySectionIcon = new ImageView(templateContainer, scaledPoints(20));
  primarySectionLabel = plainLabel(templateContainer);
  primary->addWidget(primarySectionIcon);
  primary->addWidget(primarySectionLabel, 1);
  card->addLayout(primary);
  // A container of its own lets showTemplate hide the whole second line, margins included, in one
  // call.
  secondarySectionContainer = new QWidget(templateContainer);
  auto* secondary = new QHBoxLayout(secondarySectionContainer);
  secondary->setContentsMargins(0, 0, 0, 0);
  secondarySectionLabel = plainLabel(secondarySectionContainer);
  secondary->addWidget(secondarySectionLabel, 1);
  card->addWidget(secondarySectionContainer);
  templateContainer->setMaximumWidth(scaledPoints(420));
  body_->insertWidget(1, templateContainer);
  controls_->addWidget(selectTemplateButton);
  // Two boxes represent one setting. This one is hidden and the checkbox is visible;
  // didChangeRuleViaSwitch and configure set both, so either can be read.
  useRuleAsReferenceSwitch = new QCheckBox(this);
  useRuleAsReferenceSwitch->hide();
  useRuleAsReferenceCheckbox = new QCheckBox(this);
  useRuleAsReferenceLabel = plainLabel(this);
  // The checkbox has no text of its own; the buddy link ties it to the label beside it.
  useRuleAsReferenceLabel->setBuddy(useRuleAsReferenceCheckbox);
  useRuleAsReferenceInfo = new QToolButton(this);
  useRuleAsReferenceInfo->setText("?");
  useRuleAsReferenceInfo->setAutoRaise(true);
  controls_->addSpacing(scaledPoints(12));
  controls_->addWidget(useRuleAsReferenceCheckbox);
  controls_->addWidget(useRuleAsReferenceSwitch);
  controls_->addWidget(useRuleAsReferenceLabel);
  controls_->addWidget(useRuleAsReferenceInfo);
  controls_->addStretch(1);
  connect(selectTemplateButton, &QPushButton::clicked, this, [this] {
    if (auto d = delegate.lock()) d->didRequestToSelectExportRule();
  });
  // Listens to clicked, which only the user's action emits. setChecked emits toggled but not
  // clicked, so mirroring one box onto the other cannot loop, and configure can set them without
  // reporting to the adapter.
  for (QCheckBox* box : {useRuleAsReferenceSwitch.data(), useRuleAsReferenceCheckbox.data()})
    connect(box, &QCheckBox::clicked, this, [this](bool on) { didChangeRuleViaSwitch(on); });
  connect(nextButton, &QPushButton::clicked, this, [this] { didCompleteStep(); });
  describeInfoButton(infoButton, localized("select_or_create_export_rule"), "tavrine_integration_export_rule_necessary_info");
  describeInfoButton(useRuleAsReferenceInfo, localized("use_rule_as_reference"),
                     "tavrine_integration_export_rule_as_reference_info");
  connect(infoButton, &QToolButton::clicked, this, [this] { didClickOnInfoButton(0); });
  connect(useRuleAsReferenceInfo, &QToolButton::clicked, this, [this] { didClickOnInfoButton(1); });
}

void GithubIntStep6View::configure(const std::optional<ExportTemplateViewModel>& stored, bool useAsReference,
                                   int number, std::weak_ptr<GithubIntegrationDelegate> d) {
  setStepNumber(number);
  visualStepView->setStepState(StepState::last(false));
  delegate = std::move(d);
  setIndicatorWidth();
  instructions->setText(stepQs(localized("select_or_create_export_rule")));
  useRuleAsReferenceLabel->setText(stepQs(localized("use_rule_as_reference")));
  nextButton->setText(stepQs(localized("common_next")));
  // Next is revealed only by showTemplate, so the step cannot be completed before a rule is on
  // display.
  nextButton->hide();
  selectTemplateButton->setText(stepQs(localized("title_select_rule")));
  templateContainer->hide();
  // Without a stored rule the card stays hidden and both boxes are cleared, whatever
  // useAsReference says.
  if (!stored) {
    useRuleAsReferenceSwitch->setChecked(false);
    useRuleAsReferenceCheckbox->setChecked(false);
    return;
  }
  showTemplate(*stored);
  useRuleAsReferenceSwitch->setChecked(useAsReference);
  useRuleAsReferenceCheckbox->setChecked(useAsReference);
  templateContainer->show();
}

// Fills the card and reveals Next. For the various-documents format the delivery takes the main
// line and the second line is hidden; for other formats the main line names the format and the
// second the delivery. Both branches set the container's visibility, since the previous rule may
// have been of the other kind.
void GithubIntStep6View::showTemplate(const ExportTemplateViewModel& rule) {
  templateContainer->show();
  templateNameLabel->setText(stepQs(rule.name));
  const auto delivery = rule.fileDeliveryOptions.fileDelivery;
  if (rule.fileFormat == SupportedExportFile::variousLocalizableDocument) {
    primarySectionLabel->setText(stepQs(deliveryName(delivery)));
    primarySectionIcon->setImageName(std::string(deliveryIconName(delivery)));
    secondarySectionContainer->hide();
  } else {
    primarySectionLabel->setText(stepQs(exportFormatName(rule.fileFormat)));
    primarySectionIcon->setImageName(std::string(exportFormatIconName(rule.fileFormat)));
    secondarySectionLabel->setText(stepQs(deliveryName(delivery)));
    secondarySectionContainer->show();
  }
  nextButton->show();
}

// Sets both boxes to the new state, including the one just clicked, and then tells the adapter.
void GithubIntStep6View::didChangeRuleViaSwitch(bool on) {
  useRuleAsReferenceSwitch->setChecked(on);
  useRuleAsReferenceCheckbox->setChecked(on);
  auto d = delegate.lock();
  if (auto adapter = d ? d->gitAdapter() : nullptr) adapter->setFormUseExportRuleAsReference(on);
}

// The rule button is not disabled here; only Next and the two reference boxes are locked.
void GithubIntStep6View::didCompleteStep() {
  if (auto d = delegate.lock()) d->revealIntegrationNameStep();
  visualStepView->setStepState(StepState::middle());
  nextButton->setEnabled(false);
  useRuleAsReferenceSwitch->setEnabled(false);
  useRuleAsReferenceCheckbox->setEnabled(false);
}

// Tag 0 is the question's button and tag 1 the one beside the checkbox, as connected in the
// constructor; other values do nothing.
void GithubIntStep6View::didClickOnInfoButton(int tag) {
  if (tag == 0) showLearnMore("tavrine_integration_export_rule_necessary_info");
  if (tag == 1) showLearnMore("tavrine_integration_export_rule_as_reference_info");
}

// ---- 8: the name

GithubIntStep7View::GithubIntStep7View(QWidget* parent) : GithubIntStepView(parent) {
  integrationNameTextField = textField(this);
  integrationNameTextField->setMinimumWidth(scaledPoints(260));
  controls_->addWidget(integrationNameTextField, 1);
  controls_->addStretch(0);
  connect(integrationNameTextField, &QLineEdit::textChanged, this, [this] { didChangeName(); });
  // The field owns this filter. Checking that Next is enabled makes Return obey the same minimum
  // length as a click.
  new ReturnCompletesStep(integrationNameTextField, [this] {
    if (nextButton->isEnabled()) didClickNextButton();
  });
  connect(nextButton, &QPushButton::clicked, this, [this] { didClickNextButton(); });
  describeInfoButton(infoButton, localized("title_integration_name"), "tavrine_integration_name_info");
  connect(infoButton, &QToolButton::clicked, this, [this] { showLearnMore("tavrine_integration_name_info"); });
}

void GithubIntStep7View::configure(const std::string& stored, int number, std::weak_ptr<GithubIntegrationDelegate> d) {
  setStepNumber(number);
  visualStepView->setStepState(StepState::last(false));
  instructions->setText(stepQs(localized("title_integration_name")));
  integrationNameTextField->setAccessibleName(instructions->text());
  nextButton->setText(stepQs(localized("common_next")));
  setSpinnerRunning(false);
  setIndicatorWidth();
  nextButton->setEnabled(false);
  integrationNameTextField->setEnabled(true);
  integrationNameTextField->setText(stepQs(stored));
  delegate = std::move(d);
  // Needed when the stored name equals the text already in the field: setText then emits nothing,
  // and Next would stay disabled even for a valid name.
  didChangeName();
}

void GithubIntStep7View::didChangeName() {
  // The same rule as for the account name: at least two code points, so "A" leaves Next disabled
  // and "AB" enables it.
  nextButton->setEnabled(characters(integrationNameTextField->text()) >= 2);
}

void GithubIntStep7View::didClickNextButton() {
  const QString text = integrationNameTextField->text();
  const std::string name = text.isEmpty() ? localized("not_available") : text.toStdString();
  // Called before the field and Next are disabled, so the following step can take the focus while
  // they still hold it.
  if (auto d = delegate.lock()) d->didProvideIntegrationName(name);
  nextButton->setEnabled(false);
  integrationNameTextField->setEnabled(false);
  visualStepView->setStepState(StepState::middle());
}

// ---- 9: done

GithubIntStep8View::GithubIntStep8View(QWidget* parent) : GithubIntStepView(parent) {
  // With both buttons hidden the step offers nothing to press, so focusFirstControl ends at the
  // sentence.
  infoButton->hide();
  nextButton->hide();
  QFont font = instructions->font();
  font.setBold(false);
  instructions->setFont(font);
}

void GithubIntStep8View::configure(int number, std::weak_ptr<GithubIntegrationDelegate> d) {
  setStepNumber(number);
  // The only step configured with last(true): nothing follows it, and it has no handler that would
  // later turn it into a middle step.
  visualStepView->setStepState(StepState::last(true));
  instructions->setText(stepQs(localized("integration_complete_explanation")));
  delegate = std::move(d);
}

}  // namespace tavrine
