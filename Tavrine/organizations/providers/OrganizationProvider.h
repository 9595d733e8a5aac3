#pragma once
// The organisation provider on the older listener base. It only saves, with
// OrganizationProvider2's writes (OrganizationWrites): a new organisation
// together with its creator's owner membership, an existing one replacing its
// document, the same errors. It reads nothing and keeps no listener, so the
// sign-out clean-up, its only other user, leaves it as it was.
// Threads as OrganizationWrites; what it holds is fixed at construction.

#include <memory>

#include "Tavrine/data/ArrayOfArraysCreator.h"
#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace tavrine {

class LegacyCountryProvider;
class MembershipProvider2;

class OrganizationProvider : public BaseProvider<OrganizationViewModel> {
 public:
  using Batches = ArrayOfArraysCreator<std::string, OrganizationViewModel>;

  // The collaborators of OrganizationProvider2, given in the same order.
  OrganizationProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                       platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<const TavrineDataReference> reference,
                       std::shared_ptr<MembershipProvider2> membershipProvider,
                       std::shared_ptr<const Batches> arrayOfArraysCreator,
                       platform::rx::Observable<UserViewModel> signedInUser,
                       std::shared_ptr<const BatchWriteProvider> batchWriteProvider,
                       const LegacyCountryProvider& countryProvider)
      : BaseProvider(networkQueue),
        reference(reference),
        membershipProvider(membershipProvider),
        arrayOfArraysCreator(std::move(arrayOfArraysCreator)),
        networkScheduler(networkScheduler),
        countryProvider(countryProvider),
        writes{std::move(reference), std::move(membershipProvider), std::move(signedInUser),
               std::move(batchWriteProvider), std::move(networkQueue), std::move(networkScheduler)} {}

  // As OrganizationProvider2::save, without its reload signal: this provider
  // publishes no stream.
  platform::rx::Single<OrganizationViewModel> save(const OrganizationViewModel& organization) override {
    return writes.save(organization);
  }

  const std::shared_ptr<const TavrineDataReference> reference;
  const std::shared_ptr<MembershipProvider2> membershipProvider;
  // Held as OrganizationProvider2 holds it; no operation here batches ids.
  const std::shared_ptr<const Batches> arrayOfArraysCreator;
  const platform::rx::SchedulerPtr networkScheduler;
  const LegacyCountryProvider& countryProvider;
  const OrganizationWrites writes;
};

}  // namespace tavrine
