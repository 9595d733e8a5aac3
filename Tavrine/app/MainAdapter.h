#pragma once
// The main window's adapter: loads the plug-in when built; turns the
// onboarding events and the authenticator's session into the next onboarding
// screen, storing the user, the memberships and the organisations and
// electing the selected organisation on the way; fetches and activates the
// remote configuration once per main window and copies the flags into the
// feature-flag provider; re-publishes the stored sort preference; and relays
// the version check's results to the main view controller. Everything but
// the preference re-publication runs on the network scheduler. No Qt.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Tavrine/app/AppVersionStatus.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/modules/notification/CloudMessaging.h"
#include "Tavrine/modules/auth/onboarding/OnboardingDecisionMaker.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"

namespace platform::cloud {
class RemoteConfig;
}

namespace tavrine {

class AppBundleLoader;
class FeatureFlagProvider;
class SignedInResponder;
class TavrineLogger;

// What the onboarding flow reads and writes; the factory wires the
// authenticator, the providers and the user settings in. Without a state
// (tests of the window alone) only the configuration and version chains run.
struct MainAdapterOnboarding {
  using Memberships = std::vector<MembershipViewModel>;
  using Organizations = std::vector<OrganizationViewModel>;
  std::shared_ptr<OnboardingState> onboardingState;
  std::optional<platform::rx::Observable<std::optional<UserSession>>> currentUserSession;
  std::function<platform::rx::Observable<Memberships>(const std::string& userId)> acceptedMemberships;
  std::function<platform::rx::Observable<Memberships>(const std::string& userId)> pendingMemberships;
  std::function<platform::rx::Observable<Organizations>(const std::string& userId)> accessibleOrganizations;
  // Whether the user holds an accepted membership, once: the cache's word when it
  // names one (an invitation just accepted), else the server's; an error when
  // neither can tell. Without it an empty organisation list is taken as it comes.
  std::function<platform::rx::Observable<bool>(const std::string& userId)> holdsAMembership;
  // The memberships and organisations are read again (a first read the cache
  // alone answered, or one made before the server saw a membership).
  std::function<void()> readMembershipsAgain;
  // The user settings' operations.
  std::function<void(const Memberships&)> saveMemberships;
  std::function<void(const UserViewModel&)> saveSignedInUser;
  std::function<std::optional<UserViewModel>()> signedInUser;  // read on the settings' queue
  std::function<void(const Organizations&)> saveAllOrganizations;
  std::function<std::optional<OrganizationViewModel>()> selectedOrganization;  // read on the settings' queue
  std::function<void(const OrganizationViewModel&)> emitSelectedOrganization;
  std::function<void(const OrganizationViewModel&)> saveSelectedOrganization;
  std::function<void(const std::string&)> saveCloudMessagingToken;
  // Makes the adapter the messaging client's delegate.
  std::function<void(std::weak_ptr<CloudMessagingDelegate>)> becomeMessagingDelegate;
  std::function<void()> publishStoredPreferences;
};

class MainAdapter : public std::enable_shared_from_this<MainAdapter>, public CloudMessagingDelegate {
 public:
  using DecisionMaker = OnboardingDecisionMakerImpl<MembershipViewModel, OrganizationViewModel>;
  using Parameters = DecisionMaker::Parameters;

  MainAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
              std::shared_ptr<platform::cloud::RemoteConfig> remoteConfig,
              std::shared_ptr<FeatureFlagProvider> featureFlagProvider, std::shared_ptr<AppBundleLoader> appBundleLoader,
              std::shared_ptr<TavrineLogger> tavrineLogger, std::shared_ptr<AppVersionStatus> appVersionStatus,
              std::shared_ptr<SignedInResponder> signedInResponder, MainAdapterOnboarding onboarding = {});

  // Once, by the main view controller, before it reports the launch; the
  // fetch starts now.
  void configureBindings();
  // Stores the selected organisation's list and elects one unless one has
  // been elected since launch or the last sign-out.
  void electDefaultOrganization(const std::vector<OrganizationViewModel>& organizations);
  // The push service's token for this installation, or none when it gave none.
  void didReceiveRegistrationToken(const std::optional<std::string>& token) override;
  // Copies every flag's value into the provider. The kill switch and the
  // forced update count only when they came from a fetch, never from the
  // built-in defaults.
  void applyRemoteConfig();

  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<platform::cloud::RemoteConfig> remoteConfig;
  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  const std::shared_ptr<AppBundleLoader> appBundleLoader;
  const std::shared_ptr<TavrineLogger> tavrineLogger;
  const std::shared_ptr<AppVersionStatus> appVersionStatus;
  const std::shared_ptr<SignedInResponder> signedInResponder;
  const MainAdapterOnboarding onboarding;
  const std::shared_ptr<DecisionMaker> onboardingDecisionMaker;
  platform::rx::PublishRelay<AppVersionViewModel> appUpgradeRequiredAlert;
  platform::rx::DisposeBag disposeBag;

 private:
  using Pair = std::tuple<OnboardingEvent, std::optional<UserSession>>;
  void bindOnboarding();
  void bindRemoteConfig();
  platform::rx::Observable<Parameters> decisionParameters(const Pair& pair) const;
  using Lists = std::tuple<std::vector<MembershipViewModel>, std::vector<OrganizationViewModel>>;
  platform::rx::Observable<Lists> unlessAMemberElsewhere(const Lists& lists, const std::string& userId) const;
  void handle(const Parameters& parameters);

  // Only on the network scheduler.
  bool didSelectAnOrganization_ = false;

 public:
  // An unanswered membership question is asked again this often, this many times.
  static constexpr std::chrono::seconds kAskAgainAfter{3};
  static constexpr std::size_t kAsks = 10;
  // How long the organisations of a membership the user holds may take to be read.
  static constexpr std::chrono::seconds kOrganizationsReadWithin{20};
};

}  // namespace tavrine
