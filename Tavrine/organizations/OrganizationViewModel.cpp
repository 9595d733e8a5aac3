/*
 * Converts an organisation between its stored map, its record and its view model, and gives these
 * values their copies, equality and hashes. Reading goes from the map through initFromDictionary
 * to toViewModel, which resolves the address's country; saving runs the other way through
 * toDbModel and toDictionary. The changing methods work on a copy and leave the original alone.
 * Whether creationDate equals modifiedDate is the sign by which saving tells a new organisation
 * from an existing one, so each step that sets a date matters there.
 */
#include "Tavrine/organizations/OrganizationViewModel.h"

#include "Tavrine/organizations/ProjectsUnderOrganization.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

namespace docdb = platform::docdb;

namespace {

// Used for the settings that are on by default: a missing key and a value that is not a boolean,
// such as the text "false", both give true.
bool flagOrTrue(const docdb::Map& map, std::string_view key) {
  const auto* value = fields::find(map, key);
  const bool* flag = value ? value->ifBoolean() : nullptr;
  return flag ? *flag : true;
}

// Formats in UTC and drops the nanoseconds, so 1700000000 seconds give 2023-11-14 22:13:20 +0000.
// That is 25 characters plus the terminator, which fits the buffer.
std::string dateText(const docdb::Timestamp& t) {
  // The standard form: date, time and offset.
  const std::time_t seconds = static_cast<std::time_t>(t.seconds());
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return buffer;
}

}  // namespace

docdb::Map OrganizationDbModel::toDictionary() const {
  docdb::Map map{{"id", id},
                 {"name", name},
                 {"stripeCustomerId", stripeCustomerId},
                 {"creationDate", creationDate},
                 {"modifiedDate", modifiedDate},
                 {"modifiedBy", modifiedBy},
                 {"createdBy", createdBy},
                 {"isDeleted", isDeleted},
                 {"tagsHaveColors", tagsHaveColors},
                 {"autoAddCountry", automaticallyAddCountries}};
  // The key is left out rather than written as null. As saving replaces the whole document, an
  // address that was removed also disappears from the store.
  if (address) map.emplace("address", address->toDictionary());
  return map;
}

OrganizationDbModel OrganizationDbModel::initFromDictionary(const docdb::Map& map) {
  OrganizationDbModel o;
  o.id = record::text(map, "id");
  o.name = record::text(map, "name");
  o.stripeCustomerId = record::text(map, "stripeCustomerId");
  if (const auto* address = fields::map(map, "address")) o.address = AddressDbModel::initFromDictionary(*address);
  o.tagsHaveColors = flagOrTrue(map, "tagsHaveColors");
  o.automaticallyAddCountries = flagOrTrue(map, "autoAddCountry");
  o.modifiedDate = record::timestamp(map, "modifiedDate");
  o.creationDate = record::timestamp(map, "creationDate");
  o.createdBy = record::text(map, "createdBy", fallbackUserId);
  o.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  o.isDeleted = record::flag(map, "isDeleted");
  return o;
}

OrganizationViewModel OrganizationDbModel::toViewModel(const LegacyCountryProvider& countries) const {
  OrganizationViewModel vm;
  vm.id = id;
  vm.name = name;
  vm.stripeCustomerId = stripeCustomerId;
  if (address) vm.address = address->toViewModel(countries);
  vm.tagsHaveColors = tagsHaveColors;
  vm.automaticallyAddCountries = automaticallyAddCountries;
  vm.modifiedDate = modifiedDate;
  vm.creationDate = creationDate;
  vm.createdBy = createdBy;
  vm.modifiedBy = modifiedBy;
  vm.isDeleted = isDeleted;
  return vm;
}

OrganizationViewModel OrganizationViewModel::initEmpty() {
  OrganizationViewModel o;
  // The clock is read once and the value copied. Two readings could differ, and saving would then
  // treat the organisation as existing and write no owner membership.
  o.creationDate = docdb::Timestamp::now();
  o.modifiedDate = o.creationDate;
  return o;
}

OrganizationDbModel OrganizationViewModel::toDbModel() const {
  OrganizationDbModel r;
  r.id = id;
  r.name = name;
  r.stripeCustomerId = stripeCustomerId;
  if (address) r.address = address->toDbModel();
  r.tagsHaveColors = tagsHaveColors;
  r.automaticallyAddCountries = automaticallyAddCountries;
  r.modifiedDate = modifiedDate;
  r.creationDate = creationDate;
  r.createdBy = createdBy;
  r.modifiedBy = modifiedBy;
  r.isDeleted = isDeleted;
  return r;
}

