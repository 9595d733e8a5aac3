/*
 * Carries a feature between its three shapes: the stored map, the record and the view model.
 * Reading goes map, record, view model, with country codes resolved and sorted in the last step;
 * saving runs the same path backwards. The round trip normalizes data: codes come back in display
 * order, and an availability other than 1 comes back as the raw value of available. The hash, the
 * copy and move operations and the vector instantiation promised by the header are also defined
 * here.
 */
#include "Tavrine/projects/Feature.h"

#include <algorithm>
#include <memory>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/data/SoftDeletion.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/Constants.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace docdb = platform::docdb;

docdb::Map FeatureDbModel::toDictionary() const {
  return {{"id", id},
          {"projectId", projectId},
          {"name", name},
          {"alpha3CountryCodes", fields::stringArray(alpha3CountryCodes)},
          {"availability", availability},
          {"modifiedDate", modifiedDate},
          {"creationDate", creationDate},
          {"modifiedBy", modifiedBy},
          {"createdBy", createdBy},
          {"isDeleted", isDeleted}};
}

FeatureDbModel FeatureDbModel::initFromDictionary(const docdb::Map& map) {
  FeatureDbModel f;
  f.id = record::text(map, "id");
  f.projectId = record::text(map, "projectId");
  f.name = record::text(map, "name");
  f.availability = fields::integer(map, "availability");
  // The stored codes replace the default only when every element is a string. So ["USA", 5] leaves
  // {"_WW"} in place, as a missing key does, while an empty array is accepted and gives an empty
  // list.
  if (const auto* v = fields::find(map, "alpha3CountryCodes"); v && v->ifArray()) {
    std::vector<std::string> codes;
    bool allStrings = true;
    for (const auto& e : *v->ifArray()) {
      if (const auto* s = e.ifString()) {
        codes.push_back(*s);
      } else {
        allStrings = false;
        break;
      }
    }
    if (allStrings) f.alpha3CountryCodes = std::move(codes);
  }
  f.creationDate = record::timestamp(map, "creationDate");
  f.modifiedDate = record::timestamp(map, "modifiedDate");
  f.createdBy = record::text(map, "createdBy", fallbackUserId);
  f.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  f.isDeleted = record::flag(map, "isDeleted");
  return f;
}

void sortCountriesByLocalizedName(std::vector<TavrineCountry>& countries) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  // Without a collator the list keeps the order it came in; the caller is not told.
  if (U_FAILURE(status) || !collator) return;
  // Secondary strength ignores case but still tells accents apart: "a" equals "A", yet differs
  // from "á".
  collator->setStrength(icu::Collator::SECONDARY);
  // Stable, so countries whose names compare equal stay in their incoming order.
  std::stable_sort(countries.begin(), countries.end(), [&](const TavrineCountry& a, const TavrineCountry& b) {
    // A fresh status for each comparison, because ICU calls do nothing once they are handed a
    // failed one.
    UErrorCode s = U_ZERO_ERROR;
    return collator->compareUTF8(a.localizedName, b.localizedName, s) == UCOL_LESS;
  });
}

FeatureViewModel FeatureDbModel::toViewModel(const LegacyCountryProvider& countries) const {
  FeatureViewModel vm;
  vm.id = id;
  vm.projectId = projectId;
  vm.name = name;
  // Only 1 means not available. Any other stored number, say 7, reads as available, so an
  // unexpected value cannot fail the read.
  vm.availability = availability == 1 ? FeatureAvailability::notAvailable : FeatureAvailability::available;
  for (const auto& code : alpha3CountryCodes) vm.availableIn.push_back(countries.country(code));
  sortCountriesByLocalizedName(vm.availableIn);
  vm.creationDate = creationDate;
  vm.modifiedDate = modifiedDate;
  vm.createdBy = createdBy;
  vm.modifiedBy = modifiedBy;
  vm.isDeleted = isDeleted;
  return vm;
}

FeatureViewModel FeatureViewModel::makeEmpty() {
  FeatureViewModel f;
  // The id stays empty, so isEmpty() holds until the caller assigns one; projectId must be filled
  // in as well.
  f.availableIn = {TavrineCountry::worldwide()};
  // One clock reading serves both dates, so a new feature starts with them equal.
  f.creationDate = f.modifiedDate = docdb::Timestamp::now();
  return f;
}

FeatureDbModel FeatureViewModel::toDbModel() const {
  FeatureDbModel db;
  db.id = id;
  db.projectId = projectId;
  db.name = name;
  db.availability = toRaw(availability);
  // A new record already holds the default "_WW"; without the clear it would be stored ahead of
  // the real codes.
  db.alpha3CountryCodes.clear();
  for (const auto& c : availableIn) db.alpha3CountryCodes.push_back(c.alpha3Code);
  db.creationDate = creationDate;
  db.modifiedDate = modifiedDate;
  db.createdBy = createdBy;
  db.modifiedBy = modifiedBy;
  db.isDeleted = isDeleted;
  return db;
}

FeatureViewModel FeatureViewModel::markedDeleted(const std::string& userId) const { return markedDeletedCopy(*this, userId); }

std::string FeatureViewModel::availabilityText() const {
  return platform::strings::localized(availability == FeatureAvailability::notAvailable ? "not_available_in"
                                                                                         : "available_in");
}

}  // namespace tavrine

std::size_t std::hash<tavrine::FeatureViewModel>::operator()(const tavrine::FeatureViewModel& f) const {
  // Mixes the same ten fields that the defaulted equality compares, so equal features hash alike.
  // Never add something here that equality ignores.
  std::size_t h = 0;
  tavrine::hashCombine(h, f.id);
  tavrine::hashCombine(h, f.projectId);
  tavrine::hashCombine(h, f.name);
  tavrine::hashMix(h, static_cast<std::size_t>(f.availability));
  tavrine::hashCombine(h, f.availableIn);
  tavrine::hashCombine(h, f.creationDate);
  tavrine::hashCombine(h, f.modifiedDate);
  tavrine::hashCombine(h, f.createdBy);
  tavrine::hashCombine(h, f.modifiedBy);
  tavrine::hashCombine(h, f.isDeleted);
  return h;
}

namespace tavrine {

// Defaulted, so a new field is picked up without a change here. The noexcept moves let a growing
// vector move its features instead of copying them.
FeatureViewModel::FeatureViewModel(const FeatureViewModel&) = default;
FeatureViewModel::FeatureViewModel(FeatureViewModel&&) noexcept = default;
FeatureViewModel& FeatureViewModel::operator=(const FeatureViewModel&) = default;
FeatureViewModel& FeatureViewModel::operator=(FeatureViewModel&&) noexcept = default;
FeatureViewModel::~FeatureViewModel() = default;
bool operator==(const FeatureViewModel&, const FeatureViewModel&) = default;

}  // namespace tavrine

// Matches the extern template declaration in the header; units relying on that declaration would
// not link without it.
template class std::vector<tavrine::FeatureViewModel>;
