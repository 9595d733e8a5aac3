/*
 * Converts the parts of an order between three shapes: the document map, a record of plain strings
 * and numbers, and the typed view model. Reading goes from map to record to view model, and saving
 * goes back the same way; a language part converts its jobs and exclusions along with itself.
 * Values outside the known cases are settled only in the second reading step, so a record still
 * holds the text or number that was stored. The formatted amount exists only in the view model and
 * is worked out again whenever one is made from a record.
 */
#include "Tavrine/orders/OrderRecords.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::docdb::Map;
using platform::docdb::Value;

namespace {

// Gives the fallback both for a missing key and for a value that isn't an integer, so callers
// can't tell the two apart.
std::int64_t integer(const Map& map, const std::string& key, std::int64_t fallback = 0) {
  auto it = map.find(key);
  if (it == map.end()) return fallback;
  const std::int64_t* n = it->second.ifInteger();
  return n ? *n : fallback;
}

// A name that matches no plural form counts as other, the form that records without one also get.
PluralForm pluralFormOf(const std::string& raw) { return fromRaw<PluralForm>(raw).value_or(PluralForm::other); }

}  // namespace

std::string localizedName(OrderStatus status) {
  switch (status) {
    case OrderStatus::completed: return platform::strings::localized("completed");
    case OrderStatus::notStarted: return platform::strings::localized("not_started");
    case OrderStatus::inProgress: return platform::strings::localized("in_progress");
    case OrderStatus::closed: return platform::strings::localized("closed");
    case OrderStatus::caseOpened: return platform::strings::localized("case_opened");
  }
  // Reached only by a value outside the listed cases. With no default label, a compiler can warn
  // when a new status is left out of the switch.
  return {};
}

std::string_view statusId(OrderStatus status) {
  for (const auto& c : CodedEnumTable<OrderStatus>::cases) {
    if (c.value == status) return c.id;
  }
  // An empty view means that the table has no row for the status.
  return {};
}

KnownLanguage resolveStoredLanguage(const LanguageProvider& languages, const std::string& localeId) {
  // Relies on the provider having an answer for every id, with the unknown language standing for
  // ids it doesn't recognise.
  return *languages.languageForStoredLocaleId(localeId);
}

Map TranslationJobInfoDbModel::toDictionary() const {
  Map map{{"keyId", keyId},         {"localeId", localeId}, {"pluralForm", pluralForm},
          {"wordCount", wordCount}, {"amount", amount},     {"status", status}};
  // The key is written only when a translation is set, so a job without one stays distinct from a
  // job with an empty one.
  if (translation) map["translation"] = *translation;
  return map;
}

TranslationJobInfoDbModel TranslationJobInfoDbModel::initFromDictionary(const Map& map) {
  TranslationJobInfoDbModel job;
  job.keyId = record::text(map, "keyId");
  job.localeId = record::text(map, "localeId", KnownLanguage::unknownLocaleId);
  job.pluralForm = record::text(map, "pluralForm", "other");
  job.wordCount = integer(map, "wordCount");
  job.amount = record::text(map, "amount", "0");
  job.status = integer(map, "status");
  job.translation = record::optionalText(map, "translation");
  return job;
}

TranslationJobInfoViewModel TranslationJobInfoDbModel::toViewModel() const {
  // Initialised by position, so these values must follow the field order of the view model. An
  // unlisted status number such as 7 becomes other, and saving the job then writes 0, the number
  // of other.
  return {keyId,
          localeId,
          pluralFormOf(pluralForm),
          wordCount,
          Decimal::parseOrZero(amount),
          fromRaw<TranslationJobStatus>(status).value_or(TranslationJobStatus::other),
          translation};
}

TranslationJobInfoDbModel TranslationJobInfoViewModel::toDbModel() const {
  return {keyId, localeId, std::string(toRaw(pluralForm)), wordCount, amount.toString(), toRaw(status), translation};
}

Map ExcludedJobInfo::toDictionary() const {
  return Map{{"keyId", keyId},
             {"localeId", localeId},
             {"pluralForm", pluralForm},
             {"exclusionReason", exclusionReason},
             {"associatedOrderOrTaskId", associatedOrderOrTaskId}};
}

ExcludedJobInfo ExcludedJobInfo::initFromDictionary(const Map& map) {
  // Also positional. The fallbacks repeat the member defaults of the struct, so an empty map reads
  // as a default-constructed exclusion; change the two together.
  return {record::text(map, "keyId"), record::text(map, "localeId", KnownLanguage::unknownLocaleId),
          record::text(map, "pluralForm", "other"), integer(map, "exclusionReason"),
          record::text(map, "associatedOrderOrTaskId", "0")};
}

// Covers the same five fields that the defaulted equality compares, so equal exclusions hash
// alike.
std::size_t ExcludedJobInfo::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, keyId);
  hashCombine(seed, localeId);
  hashCombine(seed, pluralForm);
  hashCombine(seed, exclusionReason);
  hashCombine(seed, associatedOrderOrTaskId);
  return seed;
}

ExcludedJobInfo ExcludedJobInfoViewModel::toDbModel() const {
  return {keyId, localeId, std::string(toRaw(pluralForm)), toRaw(exclusionReason), associatedOrderOrTaskId};
}

