#include <gtest/gtest.h>

#include <mutex>

#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/TavrineLogger.h"

namespace tavrine {
namespace gengo_languages_tests {

using G = LanguageMappingGrade;

const LanguageProvider& languages() { return LanguageProviderImpl::shared(); }
KnownLanguage language(const char* id) { return *languages().languageForStoredLocaleId(id); }

TEST(GengoLanguages, CodesLocalesAndNames) {
  EXPECT_EQ(CodedEnumTable<GengoLanguage>::cases.size(), 39u);
  EXPECT_EQ(CodedEnumTable<GengoLanguage>::cases.front().value, GengoLanguage::Slovak);
  EXPECT_EQ(CodedEnumTable<GengoLanguage>::cases.back().value, GengoLanguage::Hindi);
  EXPECT_EQ(localeIdentifier(*fromRaw<GengoLanguage>("zh")), "zh_Hans");
  EXPECT_EQ(localeIdentifier(*fromRaw<GengoLanguage>("zh-hk")), "yue_Hant_HK");
  EXPECT_EQ(localeIdentifier(*fromRaw<GengoLanguage>("zh-tw")), "zh_Hant_TW");
  EXPECT_EQ(localeIdentifier(*fromRaw<GengoLanguage>("es-la")), "es_419");
  EXPECT_EQ(displayName(GengoLanguage::Czech), "česky");
  EXPECT_EQ(displayName(GengoLanguage::Hindi), "हिंदी");
  for (const char* notACode : {"nb", "ZH", "pt_br", "es_la"}) EXPECT_FALSE(fromRaw<GengoLanguage>(notACode)) << notACode;
  EXPECT_EQ(fromRaw<GengoLanguage>("no"), GengoLanguage::Norwegian);
  EXPECT_FALSE(fromRaw<GengoTranslationQuality>("Pro"));
  EXPECT_EQ(fromRaw<GengoTranslationQuality>("pro"), GengoTranslationQuality::pro);
  const GengoTranslationDestination usd{GengoLanguage::French, GengoTranslationQuality::pro, Decimal(1), SupportedCurrency::USD};
  auto eur = usd;
  eur.currency = SupportedCurrency::EUR;
  EXPECT_NE(usd, eur);
  EXPECT_EQ(usd.hash(), GengoTranslationDestination(usd).hash());
}

TEST(GengoLanguageConverter, RulesPerLanguage) {
  struct Case {
    const char* localeId;
    std::optional<GengoLangAndGrade> expected;
  };
  const std::vector<Case> cases = {
      {"es_419", GengoLangAndGrade{"es-la", G::perfectMatch}},
      {"es_AR", GengoLangAndGrade{"es-la", G::matchedByRegionalDialect}},
      {"es_MX", GengoLangAndGrade{"es", G::matchedByBaseLanguage}},
      {"es", GengoLangAndGrade{"es", G::perfectMatch}},
      {"fr_CA", GengoLangAndGrade{"fr-ca", G::perfectMatch}},
      {"fr_BE", GengoLangAndGrade{"fr", G::matchedByBaseLanguage}},
      {"pt_BR", GengoLangAndGrade{"pt-br", G::perfectMatch}},
      {"pt_PT", GengoLangAndGrade{"pt", G::matchedByBaseLanguage}},
      {"en_GB", GengoLangAndGrade{"en-gb", G::perfectMatch}},
      {"en_US", GengoLangAndGrade{"en", G::matchedByBaseLanguage}},
      {"yue_Hant_HK", GengoLangAndGrade{"zh-hk", G::perfectMatch}},
      {"yue_Hans_CN", GengoLangAndGrade{"zh-hk", G::matchedByBaseLanguage}},
      {"zh_Hant_TW", GengoLangAndGrade{"zh-tw", G::perfectMatch}},
      {"zh_Hant_HK", GengoLangAndGrade{"zh", G::matchedByBaseLanguage}},
      {"zh_Hans", GengoLangAndGrade{"zh", G::matchedByBaseLanguage}},
      {"nb_NO", std::nullopt},
      {"fil", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto l = language(c.localeId);
    ASSERT_FALSE(l.isUnknown()) << c.localeId;
    EXPECT_EQ(GengoLanguageConverterImpl::mappingOf(l), c.expected) << c.localeId;
  }
  GengoLanguageConverterImpl converter(languages());
  EXPECT_TRUE(converter.knownLanguageToGengoLanguageMappings().empty());
  converter.buildMappings();
  EXPECT_EQ(converter.knownLanguageToGengoLanguageMappings().at(language("fr_CA")).gengoCode, "fr-ca");

  FixedLanguageProvider none({});
  GengoLanguageConverterImpl empty(none);
  empty.buildMappings();
  EXPECT_TRUE(empty.knownLanguageToGengoLanguageMappings().empty());
}

class RecordingLogger : public TavrineLogger {
 public:
  RecordingLogger() : TavrineLogger(nullptr) {}
  void logEvent(LogEvent, const std::exception_ptr&, std::string_view context, std::string_view, std::string_view,
                int) const override {
    std::lock_guard lock(mutex_);
    contexts.emplace_back(context);
  }
  mutable std::vector<std::string> contexts;

 private:
  mutable std::mutex mutex_;
};

std::string pair(const char* from, const char* to, const char* tier = "standard", const char* price = "0.05") {
  return std::string(R"({"lc_src":")") + from + R"(","lc_tgt":")" + to + R"(","tier":")" + tier +
         R"(","unit_price":")" + price + R"(","currency":"USD"})";
}

struct Feasibility {
  explicit Feasibility(std::optional<std::string> file)
      : logger(std::make_shared<RecordingLogger>()),
        impl(languages(), std::make_unique<GengoLanguageConverterImpl>(languages()),
             [file] { return file; }, logger) {}
  std::shared_ptr<RecordingLogger> logger;
  GengoTranslationFeasibilityImpl impl;
};

TEST(GengoFeasibility, PairsFileProblemsAreLoggedAndAnswerNothing) {
  Feasibility missing(std::nullopt);
  EXPECT_FALSE(missing.impl.sourceLangAndGrade(language("en")));
  EXPECT_FALSE(missing.impl.sourceLangAndGrade(language("en")));
  EXPECT_EQ(missing.logger->contexts, (std::vector<std::string>(2, "GengoLanguagePairs.json file cannot be located in the bundle")));

  Feasibility numeric(R"({"response":[{"lc_src":"en","lc_tgt":"fr","tier":"standard","unit_price":0.05,"currency":"USD"}]})");
  EXPECT_TRUE(numeric.impl.translatablePairs().empty());
  EXPECT_EQ(numeric.logger->contexts,
            (std::vector<std::string>{"GengoLanguagePairs.json file structure has changed and cannot be parsed",
                                      "none of the languages in GengoLanguagePairs.json file cannot be read"}));

  Feasibility garbage("{not json");
  EXPECT_TRUE(garbage.impl.translatablePairs().empty());
  EXPECT_EQ(garbage.logger->contexts.front(), "GengoLanguagePairs.json file cannot be decoded");

  // Machine-only pairs and free pairs cannot be ordered.
  Feasibility unusable("{\"response\":[" + pair("en", "ja", "machine") + "," + pair("en", "it", "standard", "0.00") + "]}");
  EXPECT_TRUE(unusable.impl.translatablePairs().empty());
}

TEST(GengoFeasibility, SourcesTargetsAndFallbacks) {
  Feasibility f("{\"response\":[" + pair("en", "fr") + "," + pair("en", "de", "pro") + "," + pair("fr", "en") + "," + pair("fr", "fr-ca") + "," +
                pair("en", "es-la") + "]}");
  EXPECT_EQ(f.impl.translatablePairs().at(GengoLanguage::English).size(), 3u);
  EXPECT_EQ(f.impl.sourceLangAndGrade(language("en_US")), (GengoLangAndGrade{"en", G::matchedByBaseLanguage}));
  // French of Canada is no source; plain French is, with its own grade.
  EXPECT_EQ(f.impl.sourceLangAndGrade(language("fr_CA")), (GengoLangAndGrade{"fr", G::perfectMatch}));
  EXPECT_EQ(f.impl.targetLangAndGrade("en", language("de_DE")), (GengoLangAndGrade{"de", G::matchedByBaseLanguage}));
  EXPECT_EQ(f.impl.targetLangAndGrade("en", language("fr_CA")), (GengoLangAndGrade{"fr", G::matchedByBaseLanguage}));
  EXPECT_FALSE(f.impl.targetLangAndGrade("en", language("nb_NO")));
  EXPECT_FALSE(f.impl.targetLangAndGrade("en", language("it")));  // own code, no plain language to fall back on

  const auto mappings = f.impl.languageMappings(language("en"), {language("fr"), language("es_AR"), language("it"), language("en")});
  EXPECT_EQ(mappings.version, "v1");
  EXPECT_EQ(mappings.gengoMappings.size(), 3u);
  EXPECT_EQ(mappings.gengoMappings.at(language("es_AR")), (GengoLangAndGrade{"es-la", G::matchedByRegionalDialect}));
  EXPECT_FALSE(mappings.gengoMappings.contains(language("it")));
  // A base that is also a target ends with its target answer.
  const auto canadian = f.impl.languageMappings(language("fr_CA"), {language("fr_CA")});
  EXPECT_EQ(canadian.gengoMappings.at(language("fr_CA")), (GengoLangAndGrade{"fr-ca", G::perfectMatch}));

  const auto none = f.impl.languageMappings(language("ja"), {language("fr")});
  EXPECT_TRUE(none.gengoMappings.empty());
  EXPECT_EQ(none.version, "v1");
}

}  // namespace gengo_languages_tests
}  // namespace tavrine
