/*
 * Builds the first onboarding screen and turns its sign-in and sign-up buttons into events on the
 * shared onboardingState stream; no signing in happens here. loadView must come first, since
 * setupViews, configureBindings and showKeptChanges use the widgets it creates. setupViews sets
 * the texts and wires the buttons, and configureBindings lets feature flags show the guest sign-in
 * or raise the kill-switch alert. Each appearance hides the navigation bars and asks again for the
 * text about kept changes.
 */
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/adapters/WelcomeAdapter.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

WelcomeViewController::WelcomeViewController(platform::rx::SchedulerPtr genericScheduler,
                                             std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                                             std::optional<std::string> installedVersion,
                                             std::shared_ptr<OnboardingState> onboardingState,
                                             std::shared_ptr<WelcomeAdapter> welcomeAdapter, BuildConfig buildConfig)
    : BaseViewController(std::move(genericScheduler), "WelcomeViewController"),
      featureFlagProvider(std::move(featureFlagProvider)),
      installedVersion(std::move(installedVersion)),
      onboardingState(std::move(onboardingState)),
      welcomeAdapter(std::move(welcomeAdapter)),
      buildConfig(buildConfig) {
  // The parameter has the same name and was moved from, so without this-> an empty pointer would
  // be assigned.
  createEntityAdapter = this->welcomeAdapter;
  runningInMac = true;
}

// Gives the text of the build badge, or nullopt for the two production builds that carry none;
// setupViews hides the whole frame in that case.
std::optional<QString> WelcomeViewController::badgeText(BuildConfig config) {
  switch (config) {
    case BuildConfig::productionDebug:
      return QStringLiteral("Prod - Debug");
    case BuildConfig::devDebug:
      return QStringLiteral("Dev - Debug");
    case BuildConfig::devRelease:
      return QStringLiteral("Dev - Release");
    case BuildConfig::unknown:
      return QStringLiteral("⚠️ Unknown - Debug");
    case BuildConfig::productionRelease:
    case BuildConfig::productionAppStore:
      return std::nullopt;
  }
  // Reached only by a value outside the listed cases. The switch has no default, so a compiler can
  // warn when a new configuration is added without a case.
  return std::nullopt;
}

