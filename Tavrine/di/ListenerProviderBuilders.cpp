// The listener-based providers that only the sign-out clean-up reads (key
// screenshots, billing addresses, the version collection), each built once,
// on its first read; and the forms' text-entry options.

#include "Tavrine/app/AppVersionDbProvider.h"
#include "Tavrine/billing/BillingAddressProvider.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ProviderParts.h"
#include "Tavrine/screenshots/records/ScreenshotProvider.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/ui_kit/rows/TextEntryOptions.h"

namespace tavrine {

using provider_parts::referenceOf;

const std::shared_ptr<ScreenshotProvider>& DIFactory::screenshotProvider() const {
  return screenshotProvider_.get([this] {
    return std::make_shared<ScreenshotProvider>(networkQueue,
                                                referenceOf(firestoreReference, firestoreReference->projectReference),
                                                makeRemoteFileStorage(), fileCacher, networkScheduler);
  });
}

const std::shared_ptr<BillingAddressProvider>& DIFactory::billingAddressProvider() const {
  return billingAddressProvider_.get([this] { return makeBillingAddressProvider(); });
}

std::shared_ptr<BillingAddressProvider> DIFactory::makeBillingAddressProvider() const {
  return std::make_shared<BillingAddressProvider>(
      networkQueue, referenceOf(firestoreReference, firestoreReference->organizationReference), legacyCountryProvider);
}

const std::shared_ptr<AppVersionDbProvider>& DIFactory::appVersionProvider() const {
  return appVersionProvider_.get([this] { return makeAppVersionDbProvider(); });
}

std::shared_ptr<AppVersionDbProvider> DIFactory::makeAppVersionDbProvider() const {
  return std::make_shared<AppVersionDbProvider>(
      networkQueue, referenceOf(firestoreReference, firestoreReference->versionReference));
}

std::shared_ptr<TextEntryOptionsProvider> DIFactory::makeTextEntryOptionsProvider() const {
  return std::make_shared<TextEntryOptionsProviderImpl>(legacyCountryProvider);
}

}  // namespace tavrine
