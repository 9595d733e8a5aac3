/*
 * Streams a user's, project's or organisation's memberships and saves them under the owner rule.
 * For reading, the overrides supply the base with a broad query, the conversion of its records and
 * a filter that narrows the result afterwards. For writing, saveMembership chooses the route, and
 * full saves and updates pass through write, which signals didModifyCollectionRelay so that the
 * streams read again. Retiring another membership bypasses write and patches a few fields of its
 * document. The acknowledged flag, passed down through the save routes, decides whether the caller
 * waits for the database.
 */
#include "Tavrine/members/MembershipProvider2.h"

#include "AccessRules/AccessRules.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/members/ActiveMemberships.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/DocdbError.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// Instantiates the base's members in this unit for this pair of models, which needs the template
// bodies from BaseProvider2Definitions.h.
template class BaseProvider2<MembershipDbModel, MembershipViewModel>;

namespace docdb = platform::docdb;
using platform::rx::Single;

MembershipProvider2::MembershipProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                                         std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                                         std::shared_ptr<const TavrineDataReference> reference,
                                         std::shared_ptr<RemoteSync> remoteSync,
                                         std::shared_ptr<const LanguageProvider> languageProvider,
                                         std::shared_ptr<const PermissionDecoder> permissionDecoder, Clock clock)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync),
                    std::move(clock)),
      languageProvider(std::move(languageProvider)),
      permissionDecoder(std::move(permissionDecoder)) {}

auto MembershipProvider2::getPendingMembershipsAndListenForUpdates(const std::string& userId)
    -> platform::rx::Observable<ViewModels> {
  // A blank id yields a stream that neither emits nor ends, instead of a query for memberships
  // with a blank user.
  if (isBlank(userId)) return platform::rx::Observable<ViewModels>::never();
  DbQueryParams params;
  params.userId = userId;
  // The status is not part of the query but is tested in applyResultsModification. A membership
  // answered in the meantime is therefore still read, and drops out of this list there.
  params.resultsModification = DbQueryResultsModification::allowOnlyNotYetRespondedInvitations;
  return entityStream(params);
}

auto MembershipProvider2::getAcceptedMembershipsAndListenForUpdates(const std::string& userId)
    -> platform::rx::Observable<ViewModels> {
  if (isBlank(userId)) return platform::rx::Observable<ViewModels>::never();
  DbQueryParams params;
  params.userId = userId;
  params.resultsModification = DbQueryResultsModification::allowOnlyAcceptedInvitations;
  return entityStream(params);
}

DataEntityType MembershipProvider2::dataEntityType() const { return DataEntityType::membership; }

auto MembershipProvider2::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("orgId", orgId), modifiedAfter);
}

auto MembershipProvider2::queryOrgIdProjectId(const std::string& orgId, const std::string& projectId,
                                              const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  // Owners of the organisation belong to every project: the project narrows afterwards.
  (void)projectId;
  return queryOrgId(orgId, modifiedAfter);
}

auto MembershipProvider2::queryUserId(const std::string& userId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("userId", userId), modifiedAfter);
}

auto MembershipProvider2::queryUserIdOrgId(const std::string& userId, const std::string& orgId,
                                           const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  // The organisation narrows afterwards.
  (void)orgId;
  return queryUserId(userId, modifiedAfter);
}

auto MembershipProvider2::dbModel(const docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  (void)params;
  return membershipRecordOf(document);
}

// Wraps the whole list as one element, because from emits once per element of its vector. Three
// records give one emission holding three memberships, and no records give one emission holding an
// empty list, so subscribers also learn that nothing is left.
auto MembershipProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  std::vector<ViewModels> one(1);
  one.front().reserve(dbModels.size());
  for (const auto& record : dbModels) one.front().push_back(record.toViewModel(*languageProvider, *permissionDecoder));
  return platform::rx::Observable<ViewModels>::from(std::move(one));
}

docdb::CollectionReference MembershipProvider2::collectionReference(const MembershipViewModel& viewModel) const {
  (void)viewModel;
  return reference->mainCollection();
}