// The content is built in root, whose middle column takes about three fifths of the width, and
// root is then put into a scroll area that becomes the view. The order in which widgets are added
// to the column is their order on screen.
void WelcomeViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("welcomeScreen"));
  auto* outer = new QHBoxLayout(root);
  auto* holder = new QWidget(root);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  outer->addStretch(1);
  outer->addWidget(holder, 3);
  outer->addStretch(1);
  // Creates and names a button but does not place it, because the callers put theirs into
  // different layouts: the column, the guest row or the provider list.
  auto button = [root](const char* name) {
    auto* b = new QPushButton(root);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  debugIndicator = new QFrame(root);
  debugIndicator->setObjectName(QStringLiteral("debugIndicator"));
  auto* badge = new QHBoxLayout(debugIndicator);
  debugLabel = new QLabel(debugIndicator);
  badge->addStretch(1);
  badge->addWidget(debugLabel);
  column->addWidget(debugIndicator);
  // The content keeps its place while a notice at the window's foot comes and goes.
  addSteadyRoomAbove(holder, column);
  // The navigation bar is hidden here: the screen shows the logo itself.
  column->addWidget(NavBarWithLogoView::loadFromNib(), 0, Qt::AlignHCenter);
  column->addSpacing(6);
  welcomeToTavrineLabel = new QLabel(root);
  welcomeToTavrineLabel->setObjectName(QStringLiteral("welcomeToTavrineLabel"));
  welcomeToTavrineLabel->setAlignment(Qt::AlignCenter);
  welcomeToTavrineLabel->setWordWrap(true);
  auto font = welcomeToTavrineLabel->font();
  // Scales the label's own font instead of fixing a size, so a default of 10 points becomes 16 and
  // a larger default grows with it.
  font.setPointSizeF(font.pointSizeF() * 1.6);
  font.setBold(true);
  welcomeToTavrineLabel->setFont(font);
  column->addWidget(welcomeToTavrineLabel);
  column->addSpacing(12);

  signInWithEmailOrPhone = button("signInWithEmailOrPhone");
  signInWithEmailOrPhone->setDefault(true);
  signUpWithEmailOrPhone = button("signUpWithEmailOrPhone");
  column->addWidget(signInWithEmailOrPhone);
  column->addWidget(signUpWithEmailOrPhone);

  signInAnonymousSeparator = new QFrame(root);
  // The cast holds because the object was created as a QFrame just above.
  static_cast<QFrame*>(signInAnonymousSeparator.data())->setFrameShape(QFrame::HLine);
  column->addWidget(signInAnonymousSeparator);
  // Holds the guest button and its info button together, so that the feature flag can show or hide
  // both with one call.
  signInAnonymousContainer = new QWidget(root);
  auto* guest = new QHBoxLayout(signInAnonymousContainer);
  guest->setContentsMargins(0, 0, 0, 0);
  signInAnonymously = button("signInAnonymously");
  signInAnonymouslyInfo = button("signInAnonymouslyInfo");
  signInAnonymouslyInfo->setText(QStringLiteral("?"));
  // Heard as what it tells about, not as "?".
  signInAnonymouslyInfo->setAccessibleName(QString::fromStdString(
      platform::strings::localizedFormat("more_info_about", {platform::strings::localized("title_sign_in_anonymously")})));
  // Uses the height hint as the width to make the button square: a hint of 24 pixels high gives 24
  // wide.
  signInAnonymouslyInfo->setFixedWidth(signInAnonymouslyInfo->sizeHint().height());
  guest->addWidget(signInAnonymously, 1);
  guest->addWidget(signInAnonymouslyInfo);
  column->addWidget(signInAnonymousContainer);

  auto* line = new QFrame(root);
  line->setFrameShape(QFrame::HLine);
  column->addWidget(line);
  thirdPartySignInContainer = new QWidget(root);
  thirdPartySignInContainer->setObjectName(QStringLiteral("thirdPartySignInContainer"));
  auto* federated = new QVBoxLayout(thirdPartySignInContainer);
  federated->setContentsMargins(0, 0, 0, 0);
  signInWithGoogle = button("signInWithGoogle");
  signInWithApple = button("signInWithApple");
  signInWithGithub = button("signInWithGithub");
  // This caption is fixed text set here; the other three provider buttons get theirs from a
  // localized format in setupViews.
  signInWithGithub->setText(QStringLiteral("Sign in with GitHub"));
  signInWithMicrosoft = button("signInWithMicrosoft");
  // The order of this list is the order of the buttons on screen.
  for (auto* b : {signInWithGoogle.data(), signInWithApple.data(), signInWithGithub.data(), signInWithMicrosoft.data()})
    federated->addWidget(b);
  column->addWidget(thirdPartySignInContainer);

  errorLabelContainer = new QWidget(root);
  auto* err = new QVBoxLayout(errorLabelContainer);
  errorLabel = new QLabel(errorLabelContainer);
  errorLabel->setWordWrap(true);
  err->addWidget(errorLabel);
  column->addWidget(errorLabelContainer);
  keptChangesLabel = new QLabel(root);
  keptChangesLabel->setObjectName(QStringLiteral("keptChangesLabel"));
  keptChangesLabel->setWordWrap(true);
  keptChangesLabel->setAlignment(Qt::AlignCenter);
  // Hidden from the start; showKeptChanges reveals it only when there is text to show.
  keptChangesLabel->hide();
  column->addWidget(keptChangesLabel);
  column->addStretch(2);
  installedVersionLabel = new QLabel(root);
  installedVersionLabel->setObjectName(QStringLiteral("installedVersionLabel"));
  installedVersionLabel->setAlignment(Qt::AlignCenter);
  // A palette role rather than a fixed colour, so the muted version text follows the system's
  // light or dark theme.
  installedVersionLabel->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(installedVersionLabel);
  // A short window scrolls to the foot rather than clipping it.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets root grow to the size of the viewport. Without it root would keep its own preferred size,
  // and the stretches in its layouts would have no spare room to share out.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership of root, so view() is the scroll area and deleting it deletes
  // all the content.
  scroll->setWidget(root);
  setView(scroll);
}

