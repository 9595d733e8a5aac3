/*
 * Decides which screen the user is taken to at start-up and after each sign-in event, and keeps
 * the stored user, organisation and feature flags in step. An event is paired with the current
 * session, the user's invitations and organisations are fetched for that pair, and the result goes
 * through handle(), which saves, elects an organisation and then asks the decision maker for a
 * screen. Remote configuration and the upgrade check run as separate streams beside this. Most of
 * the work is delivered on the network scheduler, and the subscriptions hold the adapter weakly.
 * configureBindings() starts everything and needs the adapter to be owned by a shared_ptr already.
 */
#include "Tavrine/app/MainAdapter.h"

#include <cstdio>

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/app/OrganizationElection.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/identity/User.h"
#include "platform/rx/Completable.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// The decision maker is built from this->onboarding because the parameter of that name has been
// moved from by then, so the member must stay declared before it. It is null without an onboarding
// state, and in that case bindOnboarding() does not run either. No stream is bound here, as
// weak_from_this() gives nothing during construction.
MainAdapter::MainAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                         std::shared_ptr<platform::cloud::RemoteConfig> remoteConfig,
                         std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                         std::shared_ptr<AppBundleLoader> appBundleLoader, std::shared_ptr<TavrineLogger> tavrineLogger,
                         std::shared_ptr<AppVersionStatus> appVersionStatus,
                         std::shared_ptr<SignedInResponder> signedInResponder, MainAdapterOnboarding onboarding)
    : genericScheduler(std::move(genericScheduler)),
      networkScheduler(std::move(networkScheduler)),
      remoteConfig(std::move(remoteConfig)),
      featureFlagProvider(std::move(featureFlagProvider)),
      appBundleLoader(std::move(appBundleLoader)),
      tavrineLogger(std::move(tavrineLogger)),
      appVersionStatus(std::move(appVersionStatus)),
      signedInResponder(std::move(signedInResponder)),
      onboarding(std::move(onboarding)),
      onboardingDecisionMaker(this->onboarding.onboardingState
                                  ? std::make_shared<DecisionMaker>(this->onboarding.onboardingState)
                                  : nullptr) {
  if (this->appBundleLoader) this->appBundleLoader->loadVondrelashireBundle();
}

namespace {

// Flushed after each line so that the trace appears at once, and is complete up to that point if
// the program ends abruptly, even when the output goes to a pipe or a file.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool isWish(const OnboardingEvent& event) { return event.isWish(); }

}  // namespace

// Each part is bound only if what it depends on was supplied. Meant to be called once: a second
// call would add a second set of subscriptions, and every event would be handled twice.
void MainAdapter::configureBindings() {
  std::weak_ptr<MainAdapter> weak = weak_from_this();
  if (onboarding.onboardingState && onboarding.currentUserSession) bindOnboarding();
  if (remoteConfig) bindRemoteConfig();
  if (appVersionStatus) {
    appVersionStatus->upgradeStatus()
        .observeOn(networkScheduler)
        .subscribe([weak](const std::optional<AppVersionViewModel>& vm) {
          auto self = weak.lock();
          // An empty status raises no alert.
          if (self && vm) self->appUpgradeRequiredAlert.accept(*vm);
        })
        .disposed(disposeBag);
  }
}

// Wraps the callback of the fetch in a Completable so that its result can be moved to the network
// scheduler. On success the flags are written; on failure the error is logged and the flags keep
// their earlier values.
void MainAdapter::bindRemoteConfig() {
  std::weak_ptr<MainAdapter> weak = weak_from_this();
  auto config = remoteConfig;
  platform::rx::Completable::create([config](platform::rx::CompletableObserver observer) {
    config->fetchAndActivate([observer](platform::cloud::RemoteConfigFetchAndActivateStatus status,
                                        std::exception_ptr error) {
      // Both the status and an error object are needed to count as failure. An error status
      // without one completes normally, and the values the configuration holds are then applied.
      if (status == platform::cloud::RemoteConfigFetchAndActivateStatus::error && error) {
        observer.onError(error);
      } else {
        observer.onCompleted();
      }
    });
    // There is nothing to cancel: disposing of the subscription does not stop a fetch already
    // under way.
    return platform::rx::Disposable();
  })
      .observeOn(networkScheduler)
      .subscribe(
          [weak] {
            if (auto self = weak.lock()) self->applyRemoteConfig();
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock(); self && self->tavrineLogger)
              self->tavrineLogger->logError("error while fetching remote config", error, TAVRINE_HERE);
          })
      .disposed(disposeBag);
}

