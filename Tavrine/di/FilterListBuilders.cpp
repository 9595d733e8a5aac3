// The filters list with its prebuilt filters, and the filter editor's editors
// of list criteria and its summary: each call makes new screens with new
// adapters over the factory's providers.
#include <memory>

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyRecordStreams.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/PrebuiltFilters.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/CriterionRecordPickerViewController.h"
#include "Tavrine/filters/screens/FilterSummaryViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/modules/key/metadata/StatusProvider2.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "platform/rx/MainScheduler.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens filterListScreensCatalogued{
    {"filters", &ManageFiltersViewController::staticMetaObject},
    {"filter-criterion-picker", &CriterionRecordPickerViewController::staticMetaObject},
    {"filter-summary", &FilterSummaryViewController::staticMetaObject},
};

}  // namespace

namespace rx = platform::rx;

std::shared_ptr<CriterionRecordPickerViewController> DIFactory::makeCriterionRecordPicker(EntityType type) const {
  auto streams = std::make_shared<ProviderKeyRecordStreams>(statusProvider2(), platformProvider2(), tagProvider2(),
                                                            featureProvider2(), termProvider2(), milestoneProvider());
  const std::string projectId = userSettingsProvider->selectedProject().value_or(ProjectViewModel::makeEmpty()).id;
  using Picker = CriterionRecordPickerAdapter;
  Picker::RecordStream records;
  switch (type) {
    case EntityType::platform:
      records = Picker::streamOf<PlatformViewModel>([streams, projectId] { return streams->platforms(projectId); },
                                                    [](const PlatformViewModel& r) { return r.name; });
      break;
    case EntityType::tag:
      records = Picker::streamOf<TagViewModel>([streams, projectId] { return streams->tags(projectId); },
                                               [](const TagViewModel& r) { return r.name; });
      break;
    case EntityType::feature:
      records = Picker::streamOf<FeatureViewModel>([streams, projectId] { return streams->features(projectId); },
                                                   [](const FeatureViewModel& r) { return r.name; });
      break;
    case EntityType::milestone:
      records = Picker::streamOf<MilestoneViewModel>([streams, projectId] { return streams->milestones(projectId); },
                                                     [](const MilestoneViewModel& r) { return r.displayName(); });
      break;
    default: return nullptr;
  }
  auto adapter = std::make_shared<Picker>(type, rx::MainScheduler::instance(), std::move(records));
  return std::make_shared<CriterionRecordPickerViewController>(adapter, genericScheduler);
}

std::shared_ptr<FilterSummaryViewController> DIFactory::makeFilterSummaryViewController() const {
  auto adapter = std::make_shared<FilterSummaryAdapter>(rx::MainScheduler::instance(), std::make_shared<TextHighlighterImpl>());
  auto screen = std::make_shared<FilterSummaryViewController>(adapter, genericScheduler);
  screen->viewPurpose = ViewPurpose::inspect;
  return screen;
}

std::shared_ptr<ManageFiltersAdapter> DIFactory::makeManageFiltersAdapter() const {
  return std::make_shared<ManageFiltersAdapter>(
      genericScheduler, networkScheduler, filterProvider2(), account.userSettingsProvider, account.permissionResolver,
      std::make_shared<PrebuiltFilterBuilderImpl>(statusProvider2(), networkScheduler), entityIdGenerator);
}

std::shared_ptr<ManageFiltersViewController> DIFactory::makeManageFiltersViewController(
    std::function<std::shared_ptr<CreateFilterViewController>()> createFilter) const {
  return std::make_shared<ManageFiltersViewController>(makeManageFiltersAdapter(), genericScheduler, std::move(createFilter));
}

}  // namespace tavrine
