#pragma once
// The languages of the human-translation service: its 39 codes, the locale
// id that stands for each and its own display name; which service language
// each of our languages is ordered in (and how well it matches); and which
// pairs the service translates, read from the language-pair file that ships
// with the program.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Tavrine/orders/Decimal.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/LangMappingsDbModel.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/shared/coded/GengoTranslationQuality.h"

namespace tavrine {

class LanguageProvider;
class TavrineLogger;

enum class GengoLanguage : std::uint8_t {
  Slovak, Ukrainian, Serbian, Arabic, German, English, Spanish, Spanish_Latin_America, Korean, French,
  French_Canada, Indonesian, Italian, Japanese, Malay, Dutch, Portuguese, Portuguese_Brazil, Thai, Tagalog,
  Turkish, Russian, Swedish, Bulgarian, Czech, Danish, Greek, English_British, Finnish, Hebrew,
  Hungarian, Norwegian, Polish, Romanian, Vietnamese, Chinese_Hong_Kong, Chinese_Taiwan, Chinese_Simplified, Hindi,
};

template <>
struct CodedEnumTable<GengoLanguage> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<GengoLanguage, std::string_view>, 39> cases{{
      {GengoLanguage::Slovak, "sk"}, {GengoLanguage::Ukrainian, "uk"}, {GengoLanguage::Serbian, "sr"},
      {GengoLanguage::Arabic, "ar"}, {GengoLanguage::German, "de"}, {GengoLanguage::English, "en"},
      {GengoLanguage::Spanish, "es"}, {GengoLanguage::Spanish_Latin_America, "es-la"}, {GengoLanguage::Korean, "ko"},
      {GengoLanguage::French, "fr"}, {GengoLanguage::French_Canada, "fr-ca"}, {GengoLanguage::Indonesian, "id"},
      {GengoLanguage::Italian, "it"}, {GengoLanguage::Japanese, "ja"}, {GengoLanguage::Malay, "ms"},
      {GengoLanguage::Dutch, "nl"}, {GengoLanguage::Portuguese, "pt"}, {GengoLanguage::Portuguese_Brazil, "pt-br"},
      {GengoLanguage::Thai, "th"}, {GengoLanguage::Tagalog, "tl"}, {GengoLanguage::Turkish, "tr"},
      {GengoLanguage::Russian, "ru"}, {GengoLanguage::Swedish, "sv"}, {GengoLanguage::Bulgarian, "bg"},
      {GengoLanguage::Czech, "cs"}, {GengoLanguage::Danish, "da"}, {GengoLanguage::Greek, "el"},
      {GengoLanguage::English_British, "en-gb"}, {GengoLanguage::Finnish, "fi"}, {GengoLanguage::Hebrew, "he"},
      {GengoLanguage::Hungarian, "hu"}, {GengoLanguage::Norwegian, "no"}, {GengoLanguage::Polish, "pl"},
      {GengoLanguage::Romanian, "ro"}, {GengoLanguage::Vietnamese, "vi"}, {GengoLanguage::Chinese_Hong_Kong, "zh-hk"},
      {GengoLanguage::Chinese_Taiwan, "zh-tw"}, {GengoLanguage::Chinese_Simplified, "zh"}, {GengoLanguage::Hindi, "hi"},
  }};
};

std::string_view localeIdentifier(GengoLanguage language);
std::string_view displayName(GengoLanguage language);
bool isGengoLanguageCode(std::string_view code);

struct GengoTranslationDestination {
  GengoLanguage destination = GengoLanguage::English;
  GengoTranslationQuality quality = GengoTranslationQuality::standard;
  Decimal price;
  SupportedCurrency currency = SupportedCurrency::USD;
  std::string debugDescription() const;
  std::size_t hash() const;
  friend bool operator==(const GengoTranslationDestination&, const GengoTranslationDestination&) = default;
};

using GengoLanguageMappings = std::unordered_map<KnownLanguage, GengoLangAndGrade>;

class GengoLanguageConverter {
 public:
  virtual ~GengoLanguageConverter() = default;
  virtual void buildMappings() = 0;
  virtual const GengoLanguageMappings& knownLanguageToGengoLanguageMappings() const = 0;
};

// One table per converter, built on first need from the supported languages.
// Not thread-safe: each user has its own.
class GengoLanguageConverterImpl : public GengoLanguageConverter {
 public:
  explicit GengoLanguageConverterImpl(const LanguageProvider& languages);
  void buildMappings() override;
  const GengoLanguageMappings& knownLanguageToGengoLanguageMappings() const override { return mappings_; }
  // The rule for one language, or none.
  static std::optional<GengoLangAndGrade> mappingOf(const KnownLanguage& language);

 private:
  const LanguageProvider& languages_;
  GengoLanguageMappings mappings_;
};

using TranslatablePairs = std::map<GengoLanguage, std::vector<GengoTranslationDestination>>;

// What an order's languages become at the service: the mapping of each
// language that can be ordered, under version "v1".
struct GengoMappingsResult {
  GengoLanguageMappings gengoMappings;
  std::string version = "v1";
};

class GengoTranslationFeasibility {
 public:
  virtual ~GengoTranslationFeasibility() = default;
  virtual TranslatablePairs translatablePairs() const = 0;
  virtual std::optional<GengoLangAndGrade> sourceLangAndGrade(const KnownLanguage& base) = 0;
  virtual std::optional<GengoLangAndGrade> targetLangAndGrade(const std::string& sourceCode, const KnownLanguage& target) = 0;
  virtual GengoMappingsResult languageMappings(const KnownLanguage& base, const std::vector<KnownLanguage>& targets) = 0;
};

// Reads the pair file through `pairsFile` (its text, none when missing); a
// table read empty is read again at the next query. Not thread-safe.
class GengoTranslationFeasibilityImpl : public GengoTranslationFeasibility {
 public:
  using PairsFile = std::function<std::optional<std::string>()>;
  GengoTranslationFeasibilityImpl(const LanguageProvider& languages, std::unique_ptr<GengoLanguageConverter> converter,
                                  PairsFile pairsFile, std::shared_ptr<const TavrineLogger> logger);

  TranslatablePairs translatablePairs() const override;
  std::optional<GengoLangAndGrade> sourceLangAndGrade(const KnownLanguage& base) override;
  std::optional<GengoLangAndGrade> targetLangAndGrade(const std::string& sourceCode, const KnownLanguage& target) override;
  GengoMappingsResult languageMappings(const KnownLanguage& base, const std::vector<KnownLanguage>& targets) override;

 private:
  void ensureTables();
  std::optional<KnownLanguage> plainLanguage(const KnownLanguage& language) const;
  const GengoLangAndGrade* mappingOf(const KnownLanguage& language) const;
  void log(std::string_view context, std::exception_ptr error = nullptr) const;

  const LanguageProvider& languages_;
  std::unique_ptr<GengoLanguageConverter> converter_;
  PairsFile pairsFile_;
  std::shared_ptr<const TavrineLogger> logger_;
  TranslatablePairs translatablePairDictionary_;
};

}  // namespace tavrine