// Splits one stream of event and session pairs into branches: sign-out, storing memberships,
// wishes decided at once, and the other events, which wait for downloads. Nothing flows until both
// the event stream and the session stream have given a value.
void MainAdapter::bindOnboarding() {
  std::weak_ptr<MainAdapter> weak = weak_from_this();
  const auto state = onboarding.onboardingState;
  // Every new event with the current session, and every new session with the last event.
  auto pairs = platform::rx::combineLatest(state->eventStream.asObservable(), *onboarding.currentUserSession)
                   .observeOn(networkScheduler);

  // A sign-out lets the next session elect its organisation again.
  pairs.filter([](const Pair& p) { return std::get<0>(p).kind() == OnboardingEvent::Kind::userSignedOut && !std::get<1>(p); })
      .subscribe([weak](const Pair&) {
        // The event and the session change separately. A sign-out event that arrives while the
        // session is still set does not pass the filter; the pair made when the session becomes
        // empty does, and resets the flag.
        if (auto self = weak.lock()) self->didSelectAnOrganization_ = false;
      })
      .disposed(disposeBag);

  // The accepted memberships of whoever just signed in, kept in the settings.
  if (onboarding.acceptedMemberships && onboarding.saveMemberships) {
    // Copied so that the closure below needs no adapter. The filter has already ensured a session,
    // which is why it can be dereferenced there, and a newer sign-in abandons a load still running
    // for the previous one.
    auto load = onboarding.acceptedMemberships;
    pairs
        .filter([](const Pair& p) {
          return std::get<0>(p).kind() == OnboardingEvent::Kind::signInRequestSucceeded && std::get<1>(p);
        })
        .flatMapLatest([load](const Pair& p) { return load(std::get<1>(p)->signedInUser.id); })
        .observeOn(networkScheduler)
        .subscribe([weak](const std::vector<MembershipViewModel>& memberships) {
          if (auto self = weak.lock()) self->onboarding.saveMemberships(memberships);
        })
        .disposed(disposeBag);
  }

  auto relevant = pairs.filter(
      [](const Pair& p) { return DecisionMaker::isEventConsistent(std::get<0>(p), std::get<1>(p)); });
  // A wish is decided at once, without a session or downloads.
  relevant.filter([](const Pair& p) { return isWish(std::get<0>(p)); })
      .subscribe([weak, state](const Pair& p) {
        auto self = weak.lock();
        if (!self) return;
        // A wish carries no session and empty lists into the decision. An empty result sends no
        // screen, so the user stays where they are.
        if (auto screen = self->onboardingDecisionMaker->decide(Parameters{std::get<0>(p), std::nullopt, {}, {}}))
          state->takeUserToThisScreenSubject.onNext(*screen);
      })
      .disposed(disposeBag);
  // A newer event drops the downloads still running for the older one, so a late answer cannot
  // move the user. Equal parameters in a row are handled once, which spares repeated saving and a
  // second jump to the same screen.
  relevant.filter([](const Pair& p) { return !isWish(std::get<0>(p)); })
      .flatMapLatest([weak](const Pair& p) {
        auto self = weak.lock();
        // Without the adapter an empty stream is returned, so this event leads to no decision.
        return self ? self->decisionParameters(p) : platform::rx::Observable<Parameters>::empty();
      })
      .distinctUntilChanged()
      .subscribe([weak, state](const Parameters& parameters) {
        auto self = weak.lock();
        // Without the adapter the launch view stays.
        if (!self) {
          state->takeUserToThisScreenSubject.onNext(OnboardingScreen::of(OnboardingScreen::Kind::launch));
          return;
        }
        self->handle(parameters);
      })
      .disposed(disposeBag);

  // The messaging client's delegate and the stored sort preference, once the
  // GUI's scheduler is running.
  platform::rx::Observable<bool>::just(true)
      .observeOn(genericScheduler)
      .subscribe([weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (self->onboarding.becomeMessagingDelegate) self->onboarding.becomeMessagingDelegate(self);
        if (self->onboarding.publishStoredPreferences) self->onboarding.publishStoredPreferences();
      })
      .disposed(disposeBag);
}