OrganizationViewModel OrganizationViewModel::markedDeleted(const std::string& userId) const {
  OrganizationViewModel copy = *this;
  // Keeps the user and time of the first deletion when it is repeated.
  if (copy.isDeleted) return copy;
  copy.isDeleted = true;
  copy.modifiedBy = userId;
  copy.modifiedDate = docdb::Timestamp::now();
  copy.highlightedText = {};
  return copy;
}

OrganizationViewModel OrganizationViewModel::withStripeCustomerId(const std::string& customerId,
                                                                  const docdb::Timestamp& date) const {
  OrganizationViewModel copy = *this;
  copy.stripeCustomerId = customerId;
  copy.modifiedDate = date;
  return copy;
}

std::string OrganizationViewModel::debugDescription() const {
  return "id: " + id + ", name: " + name + ", stripe customer id: " + stripeCustomerId +
         ", modifiedDate: " + dateText(modifiedDate) + ", modifiedBy: " + modifiedBy +
         ", creationDate: " + dateText(creationDate) + ", createdBy: " + createdBy +
         ", isDeleted: " + (isDeleted ? "true" : "false");
}

}  // namespace tavrine

namespace {
void hashOrganizationDate(std::size_t& h, const platform::docdb::Timestamp& t) {
  tavrine::hashCombine(h, t.seconds());
  tavrine::hashCombine(h, t.nanoseconds());
}
}  // namespace

// Takes in the same fields as the defaulted equality. A field added to the record belongs here
// too; hashing something equality ignores would give equal values different hashes.
std::size_t std::hash<tavrine::OrganizationDbModel>::operator()(const tavrine::OrganizationDbModel& o) const {
  std::size_t h = tavrine::hashOf(o.id, o.name, o.stripeCustomerId, o.address, o.tagsHaveColors,
                                  o.automaticallyAddCountries);
  hashOrganizationDate(h, o.modifiedDate);
  hashOrganizationDate(h, o.creationDate);
  tavrine::hashCombine(h, o.createdBy);
  tavrine::hashCombine(h, o.modifiedBy);
  tavrine::hashCombine(h, o.isDeleted);
  return h;
}

// highlightedText is part of both hash and equality, so one organisation with and without a search
// highlight counts as two different values.
std::size_t std::hash<tavrine::OrganizationViewModel>::operator()(const tavrine::OrganizationViewModel& o) const {
  std::size_t h = tavrine::hashOf(o.id, o.name, o.stripeCustomerId, o.highlightedText, o.address, o.tagsHaveColors,
                                  o.automaticallyAddCountries);
  hashOrganizationDate(h, o.modifiedDate);
  hashOrganizationDate(h, o.creationDate);
  tavrine::hashCombine(h, o.createdBy);
  tavrine::hashCombine(h, o.modifiedBy);
  tavrine::hashCombine(h, o.isDeleted);
  return h;
}

std::size_t std::hash<tavrine::ProjectsUnderOrganization>::operator()(
    const tavrine::ProjectsUnderOrganization& value) const {
  std::size_t h = std::hash<tavrine::OrganizationViewModel>()(value.org);
  tavrine::hashCombine(h, value.projects.size());
  for (const auto& project : value.projects) tavrine::hashCombine(h, std::hash<tavrine::ProjectViewModel>()(project));
  return h;
}

namespace tavrine {

OrganizationViewModel::OrganizationViewModel(const OrganizationViewModel&) = default;
// std::vector moves its elements on growth when the move cannot throw and copies them otherwise,
// so noexcept here matters for lists of organisations.
OrganizationViewModel::OrganizationViewModel(OrganizationViewModel&&) noexcept = default;
OrganizationViewModel& OrganizationViewModel::operator=(const OrganizationViewModel&) = default;
OrganizationViewModel& OrganizationViewModel::operator=(OrganizationViewModel&&) noexcept = default;
OrganizationViewModel::~OrganizationViewModel() = default;
bool operator==(const OrganizationViewModel&, const OrganizationViewModel&) = default;

}  // namespace tavrine

// Matches the extern template in the header, which keeps other units from compiling the vector's
// members themselves. Instantiating the whole class compiles all its members, including resize, so
// the type has to stay default constructible and copyable.
template class std::vector<tavrine::OrganizationViewModel>;
