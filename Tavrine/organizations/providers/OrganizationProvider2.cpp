/*
 * Reads and saves organisations. A user's list starts from the accepted memberships: their
 * organisation ids are split into batches, each batch is fetched as its own stream, and the
 * batches are joined and sorted into one list. Saving goes through OrganizationWrites, which
 * commits an existing organisation alone and a new one together with its creator's owner
 * membership. After a commit a relay signals the change, the organisations' own for an existing
 * one and the memberships' for a new one, and the streams fetch again.
 */
#include "Tavrine/organizations/providers/OrganizationProvider2.h"

#include <algorithm>
#include <set>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TextCompare.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

template class BaseProvider2<OrganizationDbModel, OrganizationViewModel>;

namespace docdb = platform::docdb;
namespace rx = platform::rx;
using ViewModels = OrganizationProvider2::ViewModels;

namespace {

// By name, with the user's locale's case-insensitive order; stable.
void sortOrganizationsByLocalizedName(ViewModels& organizations) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  if (!collator || U_FAILURE(status)) return;
  // Secondary strength ignores case but not accents: acme and ACME compare equal, Emile and Émile
  // do not.
  collator->setStrength(icu::Collator::SECONDARY);
  std::stable_sort(organizations.begin(), organizations.end(),
                   [&](const OrganizationViewModel& a, const OrganizationViewModel& b) {
                     UErrorCode s = U_ZERO_ERROR;
                     return collator->compareUTF8(a.name, b.name, s) == UCOL_LESS;
                   });
}

}  // namespace

// The base is constructed first and takes over the first parameters by move, so writes reads the
// queue, scheduler and reference through this->.
OrganizationProvider2::OrganizationProvider2(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                             std::shared_ptr<rx::Scheduler> networkScheduler,
                                             std::shared_ptr<const TavrineDataReference> reference,
                                             std::shared_ptr<RemoteSync> remoteSync,
                                             std::shared_ptr<MembershipProvider2> memberships,
                                             std::shared_ptr<const Batches> batches, rx::Observable<UserViewModel> user,
                                             std::shared_ptr<const BatchWriteProvider> batchWrites,
                                             const LegacyCountryProvider& countries)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      membershipProvider(memberships),
      arrayOfArraysCreator(batches ? std::move(batches) : std::make_shared<const Batches>(10)),
      countryProvider(countries),
      writes{this->reference, std::move(memberships), std::move(user), std::move(batchWrites), this->networkQueue,
             this->networkScheduler} {}

DataEntityType OrganizationProvider2::dataEntityType() const { return DataEntityType::organization; }

auto OrganizationProvider2::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  if (params.batchOfOrgIds.empty()) return std::nullopt;
  // The id is the document id; a stored "id" field may say otherwise.
  docdb::Array ids(params.batchOfOrgIds.begin(), params.batchOfOrgIds.end());
  return withModifiedAfter(
      reference->mainCollection().whereField(docdb::FieldPath::documentId(), docdb::FilterOp::In, ids), modifiedAfter);
}

auto OrganizationProvider2::dbModel(const docdb::DocumentSnapshot& document, const DbQueryParams&) const
    -> std::optional<DbModel> {
  auto data = documentDataWithIds(document, {});
  if (!data) return std::nullopt;
  return OrganizationDbModel::initFromDictionary(*data);
}

auto OrganizationProvider2::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  // from emits each element of the vector it is given, so the outer vector of one makes the whole
  // list arrive as a single value.
  std::vector<ViewModels> one(1);
  auto& list = one.front();
  list.reserve(dbModels.size());
  for (const auto& record : dbModels) list.push_back(record.toViewModel(countryProvider));
  // Orders a single batch. entityStreamUserId sorts again after joining, since sorted batches put
  // end to end are not sorted as a whole.
  std::stable_sort(list.begin(), list.end(), [](const OrganizationViewModel& a, const OrganizationViewModel& b) {
    return compareCaseInsensitive(a.name, b.name) < 0;
  });
  return rx::Observable<ViewModels>::from(std::move(one));
}

