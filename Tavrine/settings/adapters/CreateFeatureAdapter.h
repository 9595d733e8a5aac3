#pragma once
// The form of the create-feature screen: a feature's name, whether it is available
// or not available in the countries that follow, and those countries, picked with a
// country picker. It never writes the database: saves go out on
// entityModificationRelay, deletions (the feature marked deleted) on
// didIndicateToDeleteEntityRelay, for the features list to store.
//
// Threads: the cells call in on the GUI thread, picked countries arrive on the
// generic scheduler; the form values sit behind one lock. Create with make_shared.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CountryDatabase/Country.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/ui_kit/CreateNewEntityDelegate.h"
#include "Tavrine/scope/FieldsFormAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"

namespace tavrine {

// What the user typed; the form reads and writes it under its lock.
struct FeatureFormFields {
  std::string name;
  std::vector<TavrineCountry> countries{TavrineCountry::worldwide()};
  FeatureAvailability availability = FeatureAvailability::available;
};

class CreateFeatureAdapter : public EntityFormAdapter<FeatureViewModel, CreateFeatureSection, FeatureFormFields>,
                             public EntityNameDelegate,
                             public MultiChoiceDelegate,
                             public SingleCountrySelectionDelegate,
                             public CreateNewEntityDelegate {
 public:
  CreateFeatureAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<PermissionResolver> permissionResolver,
                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                       std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                       const LegacyCountryProvider& legacyCountryProvider);
  ~CreateFeatureAdapter() override;

  const LegacyCountryProvider& legacyCountryProvider;
  const platform::rx::PublishRelay<CountrySelectionConfig> didRequestToAddOrRemoveCountries;
  const platform::rx::PublishSubject<std::vector<TavrineCountry>> didSelectCountries;
  const platform::rx::PublishSubject<std::vector<std::shared_ptr<const countries::Country>>> didSelectCountriesNew;

  // ---- the form values (locked)
  std::string formFeatureName() const;
  std::vector<TavrineCountry> formSelectedCountries() const;
  FeatureAvailability formFeatureAvailability() const;

  // The feature to edit (none: a new one).
  void configure(const std::optional<FeatureViewModel>& feature, bool reload);
  void requestCountrySelection();
  void applySelectedCountries(const std::vector<TavrineCountry>& picked);
  std::vector<TavrineCountry> countriesFromPickedCountries(
      const std::vector<std::shared_ptr<const countries::Country>>& picked) const;
  FeatureViewModel buildFeature(bool isDeleted);
  // Every row but the country rows may be selected.
  static bool shouldSelectItem(IndexPath path) {
    return path.section != static_cast<int>(CreateFeatureSection::selectedCountries);
  }

  // ---- the form framework
  EntityType entityType() const override { return EntityType::feature; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreateFeatureSection::saveFeature), 0};
  }
  void bindForm() override;
  std::vector<AnyHashable> items(CreateFeatureSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  FeatureViewModel buildEntity(bool isDeleted) override { return buildFeature(isDeleted); }

  // ---- the cells
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didSelectChoice(int index, const AnyHashable& identifier) override;
  void didTapOnInfo(int, const AnyHashable&) override {}
  void didSelectCountry(const TavrineCountry&) override {}
  void didDeselectCountry(const TavrineCountry&) override {}
  void didRequestToModifyCountries() override { requestCountrySelection(); }
  void didRequestToCreateNewEntity() override { requestCountrySelection(); }
  void didRequestToCreateEphemeralEntity() override {}

 private:
  using Fields = FeatureFormFields;
  std::shared_ptr<CreateFeatureAdapter> self();
};

}  // namespace tavrine
