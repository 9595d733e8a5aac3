#pragma once
// The listener-based organisation provider: it only saves, exactly as
// OrganizationProvider2 does (a new organisation with its owner membership in
// one batch). It keeps no listeners, so the sign-out clean-up finds nothing.

#include <memory>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"

namespace tavrine {

class OrganizationProvider : public BaseProvider<OrganizationViewModel> {
 public:
  OrganizationProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue, OrganizationWrites writes)
      : BaseProvider(std::move(networkQueue)), writes(std::move(writes)) {}

  platform::rx::Single<OrganizationViewModel> save(const OrganizationViewModel& organization) override {
    return writes.save(organization);
  }

  const OrganizationWrites writes;
};

}  // namespace tavrine