rx::Single<std::optional<OrganizationViewModel>> OrganizationProvider2::convert(
    const std::optional<OrganizationDbModel>& dbModel) const {
  if (!dbModel) return rx::Single<std::optional<OrganizationViewModel>>::just(std::nullopt);
  return rx::Single<std::optional<OrganizationViewModel>>::just(dbModel->toViewModel(countryProvider));
}

rx::Single<std::optional<OrganizationViewModel>> OrganizationProvider2::fetchOrganization(const std::string& id) {
  // An id from another record names one document of the collection, nothing below it.
  if (id.empty() || id.find('/') != std::string::npos)
    return rx::Single<std::optional<OrganizationViewModel>>::just(std::nullopt);
  return fetchEntity(reference->mainCollection().document(id))
      .map([id](std::optional<OrganizationViewModel> organization) {
        // The document id wins over an id field stored with another value, so that a later save
        // goes back to the document it was read from.
        if (organization) organization->id = id;
        return organization;
      });
}

docdb::CollectionReference OrganizationProvider2::collectionReference(const OrganizationViewModel&) const {
  return reference->mainCollection();
}

rx::Observable<ViewModels> OrganizationProvider2::entityStreamUserId(const std::string& userId) {
  // Without a user the stream stays silent and does not deliver an empty list, which would read as
  // a user without organisations.
  if (isBlank(userId)) return rx::Observable<ViewModels>::never();
  DbQueryParams params;
  params.userId = userId;
  params.resultsModification = DbQueryResultsModification::allowOnlyAcceptedInvitations;
  // The steps below hold the provider weakly, so they do not keep it alive; once it is gone they
  // give an empty list.
  std::weak_ptr<OrganizationProvider2> weak =
      std::static_pointer_cast<OrganizationProvider2>(this->shared_from_this());
  return membershipProvider->entityStream(params)
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const std::vector<MembershipViewModel>& memberships) {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::vector<ViewModels>>::just({});
        return self->organizationsOfMemberships(memberships);
      })
      .observeOn(networkScheduler)
      .map([weak](const std::vector<ViewModels>& batches) {
        auto self = weak.lock();
        if (!self) return ViewModels{};
        auto all = self->arrayOfArraysCreator->joinBatches(batches);
        sortOrganizationsByLocalizedName(all);
        return all;
      })
      .distinctUntilChanged();
}

rx::Observable<std::vector<ViewModels>> OrganizationProvider2::organizationsOfMemberships(
    const std::vector<MembershipViewModel>& memberships) {
  // The set removes duplicates, as a user may have several memberships in one organisation, and
  // gives a fixed order. Memberships in o2, o1 and o2 with a deleted one in o3 give o1 and o2.
  std::set<std::string> ids;
  for (const auto& m : memberships) {
    if (!m.orgId.empty() && !m.isDeleted) ids.insert(m.orgId);
  }
  // Answers at once, so the list is cleared when the last membership goes.
  if (ids.empty()) return rx::Observable<std::vector<ViewModels>>::just({});
  std::weak_ptr<OrganizationProvider2> weak =
      std::static_pointer_cast<OrganizationProvider2>(this->shared_from_this());
  std::vector<rx::Observable<ViewModels>> streams;
  for (auto& batch : arrayOfArraysCreator->makeBatches({ids.begin(), ids.end()})) {
    DbQueryParams params;
    params.batchOfOrgIds = batch;
    // Each signal of the relay fetches the batch again and abandons a fetch still running; an
    // unchanged result is not passed on.
    streams.push_back(didModifyCollectionRelay.asObservable()
                          .observeOn(networkScheduler)
                          .flatMapLatest([weak, params](bool) {
                            auto self = weak.lock();
                            if (!self) return rx::Observable<ViewModels>::never();
                            return self->fetchEntities(params, false);
                          })
                          .distinctUntilChanged());
  }
  // The first combined value waits until every batch has delivered, so a partly loaded list is not
  // shown.
  return rx::combineLatest(std::move(streams));
}

