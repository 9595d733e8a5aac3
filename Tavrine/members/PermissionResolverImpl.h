#pragma once
// The one permission resolver of the program: keeps the signed-in user's
// memberships as the user settings publish them and answers every check from
// the rules of AccessRules (the first matching membership decides).
// Thread rules: lists are taken on the thread that publishes them (the user
// settings' queue); checks run on the callers' threads and read an immutable
// snapshot that each list replaces whole. Create with std::make_shared.

#include <memory>
#include <mutex>
#include <vector>

#include "Tavrine/members/Membership.h"
#include "Tavrine/members/PermissionResolver.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/sync/Mutex.h"

namespace platform::rx {
class Scheduler;
}

namespace tavrine::access {
struct Membership;
}

namespace tavrine {

class PermissionResolverImpl : public PermissionResolver, public std::enable_shared_from_this<PermissionResolverImpl> {
 public:
  using Memberships = std::vector<MembershipViewModel>;

  // memberships: the user settings' published memberships (replays the latest).
  PermissionResolverImpl(platform::rx::Observable<Memberships> memberships,
                         std::shared_ptr<platform::rx::Scheduler> networkScheduler);

  // Starts following the published memberships; called once after construction.
  void observeMemberships();

  // The memberships in the order last published; empty at first.
  Memberships allMembershipInfo() const;
  bool membershipInfoLoaded() const;
  // Replays the latest readiness (buffer 1); replaced at sign-out.
  platform::rx::ReplaySubject<bool> membershipReadyRelay() const;
  // Sign-out: a fresh readiness relay and not loaded, until the next list.
  void resetMembershipReadiness();

  platform::rx::Observable<bool> membershipReady() const override;
  // Every list of memberships taken (each load, after every sign-in): one stream for the whole
  // process, which a sign-out does not replace, for what follows the rights as long as it shows.
  platform::rx::Observable<bool> membershipsTaken() const { return membershipsTaken_.asObservable(); }
  bool canReadInProject(EntityType type, const KnownLanguage& language, const ProjectViewModel& project) const override;
  bool canWriteInProject(EntityType type, const KnownLanguage& language, const ProjectViewModel& project) const override;
  bool canReadInOrg(EntityType type, const std::string& orgId) const override;
  bool canWriteInOrg(EntityType type, const std::string& orgId) const override;

  const platform::rx::Observable<Memberships> observableMemberships;
  const std::shared_ptr<platform::rx::Scheduler> networkScheduler;

 private:
  struct Held;
  void take(const Memberships& memberships);
  std::shared_ptr<const Held> held() const;

  mutable platform::Mutex mutex_;
  std::shared_ptr<const Held> held_ GUARDED_BY(mutex_);
  platform::rx::ReplaySubject<bool> membershipReadyRelay_{1};
  const platform::rx::PublishSubject<bool> membershipsTaken_;
  bool membershipInfoLoaded_ GUARDED_BY(mutex_) = false;
  platform::rx::DisposeBag disposeBag_;
};

}  // namespace tavrine
