/*
 * Pins what the converters answer for given locale ids, and the raw tables they look codes up in.
 * Small helpers build a language from its id and reduce the answer to the provider's code, so the
 * cases can be read as tables of strings.
 */
#include "Tavrine/batch_translate/providers/LanguageConverters.h"

#include <gtest/gtest.h>

#include "Tavrine/batch_translate/providers/ServiceProviderLanguageMappings.h"

namespace tavrine {
namespace language_converters_tests {

// The converters read the locale id and the language code only.
KnownLanguage lang(std::string localeId) {
  KnownLanguage l;
  l.localeId = localeId;
  // Without an underscore find returns npos and substr takes the whole id, so "fil" is its own
  // code, while "pt_BR" gives "pt".
  l.languageCode = localeId.substr(0, localeId.find('_'));
  return l;
}

std::string google(const char* localeId) {
  const auto g = GoogleLanguageConverterImpl().googleLanguage(lang(localeId));
  // "-" marks a language the provider does not support.
  return g ? std::string(toRaw(*g)) : "-";
}

std::string deepl(const char* localeId, bool target) {
  DeeplLanguageConverterImpl c;
  const auto d = target ? c.targetLanguage(lang(localeId)) : c.sourceLanguage(lang(localeId));
  return d ? std::string(toRaw(*d)) : "-";
}

TEST(LanguageConverters, Google) {
  // "zh_Hans_US" is in neither Chinese list and falls back to "zh", which Google's table lacks.
  // "FR" is found because the fallback lowers the case first.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"zh_Hans_SG", "zh-CN"}, {"zh", "zh-CN"},     {"zh_Hant_HK", "zh-TW"}, {"zh_Hant_SG", "-"},
      {"zh_Hans_US", "-"},     {"mni_Beng_IN", "-"}, {"mni", "mni-Mtei"},    {"fil", "fil"},
      {"tl", "tl"},            {"ckb", "ckb"},       {"pt_BR", "pt"},        {"pt_PT", "pt"},
      {"en_GB", "en"},         {"nb", "-"},          {"no", "no"},           {"FR", "fr"},
  };
  for (const auto& [id, code] : cases) EXPECT_EQ(google(id), code) << id;
  // These two members have nearly mirrored names, so the enum values are checked as well as the
  // codes.
  EXPECT_EQ(GoogleLanguageConverterImpl().googleLanguage(lang("fil")), GoogleLanguage::Filipino_Tagalog);
  EXPECT_EQ(GoogleLanguageConverterImpl().googleLanguage(lang("tl")), GoogleLanguage::Tagalog_Filipino);
  EXPECT_EQ(GoogleLanguageConverterImpl().googleLanguage(lang("ckb")), GoogleLanguage::Kurdish_Sorani);
}

TEST(LanguageConverters, DeeplSourceAndTarget) {
  // locale id, source code, target code
  const std::vector<std::tuple<const char*, const char*, const char*>> cases{
      {"pt_BR", "PT", "PT-BR"}, {"pt_PT", "PT", "PT-PT"}, {"en_GB", "EN", "EN-GB"}, {"en_US", "EN", "EN-US"},
      {"en", "EN", "EN"},       {"en_AU", "EN", "EN"},    {"zh_Hant", "-", "-"},    {"zh_Hant_TW", "-", "-"},
      {"zh_Hans", "ZH", "ZH"},  {"zh_Hans_US", "ZH", "ZH"}, {"zh_Hant_SG", "ZH", "ZH"}, {"ja_JP", "JA", "JA"},
      {"de", "DE", "DE"},       {"fr_CA", "FR", "FR"},    {"es_419", "ES", "ES"},   {"no", "-", "-"},
      {"nb", "NB", "NB"},
  };
  for (const auto& [id, source, target] : cases) {
    EXPECT_EQ(deepl(id, false), source) << id;
    EXPECT_EQ(deepl(id, true), target) << id;
  }
}

TEST(LanguageConverters, TablesMatchExactly) {
  // The sizes are fixed on purpose: adding or dropping a table entry fails here until the number
  // is changed too.
  EXPECT_EQ(allCases<GoogleLanguage>().size(), 134u);
  EXPECT_EQ(allCases<DeeplLanguage>().size(), 33u);
  EXPECT_EQ(allCases<LatinAmericanSpanish>().size(), 53u);
  // Raw lookups are case-sensitive, which is why the converters change the case of a code before
  // they search.
  EXPECT_FALSE(fromRaw<GoogleLanguage>("ZH-CN"));
  EXPECT_FALSE(fromRaw<GoogleLanguage>("zh"));
  EXPECT_FALSE(fromRaw<DeeplLanguage>("de"));
  EXPECT_EQ(fromRaw<DeeplLanguage>("NB"), DeeplLanguage::Norwegian_Bokmål);
  EXPECT_EQ(identity(GoogleLanguage::Meiteilon_Manipuri), "mni-Mtei");
  EXPECT_EQ(fromRaw<LatinAmericanSpanish>("es_419"), LatinAmericanSpanish::Spanish_Latin_America);
  EXPECT_FALSE(fromRaw<LatinAmericanSpanish>("es_MX"));
  EXPECT_FALSE(fromRaw<LatinAmericanSpanish>("es_US"));
  EXPECT_EQ(toRaw(LatinAmericanSpanish::Spanish_US_Virgin_Islands), "es_VI");
  // Grades run from 0 to 2, so 3 is the first number without a grade.
  EXPECT_FALSE(fromRaw<LanguageMappingGrade>(3));
  EXPECT_EQ(fromRaw<LanguageMappingGrade>(2), LanguageMappingGrade::matchedByRegionalDialect);
}

TEST(ServiceProviderLanguageMappings, RecordsCodeAndGrade) {
  const auto m = ServiceProviderLanguageMappings::make(
      {{lang("fr_CA"), {"fr-ca", LanguageMappingGrade::perfectMatch}},
       {lang("es_AR"), {"es-la", LanguageMappingGrade::matchedByRegionalDialect}}},
      "v3");
  // The locale id is the key; the value joins the service's code and the grade, with 0 for
  // perfectMatch and 2 for matchedByRegionalDialect.
  EXPECT_EQ(m.gengoMappings, (std::map<std::string, std::string>{{"fr_CA", "fr-ca|~|0"}, {"es_AR", "es-la|~|2"}}));
  EXPECT_EQ(m.version, "v3");
}

}  // namespace language_converters_tests
}  // namespace tavrine