// The membership is accepted from the start, since the user's list asks for accepted invitations
// alone. Both of its dates are the organisation's creation date.
MembershipViewModel OrganizationWrites::ownerMembership(const OrganizationViewModel& organization,
                                                        const UserViewModel& user, const std::string& membershipId) {
  MembershipViewModel m;
  m.id = membershipId;
  m.userId = user.id;
  m.projectId = "";
  m.orgId = organization.id;
  m.role = TavrineRole::owner;
  m.languages = {KnownLanguage::makeAllLanguages()};
  m.invitationAnswerDate = organization.creationDate;
  m.invitationStatus = InvitationStatus::accepted;
  m.creationDate = organization.creationDate;
  m.modifiedDate = organization.creationDate;
  m.createdBy = user.id;
  m.modifiedBy = user.id;
  m.isDeleted = organization.isDeleted;
  return m;
}

rx::Single<OrganizationViewModel> OrganizationWrites::save(const OrganizationViewModel& organization) const {
  using Single = rx::Single<OrganizationViewModel>;
  if (isBlank(organization.id))
    return Single::error(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateOrganization("no organisation id")));
  // The lambdas below can run after save has returned, so they hold a copy of the collaborators
  // and not this.
  const OrganizationWrites w = *this;
  // Commits the batch; its completion gives the organisation, or the database's refusal.
  auto commit = [w, organization](docdb::WriteBatch batch) {
    return Single::create([w, batch, organization](rx::SingleObserver<OrganizationViewModel> observer) mutable {
      auto queue = w.networkQueue;
      try {
        batch.commit(
            [observer, organization](const docdb::Status& status) {
              if (status.ok())
                observer.onSuccess(organization);
              else
                observer.onError(
                    std::make_exception_ptr(TavrineError::cannotCreateOrUpdateOrganization(storeFailureText(status))));
            },
            [queue](docdb::Task task) { queue->async(std::move(task)); });
      } catch (const std::exception& e) {
        observer.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateOrganization(e.what())));
      }
      return rx::Disposable();
    });
  };
  // The document is replaced as a whole, so keys missing from the new map do not survive.
  auto withDocument = [w, organization]() {
    auto batch = w.batchWriteProvider->writeBatch();
    batch.setData(w.reference->mainCollection().document(organization.id), organization.toDbModel().toDictionary(),
                  false);
    return batch;
  };
  // Differing dates mean an existing organisation: created at 5 and modified at 9 writes the
  // document alone, while 5 and 5 goes on to add the owner membership. Deferring builds a fresh
  // batch for each subscription.
  if (organization.creationDate != organization.modifiedDate)
    return Single::deferred([commit, withDocument] { return commit(withDocument()); });
  // Takes the first user the stream delivers; until there is one, a new organisation is not
  // written.
  return signedInUser.take(1)
      .asSingle()
      .observeOn(networkScheduler)
      .flatMap([w, organization, commit, withDocument](const UserViewModel& user) {
        auto memberships = w.membershipProvider;
        auto collection = memberships->collectionReference(MembershipViewModel{});
        // document() without an id gives a reference with a fresh one. The same id is used for the
        // field and, below, for the document.
        const auto owner = ownerMembership(organization, user, collection.document().documentID());
        auto batch = withDocument();
        // Both documents go into one batch and are committed together or not at all, so a new
        // organisation is not stored without its owner.
        batch.setData(collection.document(owner.id), owner.toDbModel().toDictionary(), false);
        return commit(std::move(batch)).observeOn(w.networkScheduler).doOnSuccess([memberships](const auto&) {
          // The owner membership reaches every membership stream, and through them the organisation lists.
          memberships->didModifyCollectionRelay.accept(true);
        });
      });
}

rx::Single<OrganizationViewModel> OrganizationProvider2::save(const OrganizationViewModel& organization) {
  // A new organisation needs no signal from here, as the membership relay already makes the lists
  // look up their ids again. For an existing one the memberships do not change, so the
  // organisations' own relay has to ask for the reload.
  const bool existing = organization.creationDate != organization.modifiedDate;
  std::weak_ptr<OrganizationProvider2> weak =
      std::static_pointer_cast<OrganizationProvider2>(this->shared_from_this());
  return writes.save(organization).doOnSuccess([weak, existing](const OrganizationViewModel&) {
    auto self = weak.lock();
    if (self && existing) self->didModifyCollectionRelay.accept(true);
  });
}

}  // namespace tavrine
