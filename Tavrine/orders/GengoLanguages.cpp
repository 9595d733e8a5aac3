#include "Tavrine/orders/GengoLanguages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <set>

#include "Tavrine/batch_translate/providers/ProviderLanguages.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace {

struct LanguageFacts {
  std::string_view localeId;
  std::string_view displayName;
};

// In the order of the enumeration.
constexpr std::array<LanguageFacts, 39> kFacts{{
    {"sk", "Slovenský"}, {"uk", "Ukrainian"}, {"sr", "Serbian"}, {"ar", "العربية"}, {"de", "Deutsch"},
    {"en", "English"}, {"es", "Español"}, {"es_419", "Español (América Latina)"}, {"ko", "한국어"},
    {"fr", "Français"}, {"fr_CA", "Français (Canada)"}, {"id", "Bahasa Indonesia"}, {"it", "Italiano"},
    {"ja", "日本語"}, {"ms", "Bahasa Melayu"}, {"nl", "Nederlands"}, {"pt", "Português Europeu"},
    {"pt_BR", "Português Brasileiro"}, {"th", "ไทย"}, {"tl", "Tagalog"}, {"tr", "Türkçe"}, {"ru", "русский язык"},
    {"sv", "Svenska"}, {"bg", "Български"}, {"cs", "česky"}, {"da", "Dansk"}, {"el", "Ελληνικά"},
    {"en_GB", "English (UK)"}, {"fi", "Suomen kieli"}, {"he", "עִבְרִית"}, {"hu", "Magyar"}, {"no", "Norsk"},
    {"pl", "Polski"}, {"ro", "Romanian"}, {"vi", "Tiếng Việt"}, {"yue_Hant_HK", "中文 (香港)"},
    {"zh_Hant_TW", "中文 (台湾)"}, {"zh_Hans", "中文 (简体)"}, {"hi", "हिंदी"},
}};

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// Codes with "_" for "-", lower case.
const std::map<std::string, GengoLanguage>& codeTable() {
  static const auto table = [] {
    std::map<std::string, GengoLanguage> out;
    for (const auto& c : CodedEnumTable<GengoLanguage>::cases) {
      std::string key(c.raw);
      std::replace(key.begin(), key.end(), '-', '_');
      out.emplace(lowered(key), c.value);
    }
    return out;
  }();
  return table;
}

GengoLangAndGrade pair(GengoLanguage language, LanguageMappingGrade grade) {
  return {std::string(toRaw(language)), grade};
}

constexpr std::string_view kFeasibilityFile = "modules/gengo/GengoTranslationFeasibility";

}  // namespace

std::string_view localeIdentifier(GengoLanguage language) { return kFacts[std::size_t(language)].localeId; }
std::string_view displayName(GengoLanguage language) { return kFacts[std::size_t(language)].displayName; }
bool isGengoLanguageCode(std::string_view code) { return fromRaw<GengoLanguage>(code).has_value(); }

std::string GengoTranslationDestination::debugDescription() const {
  return "destination: " + std::string(toRaw(destination)) + ", quality: " + std::string(toRaw(quality)) +
         ", price: " + price.toString() + ", currency: " + std::string(toRaw(currency));
}

std::size_t GengoTranslationDestination::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, std::string(toRaw(destination)));
  hashCombine(seed, std::string(toRaw(quality)));
  hashCombine(seed, price);
  hashCombine(seed, std::string(toRaw(currency)));
  return seed;
}

GengoLanguageConverterImpl::GengoLanguageConverterImpl(const LanguageProvider& languages) : languages_(languages) {}

