#pragma once
// The membership provider on the older listener base, built by the factory
// for the sign-out clean-up that every provider on that base undergoes; no
// screen or service calls it. It saves with the same owner rule as
// MembershipProvider2 and deletes, but writes whole documents and answers
// once the database has confirmed each write. No modification relay.
// Threads as BaseProvider; create with std::make_shared.

#include <memory>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/members/Membership.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace tavrine {

class LanguageProvider;
class PermissionDecoder;
class TavrineDataReference;

class MembershipProvider : public BaseProvider<MembershipViewModel>,
                           public std::enable_shared_from_this<MembershipProvider> {
 public:
  MembershipProvider(std::shared_ptr<const TavrineDataReference> reference,
                     std::shared_ptr<const LanguageProvider> languageProvider,
                     std::shared_ptr<const PermissionDecoder> permissionDecoder,
                     std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                     std::shared_ptr<platform::rx::Scheduler> networkScheduler);

  // Fails with cannotCreateOrUpdateProjectMembership, or, for a retired
  // membership, cannotDeleteProjectMembership, with the database's message.
  platform::rx::Single<MembershipViewModel> save(const MembershipViewModel& membership) override;
  // Writes the membership as given; the caller sets what it wants stored.
  platform::rx::Single<MembershipViewModel> deleteRecord(const MembershipViewModel& membership) override;

  const std::shared_ptr<const TavrineDataReference> reference;
  const std::shared_ptr<const LanguageProvider> languageProvider;
  const std::shared_ptr<const PermissionDecoder> permissionDecoder;
  const std::shared_ptr<platform::rx::Scheduler> networkScheduler;

 private:
  platform::rx::Single<MembershipViewModel> write(const MembershipViewModel& membership, bool asRetired);
};

}  // namespace tavrine
