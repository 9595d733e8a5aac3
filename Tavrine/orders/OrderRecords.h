#pragma once
// The parts an order is made of, each in memory and as stored: the jobs of
// one language (key, language, plural form, words, price, state), the jobs
// left out with their reason, and the part of the order for one language.
// Money is Decimal in memory and its point-separated text when stored; job
// states are stored by number. Readers never fail: what is missing or of
// another kind takes a fixed default. Plain values.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/providers/OrderStatus.h"
#include "Tavrine/translations/keys/UntranslatableKey.h"
#include "Tavrine/orders/Decimal.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/coded/OrderAddon.h"
#include "Tavrine/shared/coded/PluralForm.h"
#include "platform/docdb/Value.h"

namespace tavrine {

class LanguageProvider;
class CurrencyFormatter;

enum class TranslationJobStatus { submitted, inprogress, completed, other };

template <>
struct CodedEnumTable<TranslationJobStatus> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<TranslationJobStatus, std::int64_t>, 4> cases{{
      {TranslationJobStatus::submitted, 4},
      {TranslationJobStatus::inprogress, 22},
      {TranslationJobStatus::completed, 30},
      {TranslationJobStatus::other, 0},
  }};
};

// The localized name of a status ("completed", "not_started", ...).
std::string localizedName(OrderStatus status);
// The fixed 20-character id that tells statuses apart in lists.
std::string_view statusId(OrderStatus status);

// The locale id resolution of stored records: "-" read as "_", "_all_" the
// all-languages entry, an unknown id the unknown language.
KnownLanguage resolveStoredLanguage(const LanguageProvider& languages, const std::string& localeId);

struct TranslationJobInfoViewModel;

struct TranslationJobInfoDbModel {
  std::string keyId;
  std::string localeId;
  std::string pluralForm = "other";
  std::int64_t wordCount = 0;
  std::string amount = "0";
  std::int64_t status = 0;
  std::optional<std::string> translation;

  platform::docdb::Map toDictionary() const;
  static TranslationJobInfoDbModel initFromDictionary(const platform::docdb::Map& map);
  TranslationJobInfoViewModel toViewModel() const;
  friend bool operator==(const TranslationJobInfoDbModel&, const TranslationJobInfoDbModel&) = default;
};

struct TranslationJobInfoViewModel {
  std::string keyId;
  std::string localeId;
  PluralForm pluralForm = PluralForm::other;
  std::int64_t wordCount = 0;
  Decimal amount;
  TranslationJobStatus status = TranslationJobStatus::other;
  std::optional<std::string> translation;

  TranslationJobInfoDbModel toDbModel() const;
  friend bool operator==(const TranslationJobInfoViewModel&, const TranslationJobInfoViewModel&) = default;
};

// A job left out of an order, as stored.
struct ExcludedJobInfo {
  std::string keyId;
  std::string localeId = std::string(KnownLanguage::unknownLocaleId);
  std::string pluralForm = "other";
  std::int64_t exclusionReason = 0;
  std::string associatedOrderOrTaskId = "0";

  platform::docdb::Map toDictionary() const;
  static ExcludedJobInfo initFromDictionary(const platform::docdb::Map& map);
  std::size_t hash() const;
  friend bool operator==(const ExcludedJobInfo&, const ExcludedJobInfo&) = default;
};

struct ExcludedJobInfoViewModel {
  std::string keyId;
  std::string localeId;
  PluralForm pluralForm = PluralForm::other;
  CannotTranslateReason exclusionReason = CannotTranslateReason::unknownReason;
  std::string associatedOrderOrTaskId;

  ExcludedJobInfo toDbModel() const;
  friend bool operator==(const ExcludedJobInfoViewModel&, const ExcludedJobInfoViewModel&) = default;
};

struct LangOrderViewModel;

struct LangOrderDbModel {
  std::string langId;
  std::string amount = "0";
  std::string currency;
  std::string usdAmount = "0";
  std::map<std::string, TranslationJobInfoDbModel> jobInfos;
  std::vector<ExcludedJobInfo> excludedJobs;
  std::int64_t wordCount = 0;
  std::string unitCost = "0";
  std::string usdUnitCost = "0";
  std::optional<std::string> cloneFrom;

  platform::docdb::Map toDictionary() const;
  static LangOrderDbModel initFromDictionary(const platform::docdb::Map& map);
  LangOrderViewModel toViewModel(const LanguageProvider& languages, const CurrencyFormatter& formatter) const;
  friend bool operator==(const LangOrderDbModel&, const LangOrderDbModel&) = default;
};

// The part of an order for one target language.
struct LangOrderViewModel {
  KnownLanguage language = KnownLanguage::makeUnknown();
  Decimal amount;
  std::string currency = "USD";
  std::string formattedAmount;  // never stored
  Decimal usdAmount;
  std::map<std::string, TranslationJobInfoViewModel> jobInfos;  // by job number
  std::vector<ExcludedJobInfoViewModel> excludedJobs;
  Decimal unitCost;
  Decimal usdUnitCost;
  std::int64_t wordCount = 0;
  std::optional<KnownLanguage> cloneFrom;

  LangOrderDbModel toDbModel() const;
  std::size_t hash() const;
  friend bool operator==(const LangOrderViewModel&, const LangOrderViewModel&) = default;
};

}  // namespace tavrine