std::optional<GengoLangAndGrade> GengoLanguageConverterImpl::mappingOf(const KnownLanguage& language) {
  using G = LanguageMappingGrade;
  if (fromRaw<LatinAmericanSpanish>(language.localeId)) {
    return pair(GengoLanguage::Spanish_Latin_America,
                language.localeId == "es_419" ? G::perfectMatch : G::matchedByRegionalDialect);
  }
  const std::string base(toRaw(language.baseLanguage));
  if (base == "yue") {
    return pair(GengoLanguage::Chinese_Hong_Kong, language.countryCode == "HK" ? G::perfectMatch : G::matchedByBaseLanguage);
  }
  if (base == "zh_Hant" || base == "zh_Hans" || base == "zh") {
    if (language.countryCode == "TW") return pair(GengoLanguage::Chinese_Taiwan, G::perfectMatch);
    return pair(GengoLanguage::Chinese_Simplified, G::matchedByBaseLanguage);
  }
  const auto& codes = codeTable();
  if (auto it = codes.find(lowered(language.localeId)); it != codes.end()) return pair(it->second, G::perfectMatch);
  if (auto it = codes.find(lowered(base)); it != codes.end()) return pair(it->second, G::matchedByBaseLanguage);
  return std::nullopt;
}

void GengoLanguageConverterImpl::buildMappings() {
  for (const auto& [localeId, language] : languages_.supportedLanguages()) {
    if (auto mapping = mappingOf(language)) mappings_.insert_or_assign(language, *mapping);
  }
}

GengoTranslationFeasibilityImpl::GengoTranslationFeasibilityImpl(const LanguageProvider& languages,
                                                                 std::unique_ptr<GengoLanguageConverter> converter,
                                                                 PairsFile pairsFile,
                                                                 std::shared_ptr<const TavrineLogger> logger)
    : languages_(languages), converter_(std::move(converter)), pairsFile_(std::move(pairsFile)), logger_(std::move(logger)) {}

void GengoTranslationFeasibilityImpl::log(std::string_view context, std::exception_ptr error) const {
  if (logger_) {
    logger_->logEvent(LogEvent::gengoLanguagePairsFileCannotBeParsed, error, context, kFeasibilityFile,
                      "translatablePairs()", __LINE__);
  } else {
    logEvent(LogEvent::gengoLanguagePairsFileCannotBeParsed, error, context, kFeasibilityFile, "translatablePairs()",
             __LINE__);
  }
}

TranslatablePairs GengoTranslationFeasibilityImpl::translatablePairs() const {
  TranslatablePairs pairs;
  const auto text = pairsFile_ ? pairsFile_() : std::nullopt;
  if (!text) {
    log("GengoLanguagePairs.json file cannot be located in the bundle");
    return pairs;
  }
  nlohmann::json root;
  bool readable = true;
  try {
    root = platform::parseJson(*text);
  } catch (const std::exception&) {
    log("GengoLanguagePairs.json file cannot be decoded", std::current_exception());
    readable = false;
  }
  if (readable) {
    bool shaped = root.is_object() && !root.empty() && root.contains("response") && root["response"].is_array();
    if (shaped) {
      for (const auto& element : root["response"]) {
        if (!element.is_object()) shaped = false;
        for (const auto& [name, value] : element.items()) {
          if (!value.is_string()) shaped = false;
        }
      }
    }
    if (!shaped) {
      log("GengoLanguagePairs.json file structure has changed and cannot be parsed");
    } else {
      for (const auto& element : root["response"]) {
        auto member = [&](const char* name) -> std::optional<std::string> {
          if (!element.contains(name)) return std::nullopt;
          return element[name].get<std::string>();
        };
        const auto source = member("lc_src");
        const auto target = member("lc_tgt");
        const auto tier = member("tier");
        const auto price = member("unit_price");
        const auto currency = member("currency");
        if (!source || !target || !tier || !price || !currency) continue;
        const auto from = fromRaw<GengoLanguage>(*source);
        const auto to = fromRaw<GengoLanguage>(*target);
        const auto quality = fromRaw<GengoTranslationQuality>(*tier);
        const auto unitPrice = Decimal::parsePrefix(*price);
        const auto money = fromRaw<SupportedCurrency>(*currency);
        if (!from || !to || !quality || *quality == GengoTranslationQuality::machine || !unitPrice ||
            unitPrice->isZero() || !money) {
          continue;
        }
        pairs[*from].push_back({*to, *quality, *unitPrice, *money});
      }
    }
  }
  if (pairs.empty()) log("none of the languages in GengoLanguagePairs.json file cannot be read");
  return pairs;
}