// Gathers what the decision needs for one pair and gives a new set of parameters whenever either
// list changes, until a newer event replaces the whole stream.
platform::rx::Observable<MainAdapter::Parameters> MainAdapter::decisionParameters(const Pair& pair) const {
  const auto& [event, session] = pair;
  say("main adapter detected a new event: " + event.rawValue());
  using Memberships = MainAdapterOnboarding::Memberships;
  using Organizations = MainAdapterOnboarding::Organizations;
  // Both lists start as a single empty value, because combineLatest waits for every source. With
  // no session, or with a loader not supplied, the event still yields parameters, with empty
  // lists.
  platform::rx::Observable<Memberships> pending = platform::rx::Observable<Memberships>::just({});
  platform::rx::Observable<Organizations> organizations = platform::rx::Observable<Organizations>::just({});
  if (!session) {
    say("main adapter did not detect a valid user session.");
  } else {
    const std::string& userId = session->signedInUser.id;
    say("main adapter detected a valid user session. UserId: " + userId + ", firebase auth id: " +
        (session->firebaseUser ? session->firebaseUser->uid() : std::string()) + ".");
    if (onboarding.pendingMemberships) pending = onboarding.pendingMemberships(userId);
    // The cache's list and the server's shortly after make one decision.
    if (onboarding.accessibleOrganizations)
      organizations = onboarding.accessibleOrganizations(userId).debounce(std::chrono::seconds(2), networkScheduler);
  }
  // Named copies for the closures below: the pair is a reference that need not outlast this call,
  // and C++17 does not let a lambda capture the names of a structured binding.
  const OnboardingEvent recent = event;
  const std::optional<UserSession> current = session;
  auto lists = platform::rx::combineLatest(pending, organizations).observeOn(networkScheduler);
  if (session && onboarding.holdsAMembership) {
    std::weak_ptr<const MainAdapter> weak = weak_from_this();
    const std::string userId = session->signedInUser.id;
    // Taking the latest matters here: while empty lists are being held back, a fuller list that
    // arrives drops that wait and goes on by itself.
    lists = lists.flatMapLatest([weak, userId](const Lists& found) {
      auto self = weak.lock();
      return self ? self->unlessAMemberElsewhere(found, userId) : platform::rx::Observable<Lists>::empty();
    });
  }
  return lists
      .map([recent, current](const std::tuple<Memberships, Organizations>& lists) {
        const auto& [invites, orgs] = lists;
        const std::string who = current ? current->signedInUser.id : std::string("nil");
        say("main adapter downloaded invites and organization info for event: " + recent.rawValue());
        say("main adapter pending invites info:");
        for (const auto& m : invites)
          say("user with id: " + who + ", is invited to organization (" + m.orgId + ") with role: " +
              localizedTitle(m.role));
        say("main adapter organization access info:");
        for (const auto& o : orgs) say("user with id: " + who + ", has access to organization (" + o.name + ")");
        return Parameters{recent, current, invites, orgs};
      });
}

// No invitation and no organisation would send the user to create one. The
// list may be only the cache's (a first sign-in on this computer whose server
// read failed) or one read before an accepted invitation's organisation came:
// the lists pass once the user holds no membership; otherwise the memberships
// are read again and a fuller list replaces these, or they pass after a while
// (an organisation that cannot be read).
platform::rx::Observable<MainAdapter::Lists> MainAdapter::unlessAMemberElsewhere(const Lists& lists,
                                                                                 const std::string& userId) const {
  using platform::rx::Observable;
  // One invitation or one organisation is enough to pass the lists on without asking anything.
  if (!std::get<0>(lists).empty() || !std::get<1>(lists).empty()) return Observable<Lists>::just(lists);
  // Copies, so that the steps below can finish without the adapter.
  auto ask = onboarding.holdsAMembership;
  auto readAgain = onboarding.readMembershipsAgain;
  auto network = networkScheduler;
  // Deferred so that each retry asks anew rather than replaying the first answer, and cut to one
  // answer so that it ends. A failure is held for kAskAgainAfter and then raised again, which is
  // what the retry counts. When the tries run out the answer is taken as false and the empty lists
  // pass.
  return Observable<bool>::deferred([ask, userId] { return ask(userId).take(1); })
      .catchError([network](std::exception_ptr error) {
        // Asked again a little later: the server may be on its way back.
        return platform::rx::timer(kAskAgainAfter, network).flatMap([error](std::int64_t) {
          return Observable<bool>::error(error);
        });
      })
      .retry(kAsks)
      .catchAndReturn(false)
      .flatMap([lists, readAgain, network](bool member) {
        if (!member) return Observable<Lists>::just(lists);
        say("main adapter the user holds a membership whose organisation is not read yet; reading again.");
        // The result of this does not come back here. It reaches decisionParameters() through the
        // organisations stream, and its flatMapLatest then drops the timer below; if nothing new
        // comes, the same empty lists pass when the timer ends.
        if (readAgain) readAgain();
        return platform::rx::timer(kOrganizationsReadWithin, network).map([lists](std::int64_t) { return lists; });
      });
}

