/*
 * Moves an order between its stored and its typed form and derives values from it. A stored map
 * goes through initFromDictionary, which puts defaults in place of missing or mistyped fields, and
 * then toViewModel, which turns text and numbers into languages, amounts and enum values;
 * toDbModel and toDictionary lead back. Changes to an existing order are made on a copy that is
 * returned, so the original stays as it was. The remaining functions work on a finished view model
 * and give its key lock, hash, share of completed jobs and state text.
 */
#include "Tavrine/orders/OrderViewModel.h"

#include <cctype>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

namespace {

// The pointer leads into the map itself, so it is valid only while the map lives and the entry
// stays. Null means the key is absent.
const Value* find(const Map& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// A missing key, a value of another kind and a stored 0 all give 0, so a caller cannot tell them
// apart.
std::int64_t integer(const Map& map, const char* key) {
  const Value* v = find(map, key);
  const std::int64_t* n = v ? v->ifInteger() : nullptr;
  return n ? *n : 0;
}

// An array taken only when every element has the kind; else none.
template <class T, class Get>
std::vector<T> uniformArray(const Map& map, const char* key, Get get) {
  std::vector<T> out;
  const Value* v = find(map, key);
  if (!v || !v->ifArray()) return out;
  for (const auto& element : *v->ifArray()) {
    // get returns a pointer into the element, or null when the element is of another kind.
    const auto* item = get(element);
    // Returning out here would let a list of "fr" and 3 read as "fr" alone; the new empty list
    // drops what was already gathered.
    if (!item) return {};
    out.push_back(*item);
  }
  return out;
}

// The same all-or-nothing rule for the values of a map: one language part that is not a map leaves
// the order with no parts at all.
template <class T, class Get>
std::map<std::string, T> uniformMap(const Map& map, const char* key, Get get) {
  std::map<std::string, T> out;
  const Value* v = find(map, key);
  if (!v || !v->ifMap()) return out;
  for (const auto& [name, element] : *v->ifMap()) {
    const auto* item = get(element);
    if (!item) return {};
    out.emplace(name, *item);
  }
  return out;
}

const Map& mapOrEmpty(const Map& map, const char* key) {
  // Static, because a reference is returned and must outlive the call.
  static const Map empty;
  const Value* v = find(map, key);
  return v && v->ifMap() ? *v->ifMap() : empty;
}

// Codes match by exact case, so "eur" is not EUR and gives the default currency.
SupportedCurrency currencyOf(const std::string& raw) { return fromRaw<SupportedCurrency>(raw).value_or(defaultCurrency); }

}  // namespace

// Numbers other than 0 and 1 give no type, which leaves the choice of a fallback to the caller.
std::optional<InvoiceFileType> invoiceFileTypeFromRaw(int raw) {
  if (raw == 0) return InvoiceFileType::pdf;
  if (raw == 1) return InvoiceFileType::image;
  return std::nullopt;
}

// The keys here must be the ones initFromDictionary reads. A key renamed on one side alone would
// read back as its default without any error.
Map OrderDbModel::toDictionary() const {
  Array snapshots;
  for (const auto& s : keySnapshots) snapshots.push_back(s.toDictionary());
  Map languages;
  for (const auto& [key, part] : translationsByLanguage) languages[key] = part.toDictionary();
  Map cloned;
  for (const auto& [from, to] : clonedLanguages) cloned[from] = to;
  Map map{{"id", id},
          {"orgId", orgId},
          {"projectId", projectId},
          {"serviceProviderOrderId", serviceProviderOrderId},
          {"authorizedPaymentId", authorizedPaymentId},
          {"keySnapshots", std::move(snapshots)},
          {"requestedTranslations", Array(requestedTranslations.begin(), requestedTranslations.end())},
          {"translationsByLanguage", std::move(languages)},
          {"addons", Array(addons.begin(), addons.end())},
          {"keyCount", keyCount},
          {"wordCount", wordCount},
          {"amount", amount},
          {"currency", currency},
          {"usdAmount", usdAmount},
          {"serviceCost", serviceCost},
          {"serviceCurrency", serviceCurrency},
          {"usdServiceCost", usdServiceCost},
          {"billingAddress", billingAddress.toDictionary()},
          {"brief", brief},
          {"status", status},
          {"confirmationCode", confirmationCode},
          {"orderedBy", orderedBy},
          {"paymentMethod", paymentMethod.toDictionary()},
          {"eta", eta},
          {"serviceProvider", serviceProvider},
          {"clonedLanguages", std::move(cloned)},
          {"languageMappings", languageMappings.toDictionary()},
          {"creationDate", creationDate},
          {"modifiedDate", modifiedDate},
          {"createdBy", createdBy},
          {"modifiedBy", modifiedBy},
          {"isDeleted", isDeleted}};
  // Unset optionals leave no key at all, so the record can tell an unset amountOwed from one of
  // zero.
  if (emailOfOrderedBy) map["emailOfOrderedBy"] = *emailOfOrderedBy;
  if (completionDate) map["completionDate"] = *completionDate;
  if (amountOwed) map["amountOwed"] = *amountOwed;
  return map;
}

// Fields are read independently, so a damaged one takes its default and the others survive. No
// result says that a default was used.
OrderDbModel OrderDbModel::initFromDictionary(const Map& map) {
  OrderDbModel r;
  r.id = record::text(map, "id", fallbackEntityId);
  r.orgId = record::text(map, "orgId", fallbackOrgId);
  r.projectId = record::text(map, "projectId", fallbackProjectId);
  r.serviceProviderOrderId = record::text(map, "serviceProviderOrderId");
  r.authorizedPaymentId = record::text(map, "authorizedPaymentId");
  // The kinds are checked for the whole array before the first snapshot is parsed, so one stray
  // value leaves the order without snapshots.
  for (const auto& m : uniformArray<Map>(map, "keySnapshots", [](const Value& v) { return v.ifMap(); })) {
    r.keySnapshots.push_back(KeySnapshot::fromDictionary(m));
  }
  r.requestedTranslations =
      uniformArray<std::string>(map, "requestedTranslations", [](const Value& v) { return v.ifString(); });
  for (const auto& [key, m] : uniformMap<Map>(map, "translationsByLanguage", [](const Value& v) { return v.ifMap(); })) {
    r.translationsByLanguage.emplace(key, LangOrderDbModel::initFromDictionary(m));
  }
  r.addons = uniformArray<std::int64_t>(map, "addons", [](const Value& v) { return v.ifInteger(); });
  r.keyCount = integer(map, "keyCount");
  r.wordCount = integer(map, "wordCount");
  // Amounts stay text at this stage and become decimals in toViewModel. A stored number, such as
  // 12, is not text and gives "0.0".
  r.amount = record::text(map, "amount", "0.0");
  r.currency = record::text(map, "currency");
  r.usdAmount = record::text(map, "usdAmount", "0.0");
  r.serviceCost = record::text(map, "serviceCost", "0.0");
  r.serviceCurrency = record::text(map, "serviceCurrency");
  r.usdServiceCost = record::text(map, "usdServiceCost", "0.0");
  // A missing address is read as an empty map, so the defaults come from the address's own reader
  // and not from here. The payment method and the mappings work the same way.
  r.billingAddress = BillingAddressDbModel::initFromDictionary(mapOrEmpty(map, "billingAddress"));
  r.brief = record::text(map, "brief");
  // 0 for a missing status names no OrderStatus; toViewModel turns it into completed.
  r.status = integer(map, "status");
  r.confirmationCode = record::text(map, "confirmationCode");
  r.orderedBy = record::text(map, "orderedBy");
  r.emailOfOrderedBy = record::optionalText(map, "emailOfOrderedBy");
  r.paymentMethod = PaymentMethodDbModel::initFromDictionary(mapOrEmpty(map, "paymentMethod"));
  r.eta = record::timestamp(map, "eta");
  r.completionDate = record::optionalTimestamp(map, "completionDate");
  r.amountOwed = record::optionalText(map, "amountOwed");
  r.serviceProvider = record::text(map, "serviceProvider", "gengo");
  r.clonedLanguages = uniformMap<std::string>(map, "clonedLanguages", [](const Value& v) { return v.ifString(); });
  r.languageMappings = LangMappingsDbModel::initFromDictionary(mapOrEmpty(map, "languageMappings"));
  r.creationDate = record::timestamp(map, "creationDate");
  r.modifiedDate = record::timestamp(map, "modifiedDate");
  r.createdBy = record::text(map, "createdBy", fallbackUserId);
  r.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  r.isDeleted = record::flag(map, "isDeleted");
  return r;
}

// Gives the raw values their types without failing: what cannot be matched is replaced or dropped
// field by field, as noted at the steps below.
OrderViewModel OrderDbModel::toViewModel(const LanguageProvider& languages, const CurrencyFormatter& formatter,
                                         const LegacyCountryProvider& countries) const {
  OrderViewModel o;
  o.id = id;
  o.orgId = orgId;
  o.projectId = projectId;
  o.serviceProviderOrderId = serviceProviderOrderId;
  o.authorizedPaymentId = authorizedPaymentId;
  o.keySnapshots = keySnapshots;
  // Each stored id yields one language, the unknown one if need be, so the list keeps its length
  // and order.
  for (const auto& localeId : requestedTranslations) o.requestedTranslations.push_back(resolveStoredLanguage(languages, localeId));
  for (const auto& [key, part] : translationsByLanguage) o.translationsByLanguage.emplace(key, part.toViewModel(languages, formatter));
  // Numbers that name no addon are skipped and repeats are kept: 37, 5, 37 gives two addons.
  for (auto raw : addons) {
    if (auto addon = fromRaw<OrderAddon>(raw)) o.addons.push_back(*addon);
  }
  o.keyCount = keyCount;
  o.wordCount = wordCount;
  // Takes the leading number and otherwise zero, so "12,75" becomes 12 and "abc" becomes 0.
  o.amount = Decimal::parseOrZero(amount);
  o.currency = currencyOf(currency);
  o.usdAmount = Decimal::parseOrZero(usdAmount);
  o.serviceCost = Decimal::parseOrZero(serviceCost);
  o.serviceCurrency = currencyOf(serviceCurrency);
  o.usdServiceCost = Decimal::parseOrZero(usdServiceCost);
  o.billingAddress = billingAddress.toViewModel(countries);
  o.brief = brief;
  // Unknown numbers, and the 0 of a missing status, count as completed and not as notStarted.
  o.status = fromRaw<OrderStatus>(status).value_or(OrderStatus::completed);
  o.confirmationCode = confirmationCode;
  o.paymentMethod = paymentMethod.toViewModel();
  o.orderedBy = orderedBy;
  o.emailOfOrderedBy = emailOfOrderedBy;
  o.eta = eta;
  for (const auto& [from, to] : clonedLanguages) {
    // Two stored ids can resolve to one language, as en-US and en_US do. The entry visited later
    // then replaces the earlier one.
    o.clonedLanguages.insert_or_assign(resolveStoredLanguage(languages, from), resolveStoredLanguage(languages, to));
  }
  GengoLanguageMappings mappings;
  for (const auto& [key, value] : languageMappings.gengoMappings) {
    // An entry that cannot be read, such as "fr" with the value "bad", gives nothing and is left
    // out, while the others stay.
    if (auto entry = LangMappingsDbModel::readEntry(key, value, languages, isGengoLanguageCode)) {
      mappings.insert_or_assign(entry->first, entry->second);
    }
  }
  o.languageMappings = ServiceProviderLanguageMappings::make(mappings, languageMappings.version);
  o.completionDate = completionDate;
  // Set stays set: unreadable text becomes an owed amount of zero, and orderStateText goes by
  // whether the value is present.
  if (amountOwed) o.amountOwed = Decimal::parseOrZero(*amountOwed);
  o.creationDate = creationDate;
  o.modifiedDate = modifiedDate;
  o.createdBy = createdBy;
  o.modifiedBy = modifiedBy;
  o.isDeleted = isDeleted;
  // appliedFilterViewModel and translationKeys have no counterpart in the record, so they keep
  // their defaults.
  return o;
}

OrderViewModel OrderViewModel::makeEmpty(const std::string& id) {
  // Read once, so that eta, creationDate and modifiedDate are exactly equal; separate calls could
  // differ.
  const Timestamp now = Timestamp::now();
  OrderViewModel o;
  o.id = id;
  o.billingAddress = BillingAddressViewModel::makeEmpty();
  o.status = OrderStatus::notStarted;
  o.languageMappings.version = "v1";
  o.eta = now;
  o.creationDate = now;
  o.modifiedDate = now;
  return o;
}

// Mirrors toViewModel field by field, so a new stored field needs a line in both. The filter and
// the translationKeys are not written.
OrderDbModel OrderViewModel::toDbModel() const {
  OrderDbModel r;
  r.id = id;
  r.orgId = orgId;
  r.projectId = projectId;
  r.serviceProviderOrderId = serviceProviderOrderId;
  r.authorizedPaymentId = authorizedPaymentId;
  r.keySnapshots = keySnapshots;
  for (const auto& language : requestedTranslations) r.requestedTranslations.push_back(language.id);
  for (const auto& [key, part] : translationsByLanguage) r.translationsByLanguage.emplace(key, part.toDbModel());
  for (auto addon : addons) r.addons.push_back(toRaw(addon));
  r.keyCount = keyCount;
  r.wordCount = wordCount;
  // The text drops trailing zeros, so an amount read as "12.50" is written as "12.5", which is the
  // same value.
  r.amount = amount.toString();
  r.currency = std::string(toRaw(currency));
  r.usdAmount = usdAmount.toString();
  r.serviceCost = serviceCost.toString();
  r.serviceCurrency = std::string(toRaw(serviceCurrency));
  r.usdServiceCost = usdServiceCost.toString();
  r.billingAddress = billingAddress.toDbModel();
  r.brief = brief;
  r.status = toRaw(status);
  r.confirmationCode = confirmationCode;
  r.orderedBy = orderedBy;
  r.emailOfOrderedBy = emailOfOrderedBy;
  r.paymentMethod = paymentMethod.toDbModel();
  r.eta = eta;
  r.completionDate = completionDate;
  if (amountOwed) r.amountOwed = amountOwed->toString();
  // Both sides are written as localeId, while requestedTranslations above takes id. On reading,
  // resolveStoredLanguage has to understand either form.
  for (const auto& [from, to] : clonedLanguages) r.clonedLanguages[from.localeId] = to.localeId;
  r.languageMappings = LangMappingsDbModel{languageMappings.gengoMappings, languageMappings.version};
  r.creationDate = creationDate;
  r.modifiedDate = modifiedDate;
  r.createdBy = createdBy;
  r.modifiedBy = modifiedBy;
  r.isDeleted = isDeleted;
  return r;
}

OrderViewModel OrderViewModel::markedDeleted(const std::string& userId) const {
  // An order already deleted comes back unchanged, which keeps the first user and time on record.
  if (isDeleted) return *this;
  OrderViewModel copy = *this;
  copy.isDeleted = true;
  copy.modifiedBy = userId;
  copy.modifiedDate = Timestamp::now();
  return copy;
}

// Replaces the method on a copy. Unlike markedDeleted, this and the two functions after it leave
// modifiedBy and modifiedDate alone, so a caller that wants them updated must do so itself.
OrderViewModel OrderViewModel::withPaymentMethod(PaymentMethodViewModel method) const {
  OrderViewModel copy = *this;
  copy.paymentMethod = std::move(method);
  return copy;
}

// The cost and its currency are set in one step, so the copy cannot pair a new cost with the old
// currency.
OrderViewModel OrderViewModel::withServiceProviderOrder(std::string serviceOrderId, Decimal cost,
                                                        SupportedCurrency costCurrency, Decimal usdCost) const {
  OrderViewModel copy = *this;
  copy.serviceProviderOrderId = std::move(serviceOrderId);
  copy.serviceCost = cost;
  copy.serviceCurrency = costCurrency;
  copy.usdServiceCost = usdCost;
  return copy;
}

OrderViewModel OrderViewModel::withAuthorizedPaymentId(std::string paymentId) const {
  OrderViewModel copy = *this;
  copy.authorizedPaymentId = std::move(paymentId);
  return copy;
}

// Takes the code from the first language part that names one, and the order's own currency if none
// does. Parts holding "" and "jpy" give "JPY". The result is text because a part may name a
// currency that SupportedCurrency lacks.
std::string OrderViewModel::amountCurrency() const {
  for (const auto& [locale, part] : translationsByLanguage) {
    if (part.currency.empty()) continue;
    std::string code = part.currency;
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast.
    for (auto& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code;
  }
  return std::string(toRaw(currency));
}

OrderKeyLock OrderViewModel::keyLock() const {
  // Filled by position, so the values must follow the field order of OrderKeyLock. The jobs start
  // empty and are added below.
  OrderKeyLock lock{projectId, confirmationCode, createdBy, keySnapshots, {}};
  for (const auto& [language, part] : translationsByLanguage) {
    // Adds one entry per job, so a key ordered in two languages appears twice. The excluded jobs
    // of a part are not included.
    for (const auto& [jobKey, job] : part.jobInfos) lock.jobs.push_back({job.keyId, job.localeId, job.pluralForm});
  }
  return lock;
}

// Orders that compare equal must hash alike, so a value may be mixed in only if the comparison
// looks at it too. The reverse need not hold: some fields enter in a shortened form, and different
// orders can share a hash. The mixing is done in a fixed sequence.
std::size_t OrderViewModel::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, id);
  hashCombine(seed, orgId);
  hashCombine(seed, projectId);
  hashCombine(seed, serviceProviderOrderId);
  hashCombine(seed, authorizedPaymentId);
  hashMix(seed, appliedFilterViewModel ? appliedFilterViewModel->hash() : 0);
  for (const auto& s : keySnapshots) hashMix(seed, s.hash());
  // Only the number of keys counts; orders whose keys differ but are equally many are told apart
  // by the comparison.
  hashMix(seed, translationKeys.size());
  for (const auto& l : requestedTranslations) hashCombine(seed, l);
  for (const auto& [key, part] : translationsByLanguage) {
    hashCombine(seed, key);
    hashMix(seed, part.hash());
  }
  for (auto a : addons) hashCombine(seed, toRaw(a));
  hashCombine(seed, keyCount);
  hashCombine(seed, wordCount);
  hashCombine(seed, amount);
  // Unset is mixed in as 0, and the added 1 keeps an amount whose hash is 0 from looking unset.
  hashMix(seed, amountOwed ? amountOwed->hash() + 1 : 0);
  hashCombine(seed, std::string(toRaw(currency)));
  hashCombine(seed, usdAmount);
  hashCombine(seed, serviceCost);
  hashCombine(seed, std::string(toRaw(serviceCurrency)));
  hashCombine(seed, usdServiceCost);
  hashCombine(seed, billingAddress);
  hashCombine(seed, brief);
  hashCombine(seed, toRaw(status));
  hashCombine(seed, confirmationCode);
  hashCombine(seed, paymentMethod);
  hashCombine(seed, orderedBy);
  hashCombine(seed, emailOfOrderedBy);
  // Whole seconds are enough for the hash. Two times within the same second collide here but still
  // compare as different.
  hashCombine(seed, eta.seconds());
  for (const auto& [from, to] : clonedLanguages) {
    hashCombine(seed, from);
    hashCombine(seed, to);
  }
  hashCombine(seed, languageMappings);
  // The added 1 keeps a completion at second 0 apart from no completion date.
  hashMix(seed, completionDate ? std::size_t(completionDate->seconds()) + 1 : 0);
  hashCombine(seed, creationDate.seconds());
  hashCombine(seed, modifiedDate.seconds());
  hashCombine(seed, createdBy);
  hashCombine(seed, modifiedBy);
  hashCombine(seed, isDeleted);
  hashCombine(seed, std::string("gengo"));
  return seed;
}

