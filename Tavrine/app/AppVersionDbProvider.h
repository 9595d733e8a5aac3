#pragma once
// The listener-based provider of the "version" collection. The version check
// reads the remote configuration, never this collection; the provider is
// kept with the other listener-based providers so that a sign-out clears it
// like them. Threads as BaseProvider.

#include <memory>

#include "Tavrine/app/AppVersionStatus.h"
#include "Tavrine/data/BaseProvider.h"

namespace tavrine {

class TavrineDataReference;

class AppVersionDbProvider : public BaseProvider<AppVersion> {
 public:
  AppVersionDbProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                       std::shared_ptr<const TavrineDataReference> reference)
      : BaseProvider(std::move(networkQueue)), reference(std::move(reference)) {}

  const std::shared_ptr<const TavrineDataReference> reference;
};

}  // namespace tavrine
