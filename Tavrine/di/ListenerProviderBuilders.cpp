// The listener-based provider that only the sign-out clean-up reads (the
// version collection), built once, on its first read.

#include "Tavrine/app/AppVersionDbProvider.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/DIFactory.h"

namespace tavrine {

const std::shared_ptr<AppVersionDbProvider>& DIFactory::appVersionProvider() const {
  return appVersionProvider_.get([this] { return makeAppVersionDbProvider(); });
}

std::shared_ptr<AppVersionDbProvider> DIFactory::makeAppVersionDbProvider() const {
  return std::make_shared<AppVersionDbProvider>(
      networkQueue,
      std::shared_ptr<const TavrineDataReference>(firestoreReference, &firestoreReference->versionReference));
}

}  // namespace tavrine
