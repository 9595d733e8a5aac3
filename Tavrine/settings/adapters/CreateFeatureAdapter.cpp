/*
 * Holds the values of one feature while it is created or edited, turns them into table rows and
 * builds the finished FeatureViewModel. configure fills the locked fields and sets create or
 * update mode, on which the id row, the delete row and buildFeature depend. Typed names, the
 * availability segment and picked countries change those fields and then run validateForm, so the
 * save row follows the form. requestCountrySelection sends a config out for the country picker,
 * and the answer returns through one of two subjects that bindForm subscribes to.
 */
#include "Tavrine/settings/adapters/CreateFeatureAdapter.h"

#include <algorithm>
#include <cctype>

#include "Tavrine/settings/SettingsRows.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using Section = CreateFeatureSection;

// The country provider is kept by reference and not owned, so it must outlive the adapter.
CreateFeatureAdapter::CreateFeatureAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                           std::shared_ptr<PermissionResolver> permissionResolver,
                                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                           std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                           const LegacyCountryProvider& countries)
    : EntityFormAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      legacyCountryProvider(countries) {}

// Works only while a shared_ptr owns the adapter; otherwise shared_from_this throws
// std::bad_weak_ptr, so bindForm can't run from the constructor.
std::shared_ptr<CreateFeatureAdapter> CreateFeatureAdapter::self() {
  return std::static_pointer_cast<CreateFeatureAdapter>(shared_from_this());
}

std::string CreateFeatureAdapter::formFeatureName() const { return withFields([](Fields& f) { return f.name; }); }
std::vector<TavrineCountry> CreateFeatureAdapter::formSelectedCountries() const {
  return withFields([](Fields& f) { return f.countries; });
}
FeatureAvailability CreateFeatureAdapter::formFeatureAvailability() const {
  return withFields([](Fields& f) { return f.availability; });
}

namespace {

bool containsWorldwide(const std::vector<TavrineCountry>& countries) {
  return std::find(countries.begin(), countries.end(), TavrineCountry::worldwide()) != countries.end();
}

// Keeps the first of equal countries and the given order: {FR, DE, FR} becomes {FR, DE}.
std::vector<TavrineCountry> withoutRepeats(const std::vector<TavrineCountry>& countries) {
  std::vector<TavrineCountry> out;
  for (const auto& c : countries)
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  return out;
}

}  // namespace

void CreateFeatureAdapter::configure(const std::optional<FeatureViewModel>& feature, bool reload) {
  if (!feature) {
    setDefaultValues();
    // Fields{} brings back an empty name, available and worldwide, so a new feature lacks only a
    // name to be valid.
    withFields([](Fields& f) { f = Fields{}; });
    setTransactionMode(TransactionMode::create);
  } else {
    setRegisteredEntity(*feature);
    withFields([&](Fields& f) {
      f.name = feature->name;
      f.countries = withoutRepeats(feature->availableIn);
      f.availability = feature->availability;
    });
    setTransactionMode(TransactionMode::update);
  }
  if (reload) reloadViewRelay.accept(true);
}

void CreateFeatureAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // The callbacks hold a weak pointer, because a strong one stored in the adapter's own disposeBag
  // would keep the adapter alive. One that runs after destruction finds lock() empty and does
  // nothing.
  std::weak_ptr<CreateFeatureAdapter> weak = self();
  formReadySubject.asObservable()
      .take(1)
      .observeOn(genericScheduler)
      .subscribe([weak](const rx::Unit&) {
        if (auto s = weak.lock()) s->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
  didSelectCountries.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const std::vector<TavrineCountry>& picked) {
        if (auto s = weak.lock()) s->applySelectedCountries(picked);
      })
      .disposed(disposeBag);
  didSelectCountriesNew.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const std::vector<std::shared_ptr<const countries::Country>>& picked) {
        if (auto s = weak.lock()) s->applySelectedCountries(s->countriesFromPickedCountries(picked));
      })
      .disposed(disposeBag);
}

// ---- rows