// Gives a share from 0 to 1, not a number out of 100, and weighs each job the same whatever its
// language or size.
float OrderPercentageCalculatorImpl::percentage(const OrderViewModel& order) const {
  std::size_t total = 0;
  std::size_t done = 0;
  for (const auto& [language, part] : order.translationsByLanguage) {
    for (const auto& [key, job] : part.jobInfos) {
      ++total;
      if (job.status == TranslationJobStatus::completed) ++done;
    }
  }
  // done cannot exceed total, so the other branch means that every job is completed or that there
  // are none; it also avoids dividing 0 by 0. Three of four jobs give 0.75.
  return done < total ? float(done) / float(total) : 1.0f;
}

}  // namespace tavrine

namespace tavrine {

// These are defined here and not in the class, so code that includes the header calls them and
// does not generate its own.
OrderViewModel::OrderViewModel(const OrderViewModel&) = default;
OrderViewModel::OrderViewModel(OrderViewModel&&) noexcept = default;
OrderViewModel& OrderViewModel::operator=(const OrderViewModel&) = default;
OrderViewModel& OrderViewModel::operator=(OrderViewModel&&) noexcept = default;
OrderViewModel::~OrderViewModel() = default;
// Compares every member, including those that are not stored. An order that holds a filter or
// translationKeys therefore differs from its copy read back from the record.
bool operator==(const OrderViewModel&, const OrderViewModel&) = default;

std::string orderStateText(const OrderViewModel& order) {
  // The presence of amountOwed decides, not its size: an owed amount of zero still gives the
  // unpaid text.
  if (!order.amountOwed) return localizedName(order.status);
  // The amount is shown in the currency the language parts name, with that currency's decimals and
  // rounded up, so 100.4 owed in JPY appears as 101.
  return platform::strings::localizedFormat(
      "order_placed_unpaid", {CurrencyFormatterImpl().format(*order.amountOwed, true, order.amountCurrency())});
}

}  // namespace tavrine