void GengoTranslationFeasibilityImpl::ensureTables() {
  if (translatablePairDictionary_.empty()) translatablePairDictionary_ = translatablePairs();
  if (converter_->knownLanguageToGengoLanguageMappings().empty()) converter_->buildMappings();
}

const GengoLangAndGrade* GengoTranslationFeasibilityImpl::mappingOf(const KnownLanguage& language) const {
  const auto& table = converter_->knownLanguageToGengoLanguageMappings();
  auto it = table.find(language);
  return it == table.end() ? nullptr : &it->second;
}

std::optional<KnownLanguage> GengoTranslationFeasibilityImpl::plainLanguage(const KnownLanguage& language) const {
  if (language.localeId == language.languageCode) return std::nullopt;
  std::string code = language.languageCode;
  std::replace(code.begin(), code.end(), '-', '_');
  if (code == KnownLanguage::allLanguagesLocaleId) return std::nullopt;
  auto found = languages_.knownLanguage(code);
  if (!found || found->isAllLanguages() || found->isUnknown()) return std::nullopt;
  return found;
}

std::optional<GengoLangAndGrade> GengoTranslationFeasibilityImpl::sourceLangAndGrade(const KnownLanguage& base) {
  ensureTables();
  const GengoLangAndGrade* own = mappingOf(base);
  if (!own) return std::nullopt;
  auto isSource = [this](const std::string& code) {
    auto language = fromRaw<GengoLanguage>(code);
    return language && translatablePairDictionary_.contains(*language);
  };
  if (isSource(own->gengoCode)) return *own;
  if (auto plain = plainLanguage(base)) {
    if (const GengoLangAndGrade* fallback = mappingOf(*plain); fallback && isSource(fallback->gengoCode)) return *fallback;
  }
  return std::nullopt;
}

std::optional<GengoLangAndGrade> GengoTranslationFeasibilityImpl::targetLangAndGrade(const std::string& sourceCode,
                                                                                     const KnownLanguage& target) {
  ensureTables();
  const GengoLangAndGrade* own = mappingOf(target);
  if (!own) return std::nullopt;
  const auto source = fromRaw<GengoLanguage>(sourceCode);
  if (!source) return std::nullopt;
  auto it = translatablePairDictionary_.find(*source);
  if (it == translatablePairDictionary_.end() || it->second.empty()) return std::nullopt;
  auto offered = [&](const std::string& code) {
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const GengoTranslationDestination& d) { return toRaw(d.destination) == code; });
  };
  if (offered(own->gengoCode)) return *own;
  if (auto plain = plainLanguage(target)) {
    if (const GengoLangAndGrade* fallback = mappingOf(*plain); fallback && offered(fallback->gengoCode)) {
      return GengoLangAndGrade{fallback->gengoCode, LanguageMappingGrade::matchedByBaseLanguage};
    }
  }
  return std::nullopt;
}

GengoMappingsResult GengoTranslationFeasibilityImpl::languageMappings(const KnownLanguage& base,
                                                                       const std::vector<KnownLanguage>& targets) {
  GengoMappingsResult result;
  const auto source = sourceLangAndGrade(base);
  if (!source) return result;
  result.gengoMappings.insert_or_assign(base, *source);
  for (const auto& target : targets) {
    if (auto mapped = targetLangAndGrade(source->gengoCode, target)) result.gengoMappings.insert_or_assign(target, *mapped);
  }
  return result;
}

}  // namespace tavrine