std::vector<platform::ui::AnyHashable> CreateFeatureAdapter::items(Section section) {
  const bool canEdit = canUserEditEntity();
  const UserInteractionStatus status = userInteractionStatusForEntity();
  // One copy of the fields serves the whole call, so a section's rows agree with each other even
  // if picked countries arrive on the other thread meanwhile.
  const Fields f = withFields([](Fields& fields) { return fields; });
  const bool available = f.availability == FeatureAvailability::available;
  switch (section) {
    case Section::featureId:
      if (transactionMode() != TransactionMode::update) return {};
      return {AnyHashable(entityIdRow(registeredEntity().id))};
    case Section::featureName:
      return {AnyHashable(
          EntityNameViewModel{f.name, localized("feature_name_placeholder"), TextFieldPurpose::name, status})};
    case Section::availabilitySegment:
      // Segment 0 is available and 1 is not available; didSelectChoice reads the index the same
      // way, so the two must change together.
      return {AnyHashable(TwoChoiceViewModel("", localized("title_available"), localized("title_not_available"),
                                             std::nullopt, std::nullopt, available ? 0 : 1, false, status))};
    case Section::availabilityExplanation: {
      FooterViewModel footer = calloutFooter(
          localized(available ? "feature_available_notification" : "feature_not_available_notification"));
      footer.shouldIncludeTopAndBottomPadding = false;
      return {AnyHashable(footer)};
    }
    case Section::selectedCountries: {
      std::vector<AnyHashable> rows;
      for (const auto& c : f.countries)
        rows.emplace_back(CountrySelectionViewModel::make(c, false, false, true, std::nullopt, canEdit, status));
      return rows;
    }
    case Section::addAnotherCountrySection:
      if (!canEdit) return {};
      return {AnyHashable(CreateNewViewModel{
          localized("add_or_remove_countries_title"), "icon_add_another",
          localized(available ? "add_another_country_body" : "add_another_country_body_reverse"), EntityType::country,
          std::nullopt, false})};
    case Section::saveFeature:
      if (!canEdit || runningInMac) return {};
      return {AnyHashable(saveRow(validFormRelay().value()))};
    case Section::deleteSection:
      if (transactionMode() != TransactionMode::update || !canEdit || runningInMac) return {};
      return {AnyHashable(EntityDeleteViewModel::standard())};
  }
  return {};
}

// The numbers are CreateFeatureSection values cast to int, so reordering that enum means
// renumbering here. Section 1 falls to the default, the name cell.
std::string CreateFeatureAdapter::reuseIdentifier(IndexPath path) const {
  switch (path.section) {
    case 0: return "EntityIdCCell";
    case 2: return "SegmentedControlCCell";
    case 3: return "FooterCCell";
    case 4: return "CountryCRow";
    case 5: return "CreateNewCCell";
    case 6: return "EntitySaveCCell";
    case 7: return "EntityDeleteCCell";
    default: return "EntityNameCCell";
  }
}

// ---- editing

void CreateFeatureAdapter::validateForm() {
  const Fields f = withFields([](Fields& fields) { return fields; });
  // A name of only spaces passes, an empty country list does not. Validity is published before the
  // refresh because items builds the save row from the current value of validFormRelay.
  publishValidity(!f.name.empty() && !f.countries.empty());
  refreshSectionItems(Section::saveFeature);
}

void CreateFeatureAdapter::didChangeName(const std::string& text, TextFieldPurpose) {
  withFields([&](Fields& f) { f.name = text; });
  refreshSectionItems(Section::featureName);
  validateForm();
}

// With the default fields, index 1 empties {worldwide} and the form turns invalid until a country
// is picked; index 0 then puts worldwide back. A list such as {FR} survives both switches and only
// changes its meaning. Any other index leaves the fields alone but still reloads and validates.
void CreateFeatureAdapter::didSelectChoice(int index, const AnyHashable&) {
  withFields([&](Fields& f) {
    if (index == 1) {
      f.availability = FeatureAvailability::notAvailable;
      if (containsWorldwide(f.countries)) f.countries.clear();
    } else if (index == 0) {
      f.availability = FeatureAvailability::available;
      if (f.countries.empty()) f.countries = {TavrineCountry::worldwide()};
    }
  });
  reloadViewRelay.accept(true);
  validateForm();
}

