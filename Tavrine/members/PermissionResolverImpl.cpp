/*
 * Holds the signed-in user's memberships as an immutable snapshot and answers permission checks by
 * handing its rules to the access functions. A published list is converted without the lock,
 * swapped in under it and then announced on two streams. Checks copy the snapshot's pointer under
 * the lock and evaluate outside it.
 */
#include "Tavrine/members/PermissionResolverImpl.h"

#include "AccessRules/AccessRules.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

// The rules read languages by these locale ids.
static_assert(KnownLanguage::unknownLocaleId == access::kUnknownLanguage);
static_assert(KnownLanguage::allLanguagesLocaleId == access::kAllLanguages);

// Both lists sit in one object and share one order, so a reader cannot see new memberships beside
// old rules.
struct PermissionResolverImpl::Held {
  Memberships memberships;
  std::vector<access::Membership> rules;  // the same memberships, as the rules read them
};

// Starts with an empty snapshot instead of null, so checks work before the first list arrives.
PermissionResolverImpl::PermissionResolverImpl(platform::rx::Observable<Memberships> memberships,
                                               std::shared_ptr<platform::rx::Scheduler> networkScheduler)
    : observableMemberships(std::move(memberships)),
      networkScheduler(std::move(networkScheduler)),
      held_(std::make_shared<const Held>()) {}

// The resolver keeps this subscription itself, so a strong capture would keep it alive forever.
// The lock is taken after subscribing because a replayed list may arrive during the call, and
// take() needs the same mutex.
void PermissionResolverImpl::observeMemberships() {
  std::weak_ptr<PermissionResolverImpl> weak = weak_from_this();
  auto subscription = observableMemberships.subscribeOn(networkScheduler).subscribe([weak](const Memberships& list) {
    if (auto self = weak.lock()) self->take(list);
  });
  platform::MutexLock lock(mutex_);
  disposeBag_.insert(std::move(subscription));
}

void PermissionResolverImpl::take(const Memberships& memberships) {
  auto held = std::make_shared<Held>();
  held->memberships = memberships;
  held->rules.reserve(memberships.size());
  for (const auto& m : memberships) {
    access::Membership rule{m.orgId, m.projectId, std::string(toRaw(m.role)), {}};
    for (const auto& language : m.languages) rule.languages.push_back(language.localeId);
    held->rules.push_back(std::move(rule));
  }
  platform::rx::ReplaySubject<bool> relay(1);
  {
    platform::MutexLock lock(mutex_);
    held_ = std::move(held);
    membershipInfoLoaded_ = true;
    relay = membershipReadyRelay_;
  }
  // Announced after the swap and outside the lock: subscribers may ask for rights at once, which
  // locks the mutex and must find the new list.
  relay.onNext(true);
  membershipsTaken_.onNext(true);
}

// The returned pointer keeps its snapshot alive even if a new list replaces it during a check.
auto PermissionResolverImpl::held() const -> std::shared_ptr<const Held> {
  platform::MutexLock lock(mutex_);
  return held_;
}

auto PermissionResolverImpl::allMembershipInfo() const -> Memberships { return held()->memberships; }

bool PermissionResolverImpl::membershipInfoLoaded() const {
  platform::MutexLock lock(mutex_);
  return membershipInfoLoaded_;
}

platform::rx::ReplaySubject<bool> PermissionResolverImpl::membershipReadyRelay() const {
  platform::MutexLock lock(mutex_);
  return membershipReadyRelay_;
}

// Leaves the held memberships alone; rights end when an empty list is published. Earlier
// subscribers stay on the old relay and hear nothing further from it.
void PermissionResolverImpl::resetMembershipReadiness() {
  platform::MutexLock lock(mutex_);
  membershipReadyRelay_ = platform::rx::ReplaySubject<bool>(1);
  membershipInfoLoaded_ = false;
}

platform::rx::Observable<bool> PermissionResolverImpl::membershipReady() const {
  return membershipReadyRelay().asObservable();
}

bool PermissionResolverImpl::canReadInProject(EntityType type, const KnownLanguage& language,
                                              const ProjectViewModel& project) const {
  return access::canInProject(held()->rules, access::Verb::read, toRaw(type), language.localeId, project.id,
                              project.organizationId);
}

bool PermissionResolverImpl::canWriteInProject(EntityType type, const KnownLanguage& language,
                                               const ProjectViewModel& project) const {
  return access::canInProject(held()->rules, access::Verb::write, toRaw(type), language.localeId, project.id,
                              project.organizationId);
}

// The organisation rules take no verb, so reading and writing get the same answer.
bool PermissionResolverImpl::canReadInOrg(EntityType type, const std::string& orgId) const {
  return access::canInOrg(held()->rules, toRaw(type), orgId);
}

bool PermissionResolverImpl::canWriteInOrg(EntityType type, const std::string& orgId) const {
  return access::canInOrg(held()->rules, toRaw(type), orgId);
}

}  // namespace tavrine
