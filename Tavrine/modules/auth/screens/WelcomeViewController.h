#pragma once
// The first screen without a session: every way in. Each button only
// reports the wish as an onboarding event; the onboarding decisions answer
// with the sign-in or sign-up screen. Carries the kill switch and the flag
// that offers guest sign-in. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QLabel;
class QPushButton;
class QWidget;

namespace tavrine {

class FeatureFlagProvider;
class WelcomeAdapter;
struct OnboardingState;

class WelcomeViewController : public BaseViewController {
  Q_OBJECT
 public:
  WelcomeViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                        std::optional<std::string> installedVersion, std::shared_ptr<OnboardingState> onboardingState,
                        std::shared_ptr<WelcomeAdapter> welcomeAdapter, BuildConfig buildConfig);

  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  // The program's short version, none when its bundle has none.
  const std::optional<std::string> installedVersion;
  const std::shared_ptr<OnboardingState> onboardingState;
  const std::shared_ptr<WelcomeAdapter> welcomeAdapter;
  const BuildConfig buildConfig;

  QPointer<QWidget> thirdPartySignInContainer;
  QPointer<QPushButton> signInWithGoogle, signInWithApple, signInWithGithub, signInWithMicrosoft;
  QPointer<QPushButton> signUpWithEmailOrPhone, signInWithEmailOrPhone, signInAnonymously, signInAnonymouslyInfo;
  QPointer<QWidget> debugIndicator;
  QPointer<QLabel> debugLabel, welcomeToTavrineLabel, installedVersionLabel;
  QPointer<QWidget> signInAnonymousContainer, signInAnonymousSeparator, errorLabelContainer;
  QPointer<QLabel> errorLabel;
  // What waits on this computer for an account that is not signed in: its
  // changes that met newer ones, or were not sent. Hidden when none.
  QPointer<QLabel> keptChangesLabel;
  // Its text ("" for none), read each time the screen is shown; unset: none.
  std::function<std::string()> keptChangesText;

  // The badge text of a configuration; none for the production release builds.
  static std::optional<QString> badgeText(BuildConfig config);

  Q_INVOKABLE void showAnonymousSignInInfo();

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;
  void viewWillAppear(bool animated) override;

 private:
  void showKeptChanges();
};

}  // namespace tavrine
