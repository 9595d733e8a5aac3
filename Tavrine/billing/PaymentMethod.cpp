/*
 * Turns a payment method into its stored map and back, hands the three fields to the view model,
 * and hashes both structs.
 */
#include "Tavrine/billing/PaymentMethod.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

namespace docdb = platform::docdb;

docdb::Map PaymentMethodDbModel::toDictionary() const {
  docdb::Map map{{"description", description}, {"isReusable", isReusable}};
  if (chargeDate) map["chargeDate"] = *chargeDate;
  return map;
}

PaymentMethodDbModel PaymentMethodDbModel::initFromDictionary(const docdb::Map& map) {
  return {record::text(map, "description"), record::flag(map, "isReusable"), record::optionalTimestamp(map, "chargeDate")};
}

PaymentMethodViewModel PaymentMethodDbModel::toViewModel() const { return {description, isReusable, chargeDate}; }

namespace {
// Serves both structs because they have the same three members; a field hashed here must exist in
// each of them.
template <class Method>
std::size_t paymentMethodHash(const Method& m) {
  std::size_t h = 0;
  hashCombine(h, m.description);
  hashCombine(h, m.isReusable);
  // Presence goes in first, so a missing date and a date of zero seconds and nanoseconds feed
  // different input to the hash.
  hashCombine(h, m.chargeDate ? 1 : 0);
  if (m.chargeDate) {
    hashCombine(h, m.chargeDate->seconds());
    hashCombine(h, m.chargeDate->nanoseconds());
  }
  return h;
}
}  // namespace

}  // namespace tavrine

std::size_t std::hash<tavrine::PaymentMethodViewModel>::operator()(const tavrine::PaymentMethodViewModel& m) const {
  return tavrine::paymentMethodHash(m);
}
std::size_t std::hash<tavrine::PaymentMethodDbModel>::operator()(const tavrine::PaymentMethodDbModel& m) const {
  return tavrine::paymentMethodHash(m);
}
