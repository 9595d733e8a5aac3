// The filters list with its prebuilt filters, and the filter editor's summary:
// each call makes new screens with new adapters over the providers of the inputs.
#include <memory>

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/PrebuiltFilters.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/FilterSummaryViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/key/metadata/StatusProvider2.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "platform/rx/MainScheduler.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens filterListScreensCatalogued{
    {"filters", &ManageFiltersViewController::staticMetaObject},
    {"filter-summary", &FilterSummaryViewController::staticMetaObject},
};

}  // namespace

namespace rx = platform::rx;

std::shared_ptr<FilterSummaryViewController> KeyListWiring::makeFilterSummaryViewController() const {
  auto adapter = std::make_shared<FilterSummaryAdapter>(rx::MainScheduler::instance(), std::make_shared<TextHighlighterImpl>());
  auto screen = std::make_shared<FilterSummaryViewController>(adapter, in_.genericScheduler);
  screen->viewPurpose = ViewPurpose::inspect;
  return screen;
}

std::shared_ptr<ManageFiltersAdapter> KeyListWiring::makeManageFiltersAdapter() const {
  return std::make_shared<ManageFiltersAdapter>(
      in_.genericScheduler, in_.networkScheduler, in_.filters(), in_.listSettings, in_.listPermissions,
      std::make_shared<PrebuiltFilterBuilderImpl>(in_.statuses(), in_.networkScheduler), in_.entityIdGenerator);
}

std::shared_ptr<ManageFiltersViewController> KeyListWiring::makeManageFiltersViewController(
    std::function<std::shared_ptr<CreateFilterViewController>()> createFilter) const {
  return std::make_shared<ManageFiltersViewController>(makeManageFiltersAdapter(), in_.genericScheduler,
                                                       std::move(createFilter));
}

// The list holds its editor's wiring weakly: a list left open does not keep the factory.
std::shared_ptr<ManageFiltersViewController> KeyListWiring::makeManageFiltersViewController() const {
  auto weak = weakly();
  return makeManageFiltersViewController(lazyRead(weak, &KeyListWiring::makeCreateFilterViewController));
}

}  // namespace tavrine