void CreateFeatureAdapter::requestCountrySelection() {
  const ProjectViewModel project = currentProject();
  CountrySelectionConfig config;
  config.canMultiSelect = true;
  // Worldwide is offered only for an available feature, in step with didSelectChoice, which drops
  // it on the switch to not available.
  config.shouldShowWorldWide = formFeatureAvailability() == FeatureAvailability::available;
  // A project limited to certain countries narrows the picker to them and says why; with an empty
  // list the config keeps its default roster.
  if (!project.softwareAvailability.empty()) {
    config.countryRoster = {project.softwareAvailability.begin(), project.softwareAvailability.end()};
    config.rosterJustification = localized("limited_country_list");
  }
  config.autoDismiss = false;
  config.previouslySelectedCountries = formSelectedCountries();
  didRequestToAddOrRemoveCountries.accept(config);
}

void CreateFeatureAdapter::applySelectedCountries(const std::vector<TavrineCountry>& picked) {
  std::vector<TavrineCountry> chosen;
  // Worldwide swallows the rest: {DE, worldwide, FR} is stored as {worldwide}. Other picks are
  // sorted before the lock is taken. An empty pick is stored too, and validateForm then reports
  // the form invalid.
  if (containsWorldwide(picked)) {
    chosen = {TavrineCountry::worldwide()};
  } else {
    chosen = picked;
    sortCountriesByLocalizedName(chosen);
  }
  withFields([&](Fields& f) { f.countries = chosen; });
  reloadSectionRelay.accept(Section::selectedCountries);
  validateForm();
}

std::vector<TavrineCountry> CreateFeatureAdapter::countriesFromPickedCountries(
    const std::vector<std::shared_ptr<const countries::Country>>& picked) const {
  std::vector<TavrineCountry> out;
  for (const auto& c : picked) {
    if (!c) continue;
    std::string code = c->alpha2Code();
    // The lambda takes unsigned char because std::toupper is undefined for negative char values.
    // The lookup then uses the upper-case code, "FR" for "fr".
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char ch) { return std::toupper(ch); });
    const auto& known = legacyCountryProvider.allKnownCountries();
    if (auto it = known.find(code); it != known.end()) {
      out.push_back(it->second);
    } else {
      // A code missing from the map still yields an entry, worldwide for "_W" and the unknown
      // country for the rest, so only null picks shorten the list.
      out.push_back(code == "_W" ? TavrineCountry::worldwide() : TavrineCountry::unknownCountry());
    }
  }
  return out;
}

// ---- building and reporting

FeatureViewModel CreateFeatureAdapter::buildFeature(bool isDeleted) {
  const auto now = platform::docdb::Timestamp::now();
  const FeatureViewModel edited = registeredEntity();
  const Fields f = withFields([](Fields& fields) { return fields; });
  const std::string userId = signedInUser().id;
  const bool creating = transactionMode() == TransactionMode::create;
  FeatureViewModel feature;
  // An edited feature keeps its id, creation date and creator. A new one takes an id from the
  // generator, the signed-in user as creator and the same instant for both dates. The project is
  // the current one in either mode.
  feature.id = creating ? entityIdGenerator->newDocumentId() : edited.id;
  feature.projectId = currentProject().id;
  feature.name = f.name;
  feature.availability = f.availability;
  feature.availableIn = f.countries;
  feature.creationDate = creating ? now : edited.creationDate;
  feature.modifiedDate = now;
  feature.createdBy = creating ? userId : edited.createdBy;
  feature.modifiedBy = userId;
  feature.isDeleted = isDeleted;
  return feature;
}

CreateFeatureAdapter::~CreateFeatureAdapter() = default;

}  // namespace tavrine