// Narrows by scope first and by invitation status second, keeping the order of the input.
// isDeleted plays no part here.
auto MembershipProvider2::applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const
    -> ViewModels {
  ViewModels out;
  for (const auto& m : viewModels) {
    // A given user decides the branch: the organisation is then compared if present, and projectId
    // is not looked at. Without a user, the project matters when the organisation is given too; an
    // organisation alone was already settled by the query.
    if (params.userId) {
      if (params.orgId && m.orgId != *params.orgId) continue;
    } else if (params.orgId && params.projectId) {
      // Since queryOrgIdProjectId returns the whole organisation, the shared access rule picks
      // those who belong to the project. A plain comparison of projectId would lose the
      // organisation's owners, whose projectId is empty.
      if (!access::listedInProject(rulesMembershipOf(m), *params.projectId)) continue;
    }
    // A status other than these two fails both tests, so it is dropped by the three invitation
    // filters and kept by the remaining cases.
    const bool accepted = m.invitationStatus == InvitationStatus::accepted;
    const bool open = m.invitationStatus == InvitationStatus::notRespondedYet;
    // Inside this switch, continue skips the membership, while break merely leaves the switch and
    // reaches push_back. There is no default, so an enumerator added later and not listed here
    // would let everything through.
    switch (params.resultsModification) {
      case DbQueryResultsModification::allowOnlyNotYetRespondedInvitations:
        if (!open) continue;
        break;
      case DbQueryResultsModification::allowOnlyAcceptedInvitations:
        if (!accepted) continue;
        break;
      case DbQueryResultsModification::allowBothAcceptedAndNotYetRespondedInvitations:
        if (!accepted && !open) continue;
        break;
      case DbQueryResultsModification::doNotModify:
      // Concerns orders, so for memberships it filters nothing.
      case DbQueryResultsModification::allowOnlyInProgressOrders:
        break;
    }
    out.push_back(m);
  }
  return out;
}

// With acknowledged set, the observer hears once the database has accepted or refused. Without it,
// success is reported as soon as the write is handed over, and a later refusal goes to
// refusedWrites. With merge set, whatever else the stored document holds beside the record's own
// keys is kept.
Single<MembershipViewModel> MembershipProvider2::write(const MembershipViewModel& membership, bool merge,
                                                       bool acknowledged) {
  // weak_from_this comes from the base, hence the base type here and the static casts back to this
  // class further down.
  std::weak_ptr<BaseProvider2> weak = weak_from_this();
  return Single<MembershipViewModel>::create([weak, membership, merge, acknowledged](
                                                 platform::rx::SingleObserver<MembershipViewModel> observer) {
    auto base = weak.lock();
    if (!base) return platform::rx::Disposable();
    auto& self = static_cast<MembershipProvider2&>(*base);
    // A refusal rolls the local write back: the streams read the stored state again.
    auto done = [weak, membership, acknowledged, observer](const docdb::Status& status) {
      // The answer may arrive after the provider is gone. The refusal is still logged and an
      // acknowledged caller still gets its error; the relays are then left alone.
      auto provider = std::static_pointer_cast<MembershipProvider2>(weak.lock());
      if (status.ok()) {
        if (acknowledged) observer.onSuccess(membership);
        return;
      }
      logRefusedWrite(status);
      auto error = std::make_exception_ptr(docdb::DocdbError(status));
      if (provider) provider->didModifyCollectionRelay.accept(true);
      // An unacknowledged observer has already had its success and a Single answers once, so the
      // refusal needs the other channel.
      if (acknowledged)
        observer.onError(error);
      else if (provider)
        provider->refusedWrites.accept(error);
    };
    // An exception while encoding or handing over the record becomes the Single's error, and the
    // early return keeps the streams from being told of a change that was not made.
    try {
      self.reference->mainCollection()
          .document(membership.id)
          .setData(membership.toDbModel(*self.permissionDecoder).toDictionary(), merge, done);
    } catch (...) {
      observer.onError(std::current_exception());
      return platform::rx::Disposable();
    }
    // Has to follow setData: success here means that the write was handed over. The relay comes
    // after it for the same reason, as streams reading earlier would find the former state. It
    // fires in both modes, without waiting for confirmation.
    if (!acknowledged) observer.onSuccess(membership);
    self.didModifyCollectionRelay.accept(true);
    return platform::rx::Disposable();
  });
}

// Merges into the document with the membership's own id and answers without waiting. Neither the
// owner check nor the scope lookup runs, so a change of role or project belongs in save.
Single<MembershipViewModel> MembershipProvider2::update(const MembershipViewModel& membership) {
  return write(membership, true);
}

Single<MembershipViewModel> MembershipProvider2::save(const MembershipViewModel& membership) {
  return saveMembership(membership, false);
}

Single<MembershipViewModel> MembershipProvider2::saveAcknowledged(const MembershipViewModel& membership) {
  return saveMembership(membership, true);
}