void WelcomeViewController::setupViews() {
  showsItsTitleInMacToolbar = true;
  setTitle("tavrine");
  NavBarWithLogoView::installAsTitleView(navigationItem(), view());
  signInWithEmailOrPhone->setText(authText("sign_in"));
  signUpWithEmailOrPhone->setText(authText("sign_up"));
  signInAnonymously->setText(authText("title_sign_in_anonymously"));
  welcomeToTavrineLabel->setText(authText("welcome_to_tavrine"));
  // A build without a known version shows the localized "not_available" text in place of the
  // number.
  installedVersionLabel->setText(authTextFormat(
      "version_info", installedVersion ? *installedVersion : platform::strings::localized("not_available")));
  errorLabelContainer->hide();
  errorLabel->clear();
  if (auto badge = badgeText(buildConfig)) {
    debugLabel->setText(*badge);
    debugIndicator->show();
  } else {
    debugIndicator->hide();
  }
  // Guest sign-in starts hidden and appears only once the allowAnonymousLogin flag arrives as
  // true, so it stays hidden when there is no flag provider.
  signInAnonymousContainer->hide();
  signInAnonymousSeparator->hide();
  signInWithGoogle->setText(authTextFormat("title_sign_in_with_provider", "Google"));
  signInWithApple->setText(authTextFormat("title_sign_in_with_provider", "Apple"));
  signInWithMicrosoft->setText(authTextFormat("title_sign_in_with_provider", "Microsoft"));
  // The Apple button is left out only in the productionRelease build; productionAppStore and the
  // development builds show it.
  signInWithApple->setVisible(buildConfig != BuildConfig::productionRelease);

  // Makes a button send a fixed event on each click. The event is captured by value, as the
  // argument is gone by the time of the click, and the view as context ends the connection when
  // the view is destroyed.
  auto wish = [this](QPushButton* b, OnboardingEvent event) {
    QObject::connect(b, &QPushButton::clicked, view(), [this, event] { onboardingState->eventStream.onNext(event); });
  };
  wish(signInWithEmailOrPhone, OnboardingEvent::userWantsToSignIn(SignUpMethod::email));
  wish(signUpWithEmailOrPhone, OnboardingEvent::userWantsToSignUp(SignUpMethod::email));
  // Guest sign-in takes the same path as the providers and differs only in the method carried by
  // the event.
  wish(signInAnonymously, OnboardingEvent::userWantsToSignIn(SignUpMethod::anonymous));
  wish(signInWithGoogle, OnboardingEvent::userWantsToSignIn(SignUpMethod::google));
  wish(signInWithApple, OnboardingEvent::userWantsToSignIn(SignUpMethod::apple));
  wish(signInWithGithub, OnboardingEvent::userWantsToSignIn(SignUpMethod::github));
  wish(signInWithMicrosoft, OnboardingEvent::userWantsToSignIn(SignUpMethod::microsoft));
  QObject::connect(signInAnonymouslyInfo, &QPushButton::clicked, view(), [this] { showAnonymousSignInInfo(); });
  showKeptChanges();
}

void WelcomeViewController::showAnonymousSignInInfo() {
  showAlert(*this, platform::strings::localized("title_sign_in_anonymously"),
            platform::strings::localized("sign_in_anonymously_description"));
}

void WelcomeViewController::configureBindings() {
  // Without a provider neither flag is observed: no kill-switch alert is raised and guest sign-in
  // keeps its hidden state from setupViews.
  if (!featureFlagProvider) return;
  auto main = platform::rx::MainScheduler::instance();
  QPointer<QWidget> view = this->view();
  // The subscriptions are kept in the controller's own disposeBag, so they hold it weakly; a
  // strong pointer would form a cycle.
  auto weak = std::weak_ptr<WelcomeViewController>(std::static_pointer_cast<WelcomeViewController>(weakSelf().lock()));
  featureFlagProvider->observeBool(FeatureFlag::killSwitchOn)
      .observeOn(main)
      .subscribe([weak](bool on) {
        auto self = weak.lock();
        // Only a value of true acts. When the flag later turns false, nothing here takes down an
        // alert that is already showing.
        if (self && on) showAppKillSwitchAlert(*self);
      })
      .disposed(disposeBag);
  featureFlagProvider->observeBool(FeatureFlag::allowAnonymousLogin)
      .observeOn(main)
      .subscribe([weak](bool allowed) {
        auto self = weak.lock();
        // The controller can outlive its widgets, so the container is tested as well. The
        // separator belongs to the same root and shares its lifetime.
        if (!self || !self->signInAnonymousContainer) return;
        // Follows the flag both ways, so guest sign-in can also disappear while the screen is
        // open.
        self->signInAnonymousContainer->setVisible(allowed);
        self->signInAnonymousSeparator->setVisible(allowed);
      })
      .disposed(disposeBag);
}

// Runs at each appearance rather than once at set-up, so the bars are hidden again when the user
// returns from a screen that shows them. The navigation and toolbar controllers may be absent and
// are tested first.
void WelcomeViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  if (auto* toolbar = sceneToolbarController()) toolbar->removeAllItems();
  showKeptChanges();
}

// Asks the keptChangesText callback afresh on each call. A missing callback counts as empty text,
// and empty text hides the label, so it takes no room in the column. The label must exist already,
// which holds after loadView.
void WelcomeViewController::showKeptChanges() {
  const std::string kept = keptChangesText ? keptChangesText() : std::string();
  keptChangesLabel->setText(QString::fromStdString(kept));
  keptChangesLabel->setVisible(!kept.empty());
}

}  // namespace tavrine