// The order matters: the user is saved first, then the organisation is elected, and the screen is
// sent last, so the screen opens with both already in place.
void MainAdapter::handle(const Parameters& parameters) {
  say("main adapter decision making parameters have been obtained.");
  if (parameters.recentEvent.kind() == OnboardingEvent::Kind::signInRequestSucceeded && parameters.userSession) {
    say("main adapter since most recent event was sign in request succeeded and we have a valid user session, we "
        "need to save the signed in user to usersettings.");
    if (onboarding.saveSignedInUser) onboarding.saveSignedInUser(parameters.userSession->signedInUser);
  } else if (parameters.userSession && onboarding.signedInUser && onboarding.saveSignedInUser) {
    // The session's user record may change under the same account (an
    // invitee's account takes over the record made for the invitation): the
    // settings follow it, or every screen would act for the record given up.
    const auto stored = onboarding.signedInUser();
    const std::string& now = parameters.userSession->signedInUser.id;
    // With "a" stored and "b" in the session, the session's user is saved. Nothing is saved if the
    // ids are equal, if either is empty, or if no user is stored.
    if (stored && !stored->id.empty() && !now.empty() && stored->id != now) {
      say("main adapter the session's user record changed to " + now + "; saving it to usersettings.");
      onboarding.saveSignedInUser(parameters.userSession->signedInUser);
    }
  }
  electDefaultOrganization(parameters.organizations);
  // No screen is sent when the decision is empty, but the saving and the election above have been
  // done all the same.
  if (auto screen = onboardingDecisionMaker->decide(parameters))
    onboarding.onboardingState->takeUserToThisScreenSubject.onNext(*screen);
}

// Fits the optional onboarding functions to the interface the election expects, with a missing
// function doing nothing. The store refers to the member and lives for this one call.
void MainAdapter::electDefaultOrganization(const std::vector<OrganizationViewModel>& organizations) {
  struct Store {
    const MainAdapterOnboarding& o;
    void saveAllOrganizations(const std::vector<OrganizationViewModel>& all) const {
      if (o.saveAllOrganizations) o.saveAllOrganizations(all);
    }
    std::optional<OrganizationViewModel> selectedOrganization() const {
      // A missing function reads the same as no organisation selected.
      return o.selectedOrganization ? o.selectedOrganization() : std::nullopt;
    }
    void emitSelectedOrganization(const OrganizationViewModel& org) const {
      if (o.emitSelectedOrganization) o.emitSelectedOrganization(org);
    }
    void saveSelectedOrganization(const OrganizationViewModel& org) const {
      if (o.saveSelectedOrganization) o.saveSelectedOrganization(org);
    }
    void emitNoOrganization() const {
      // Having no organisation is sent as an empty one through the same function, so listeners get
      // a value that replaces the former selection. Nothing is saved for it.
      if (o.emitSelectedOrganization) o.emitSelectedOrganization(OrganizationViewModel::initEmpty());
    }
  } store{onboarding};
  // The flag goes in and its new value comes back; a sign-out sets it to false again. The
  // namespace is spelled out because the bare name would find this method instead of the free
  // function.
  didSelectAnOrganization_ = tavrine::electDefaultOrganization(organizations, didSelectAnOrganization_, store);
}

// A token is passed on to be saved and a missing one is logged. A token with no function to save
// it is dropped silently.
void MainAdapter::didReceiveRegistrationToken(const std::optional<std::string>& token) {
  if (token && onboarding.saveCloudMessagingToken) {
    onboarding.saveCloudMessagingToken(*token);
  } else if (!token && tavrineLogger) {
    tavrineLogger->log("the app could not retrieve cloud messaging token", TAVRINE_HERE);
  }
}

// Runs after a fetch that did not fail and writes the flags one by one to the provider, from which
// their observers learn of them.
void MainAdapter::applyRemoteConfig() {
  for (const auto& flag : FeatureFlag::allCases()) {
    auto value = remoteConfig->configValue(flag.name);
    bool stopsTheProgram = flag == FeatureFlag::killSwitchOn || flag == FeatureFlag::minAppVersion;
    // These two flags can stop the program, so they are accepted from the server alone. A built-in
    // default for them is skipped and leaves the provider's value untouched, while the other flags
    // are written from whatever source they have.
    if (stopsTheProgram && value.source() != platform::cloud::RemoteConfigSourceKind::remoteValue) continue;
    featureFlagProvider->write(flag, value);
  }
}

}  // namespace tavrine