Map LangOrderDbModel::toDictionary() const {
  Map jobs;
  // Jobs are stored as a map under their job number, whereas exclusions, which have no key of
  // their own, go into an array in list order.
  for (const auto& [key, job] : jobInfos) jobs[key] = job.toDictionary();
  platform::docdb::Array excluded;
  for (const auto& e : excludedJobs) excluded.push_back(e.toDictionary());
  Map map{{"langId", langId},
          {"amount", amount},
          {"currency", currency},
          {"usdAmount", usdAmount},
          {"jobInfos", std::move(jobs)},
          {"excludedJobs", std::move(excluded)},
          {"wordCount", wordCount},
          {"unitCost", unitCost},
          {"usdUnitCost", usdUnitCost}};
  // Left out when unset, which the reader takes as no source language.
  if (cloneFrom) map["cloneFrom"] = *cloneFrom;
  return map;
}

LangOrderDbModel LangOrderDbModel::initFromDictionary(const Map& map) {
  LangOrderDbModel record;
  record.langId = record::text(map, "langId");
  record.amount = record::text(map, "amount", "0");
  record.currency = record::text(map, "currency");
  record.usdAmount = record::text(map, "usdAmount", "0");
  // A missing or non-map "jobInfos" leaves the part without jobs. Inside it, an entry that isn't a
  // map is skipped and the others are still read.
  if (auto it = map.find("jobInfos"); it != map.end() && it->second.ifMap()) {
    for (const auto& [key, value] : *it->second.ifMap()) {
      if (const Map* job = value.ifMap()) record.jobInfos[key] = TranslationJobInfoDbModel::initFromDictionary(*job);
    }
  }
  for (const auto& e : record::maps(map, "excludedJobs")) record.excludedJobs.push_back(ExcludedJobInfo::initFromDictionary(e));
  record.wordCount = integer(map, "wordCount");
  record.unitCost = record::text(map, "unitCost", "0");
  record.usdUnitCost = record::text(map, "usdUnitCost", "0");
  record.cloneFrom = record::optionalText(map, "cloneFrom");
  return record;
}

LangOrderViewModel LangOrderDbModel::toViewModel(const LanguageProvider& languages,
                                                 const CurrencyFormatter& formatter) const {
  LangOrderViewModel part;
  part.language = resolveStoredLanguage(languages, langId);
  part.amount = Decimal::parseOrZero(amount);
  part.usdAmount = Decimal::parseOrZero(usdAmount);
  part.unitCost = Decimal::parseOrZero(unitCost);
  part.usdUnitCost = Decimal::parseOrZero(usdUnitCost);
  part.currency = currency;
  // Must come after amount and currency are set, as it reads both. An empty currency is kept as it
  // is in the part, while CurrencyFormatterImpl shows the amount in the default currency.
  part.formattedAmount = formatter.formatExact(part.amount, part.currency);
  for (const auto& [key, job] : jobInfos) part.jobInfos[key] = job.toViewModel();
  for (const auto& e : excludedJobs) {
    // The plural form and the reason are narrowed to known cases here; a reason number without a
    // case becomes unknownReason.
    part.excludedJobs.push_back({e.keyId, e.localeId, pluralFormOf(e.pluralForm),
                                 fromRaw<CannotTranslateReason>(e.exclusionReason).value_or(CannotTranslateReason::unknownReason),
                                 e.associatedOrderOrTaskId});
  }
  part.wordCount = wordCount;
  if (cloneFrom) {
    auto from = resolveStoredLanguage(languages, *cloneFrom);
    // Only a concrete language can be a source to clone from. "All languages" and unknown ids are
    // dropped, so a later save writes no "cloneFrom" for them.
    if (!from.isAllLanguages() && !from.isUnknown()) part.cloneFrom = std::move(from);
  }
  return part;
}

// Leaves out formattedAmount, which can be rebuilt from the amount and the currency.
LangOrderDbModel LangOrderViewModel::toDbModel() const {
  LangOrderDbModel record;
  record.langId = language.id;
  record.amount = amount.toString();
  record.currency = currency;
  record.usdAmount = usdAmount.toString();
  for (const auto& [key, job] : jobInfos) record.jobInfos[key] = job.toDbModel();
  for (const auto& e : excludedJobs) record.excludedJobs.push_back(e.toDbModel());
  record.wordCount = wordCount;
  record.unitCost = unitCost.toString();
  record.usdUnitCost = usdUnitCost.toString();
  if (cloneFrom) record.cloneFrom = cloneFrom->localeId;
  return record;
}

// Takes in every field that the defaulted equality compares, formattedAmount included. A field
// dropped from the comparison must be dropped here too, or equal parts could hash differently.
std::size_t LangOrderViewModel::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, language);
  hashCombine(seed, amount);
  hashCombine(seed, currency);
  hashCombine(seed, formattedAmount);
  hashCombine(seed, usdAmount);
  // The count goes in before the entries, so that the end of the jobs and the start of the
  // exclusions are marked in the hash.
  hashMix(seed, jobInfos.size());
  for (const auto& [key, job] : jobInfos) {
    hashCombine(seed, key);
    hashCombine(seed, job.keyId);
    hashCombine(seed, job.localeId);
    hashCombine(seed, std::string(toRaw(job.pluralForm)));
    hashCombine(seed, job.wordCount);
    hashCombine(seed, job.amount);
    hashCombine(seed, toRaw(job.status));
    hashCombine(seed, job.translation);
  }
  hashMix(seed, excludedJobs.size());
  // Hashes the stored form, which saves a second hash function for the view model of an exclusion.
  for (const auto& e : excludedJobs) hashMix(seed, e.toDbModel().hash());
  hashCombine(seed, unitCost);
  hashCombine(seed, usdUnitCost);
  hashCombine(seed, wordCount);
  // The flag keeps a part without a source language apart from one with it, whatever that language
  // hashes to.
  hashMix(seed, cloneFrom ? 1 : 0);
  if (cloneFrom) hashCombine(seed, *cloneFrom);
  return seed;
}

}  // namespace tavrine