// Takes the cheapest route that keeps the rules: non-owners go through the scope lookup, a refused
// owner fails before the store is touched, and an owner still invited is written alone.
Single<MembershipViewModel> MembershipProvider2::saveMembership(const MembershipViewModel& membership,
                                                               bool acknowledged) {
  if (membership.role != TavrineRole::owner) return saveInItsScope(membership, acknowledged);
  if (auto refusal = ownerSaveRefusal(membership)) {
    return Single<MembershipViewModel>::error(std::make_exception_ptr(*refusal));
  }
  // An owner invitation retires nothing until it is accepted: declining it, or
  // inviting someone, leaves their memberships as they are.
  if (membership.invitationStatus != InvitationStatus::accepted) return write(membership, false, acknowledged);
  return retireAndSaveOwner(membership, acknowledged);
}

// Reads the active memberships before writing, so the list shows the state before this save and
// can include the owner's own document.
Single<MembershipViewModel> MembershipProvider2::retireAndSaveOwner(const MembershipViewModel& owner,
                                                                   bool acknowledged) {
  std::weak_ptr<BaseProvider2> weak = weak_from_this();
  return queryActiveMemberships(owner.userId, owner.orgId)
      .subscribeOn(networkScheduler)
      .flatMap([weak, owner, acknowledged](const ViewModels& active) {
        auto base = weak.lock();
        if (!base) return Single<MembershipViewModel>::never();
        auto& self = static_cast<MembershipProvider2&>(*base);
        // The owner first: the member still belongs to the organisation when it is judged. Then the
        // others retire; only the three fields change, so answers written meanwhile are kept.
        const auto record = ownerRecordBeside(owner, active, self.reference->mainCollection());
        // map runs after write succeeds, so a refused acknowledged write retires nothing. Without
        // acknowledgement the retiring follows directly on the handing over.
        return self.write(record, false, acknowledged).map([weak, active, record](const MembershipViewModel& written) {
          auto provider = weak.lock();
          if (!provider) return written;
          bool retired = false;
          // Compared with the id actually written, not the one passed in. If m1 and m2 are active
          // and the owner was stored as m2, m1 alone is retired.
          for (const auto& m : active)
            if (m.id != record.id) {
              // The outcome is logged and does not reach the caller: the save has succeeded once
              // the owner is written.
              provider->reference->mainCollection().document(m.id).setData(retiringFields(record), true,
                                                                           logRefusedWrite);
              retired = true;
            }
          // One signal covers the whole loop. With nothing retired, the signal sent by write is
          // enough.
          if (retired) provider->didModifyCollectionRelay.accept(true);
          return written;
        });
      });
}

// Keeps a project's membership and an organisation-wide one in separate documents. When the
// membership's document already holds one of another scope, the new one gets its own document and
// the old one is retired.
Single<MembershipViewModel> MembershipProvider2::saveInItsScope(const MembershipViewModel& membership,
                                                               bool acknowledged) {
  std::weak_ptr<BaseProvider2> weak = weak_from_this();
  return storedInAnotherScope(reference->mainCollection(), networkQueue, weak_from_this(), languageProvider,
                              permissionDecoder, membership)
      .subscribeOn(networkScheduler)
      .flatMap([weak, membership, acknowledged](const std::optional<MembershipViewModel>& elsewhere) {
        auto base = weak.lock();
        if (!base) return Single<MembershipViewModel>::never();
        auto& self = static_cast<MembershipProvider2&>(*base);
        // No other scope is affected, so the membership keeps its id and replaces its document.
        if (!elsewhere) return self.write(membership, false, acknowledged);
        // The new membership goes out first: its member still belongs to the organisation when it is judged.
        const std::string retired = elsewhere->id;
        // The membership may come back with another id than it was passed in with, so callers
        // should go on with the returned value.
        return self.write(inDocumentOfItsOwn(membership, self.reference->mainCollection()), false, acknowledged)
            .map([weak, retired, membership](const MembershipViewModel& written) {
              if (auto provider = weak.lock()) {
                // Patches the old document with the new membership's date and author. Merging
                // keeps its remaining fields, which is why its id was all that had to be carried
                // here.
                provider->reference->mainCollection().document(retired).setData(retiringFields(membership), true,
                                                                                 logRefusedWrite);
                // A second signal is needed because the one from write came before this change.
                provider->didModifyCollectionRelay.accept(true);
              }
              return written;
            });
      });
}

// Uses the same helper as MembershipProvider, so both providers agree on which memberships count
// as active.
auto MembershipProvider2::queryActiveMemberships(const std::string& userId, const std::string& orgId)
    -> Single<ViewModels> {
  return queryActiveMembershipsOf(reference->mainCollection(), networkQueue, weak_from_this(), languageProvider,
                                  permissionDecoder, userId, orgId);
}

}  // namespace tavrine
