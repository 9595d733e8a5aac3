/*
 * Exercises the country lookups, the reading of the two CSV files into country records, and the
 * bundle search and resource loading beneath them. ProviderOverFiles writes the given CSV text
 * into a temporary bundle and sets a provider over it; a test then runs a load and reads the
 * result back through get. wikiRow builds the rows for the wiki cases. Tests that create a plain
 * CountryProviderImpl work on the process-wide records instead, so what the module data test loads
 * stays in those records for the rest of the run.
 */
#include "CountryDatabase/CountryProvider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CountryDatabase/Terralogue.h"
#include "testsupport/TestSupport.h"

using namespace tavrine::countries;
using tavrine::test::makeTempDir;
using tavrine::test::writeFile;

namespace country_provider_tests {

// A provider over a bundle of its own, with fresh records so that loads do not
// touch the shared ones.
struct ProviderOverFiles {
  // An empty text means that the file is not written at all, so the same constructor also covers
  // an absent file.
  explicit ProviderOverFiles(const std::string& locales, const std::string& wiki) {
    const auto dir = makeTempDir("bundle");
    if (!locales.empty()) writeFile(dir / "Locales.csv", locales);
    if (!wiki.empty()) writeFile(dir / "Wiki.csv", wiki);
    provider = std::make_shared<CountryProviderImpl>(
        std::make_shared<TerralogueBundleLoaderImpl>(std::make_shared<FileManager>(), *Bundle::open(dir)));
    CountryMap fresh;
    // These codes must be in the built-in table, as the result of builtInCountry is dereferenced.
    // Only the alpha-3 code is taken from there; the name is left empty.
    for (const char* code : {"CH", "FR", "IN"}) {
      fresh.emplace(code, std::make_shared<Country>(builtInCountry(code)->alpha3Code(), "", code,
                                                    std::vector<AddressLabel>{}, true, code));
    }
    provider->setAllKnownCountries(std::move(fresh));
  }
  // at() throws for a code other than the three set up above.
  std::shared_ptr<Country> get(const char* code) { return provider->allKnownCountries().at(code); }
  std::shared_ptr<CountryProviderImpl> provider;
};

// A wiki row of 19 fields for CH with some fields replaced.
std::string wikiRow(std::map<int, std::string> fields) {
  // Indexes run from 0 to 18, and the keys of the map must stay in that range. Field 1 is the
  // country code: an entry for it replaces CH because the map is applied afterwards.
  std::vector<std::string> f(19);
  f[1] = "CH";
  for (auto& [i, v] : fields) f[i] = v;
  std::string row;
  // Commas go between the fields, 18 in all, with no quoting and no line end. A value that itself
  // contains a comma therefore adds a field to the row.
  for (size_t i = 0; i < f.size(); ++i) row += (i ? "," : "") + f[i];
  return row;
}

const std::string kHeader = "header line\n";


TEST(CountryProviderTest, Lookups) {
  CountryProviderImpl provider;
  const auto& all = provider.allKnownCountries();
  EXPECT_EQ(all.size(), 249u);
  EXPECT_FALSE(all.count("_W"));
  EXPECT_FALSE(all.count("_U"));
  const auto france = all.at("FR");
  const auto worldwide = Country::worldwide();
  const auto unknown = Country::unknown();
  EXPECT_EQ(france.get(), builtInCountry("FR").get());  // the shared records, not copies

  const struct {
    const char* code;
    std::shared_ptr<Country> alpha2, alpha3;
  } cases[] = {
      {"fr", france, unknown}, {"FR", france, unknown}, {"fra", unknown, france}, {"_W", worldwide, unknown},
      {"_w", worldwide, unknown}, {"_WW", unknown, worldwide}, {"_ww", unknown, unknown}, {"_U", unknown, unknown},
      {"_UK", unknown, unknown}, {"XX", unknown, unknown}, {"", unknown, unknown},
  };
  // Raw pointers are compared, so an equal copy of a record would not pass. Case is ignored for
  // "fr" and "fra" and also for "_w", but "_ww" does not find the worldwide record by its alpha-3
  // code.
  for (const auto& c : cases) {
    EXPECT_EQ(provider.countryWithAlpha2Code(c.code).get(), c.alpha2.get()) << c.code;
    EXPECT_EQ(provider.countryWithAlpha3Code(c.code).get(), c.alpha3.get()) << c.code;
  }
  // "001" is a region but not the code of a country, so it ends at the unknown record just like a
  // locale with no region.
  EXPECT_EQ(provider.countryForLocale("de_CH")->alpha2Code(), "CH");
  EXPECT_EQ(provider.countryForLocale("de").get(), unknown.get());
  EXPECT_EQ(provider.countryForLocale("en_001").get(), unknown.get());

  CountrySorterImpl sorter;
  // Only a tie between the two names is ruled out; which of them comes first is left open.
  EXPECT_TRUE(sorter.isOrderedBefore(*all.at("AX"), *all.at("AL")) ||
              sorter.isOrderedBefore(*all.at("AL"), *all.at("AX")));
  // A record must not come before itself, or the order could not be used with std::sort.
  EXPECT_FALSE(sorter.isOrderedBefore(*france, *france));
}

TEST(CountryProviderTest, LocalesFile) {
  ProviderOverFiles p("de_FR,FR,x\n"  // a data row in the header's place is lost
                      "de_CH,CH\n"
                      "de_CH,CH,x\r\n"
                      "fr_CH,ch,x\n"
                      "it_CH,CH,x,y\u2028"
                      "xx_ZZ,ZZ,x\n",
                      "");
  p.provider->loadCountryDetails();
  // de_CH is listed once although two rows carry it, the extra fourth field does no harm to it_CH,
  // and fr_CH is missing because its code is written "ch".
  EXPECT_EQ(p.get("CH")->locales(), (std::vector<std::string>{"de_CH", "it_CH"}));
  EXPECT_TRUE(p.get("FR")->locales().empty());
  EXPECT_EQ(p.get("CH")->wiki(), Wiki{});  // no wiki file: nothing changes
}

TEST(CountryProviderTest, WikiFile) {
  ProviderOverFiles p("", kHeader + wikiRow({{3, ".ch"},
                                             {4, "https://example.test/wiki/CH"},
                                             {5, "Bern"},
                                             {8, "German||French"},
                                             {9, "1234.5"},
                                             {10, "UTC -03:00|UTC +05:30||UTC"},
                                             {12, "+41"},
                                             {14, "True"},
                                             {16, ""},
                                             {17, "TRUE"},
                                             {18, "yes"}}) +
                                  "\n" + wikiRow({{1, "FR"}, {5, "\"Paris, France\""}}) + "\n" +
                                  wikiRow({{1, "IN"}, {9, " 12"}, {4, "not an address"}, {14, "1"}}) + "\n");
  p.provider->loadWiki();
  const Wiki ch = p.get("CH")->wiki();
  EXPECT_EQ(ch.topLevelDomain, ".ch");
  EXPECT_EQ(ch.wikipediaLink, "https://example.test/wiki/CH");
  EXPECT_EQ(ch.capitalCity, "Bern");
  EXPECT_EQ(ch.capitalCityDeFacto, std::nullopt);
  EXPECT_EQ(ch.officialLanguages, (std::vector<std::string>{"German", "French"}));
  EXPECT_DOUBLE_EQ(ch.area, 1234.5);
  EXPECT_NEAR(ch.areaInSquareMiles(), 476.6431, 1e-4);
  // Equal records hash alike; an empty capital is not an absent one.
  Wiki blankCapital = ch;
  blankCapital.capitalCityDeFacto = "";
  EXPECT_EQ(std::hash<Wiki>()(ch), std::hash<Wiki>()(Wiki(ch)));
  EXPECT_NE(std::hash<Wiki>()(ch), std::hash<Wiki>()(blankCapital));
  // Four pieces between the bars give three offsets, as the empty one is dropped. They come out
  // from the largest to the smallest and not in file order: +05:30, then plain UTC as zero, then
  // -03:00.
  ASSERT_EQ(ch.timeZoneOffsets.size(), 3u);
  EXPECT_EQ(ch.timeZoneOffsets[0].rawValue(), "UTC +05:30");
  EXPECT_EQ(ch.timeZoneOffsets[1].rawValue(), "UTC");
  EXPECT_EQ(ch.timeZoneOffsets[2].rawValue(), "UTC -03:00");
  EXPECT_EQ(ch.internationalCallingCode, "+41");
  EXPECT_TRUE(ch.isMemberOfCommonwealth);
  EXPECT_EQ(ch.alpha2CodeOfItsSovereignState, std::nullopt);
  EXPECT_TRUE(ch.noPermanentPopulation);
  EXPECT_FALSE(ch.isDisputedTerritory);
  EXPECT_EQ(p.get("FR")->wiki(), Wiki{});  // the quoted comma makes 20 fields
  const Wiki in = p.get("IN")->wiki();
  // The leading space in " 12" is enough to make the number unreadable, and an unreadable area is
  // 0. Likewise "1" does not count as true, while "True" and "TRUE" do.
  EXPECT_EQ(in.area, 0);
  EXPECT_EQ(in.wikipediaLink, std::nullopt);
  EXPECT_FALSE(in.isMemberOfCommonwealth);

  const struct {
    const char* field;
    double area;
  } areas[] = {{"1e3", 1000}, {"-2.5", -2.5}, {"+7", 7}, {"12abc", 0}, {"", 0}, {"inf", HUGE_VAL}};
  // The whole field has to be a number: "12abc" gives 0 and not 12. Each case gets its own
  // provider so that no area is carried over, and its row has no line end, which shows that the
  // last line needs none.
  for (const auto& a : areas) {
    ProviderOverFiles q("", kHeader + wikiRow({{9, a.field}}));
    q.provider->loadWiki();
    EXPECT_EQ(q.get("CH")->wiki().area, a.area) << a.field;
  }
}

TEST(CountryProviderTest, EmptyBundleChangesNothingAndModuleDataLoads) {
  ProviderOverFiles empty("", "");
  empty.provider->loadCountryDetails();
  EXPECT_TRUE(empty.get("CH")->locales().empty());

  // The two bytes are not valid UTF-8, and they cost the whole row: even the country keeps an
  // untouched record.
  ProviderOverFiles invalid("", kHeader + wikiRow({{5, "\xFF\xFE"}}));
  invalid.provider->loadWiki();
  EXPECT_EQ(invalid.get("CH")->wiki(), Wiki{});

  CountryProviderImpl provider;
  provider.loadCountryDetails();
  const auto swiss = provider.countryWithAlpha2Code("CH");
  const auto locales = swiss->locales();
  EXPECT_NE(std::find(locales.begin(), locales.end(), "de_CH"), locales.end());
  EXPECT_EQ(swiss->wiki().internationalCallingCode, "+41");
  EXPECT_EQ(swiss->wiki().capitalCity, "Bern");
  EXPECT_FALSE(provider.countryWithAlpha2Code("US")->wiki().timeZoneOffsets.empty());
}

TEST(TerralogueTest, BundleSearchAndLoader) {
  const auto first = makeTempDir("first");
  const auto second = makeTempDir("second");
  std::filesystem::create_directories(second / kModuleBundleName);
  // An absent candidate is skipped, and so is a directory that does not contain the bundle, which
  // leaves the second one. Once both contain it, the earlier candidate wins.
  EXPECT_EQ(findBundle({std::nullopt, first, second})->directory(), second / kModuleBundleName);
  std::filesystem::create_directories(first / kModuleBundleName);
  EXPECT_EQ(findBundle({first, second})->directory(), first / kModuleBundleName);
  EXPECT_FALSE(findBundle({std::nullopt, makeTempDir("none")}));

  const auto dir = first / kModuleBundleName;
  writeFile(dir / "Locales.csv", "h\nde_CH,CH,x\n");
  // 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot complete. Reading this file as text
  // therefore gives nothing, while reading it as data still gives both bytes.
  writeFile(dir / "Bad.csv", "\xC3\x28");
  writeFile(dir / "Info.json", R"({"CFBundleShortVersionString": 2, "CFBundleVersion": "7"})");
  const TerralogueBundleLoaderImpl loader(std::make_shared<FileManager>(), *Bundle::open(dir));
  EXPECT_EQ(loader.stringContentsOfResource("Locales", "csv"), "h\nde_CH,CH,x\n");
  EXPECT_EQ(loader.stringContentsOfResource("Bad", "csv"), std::nullopt);
  EXPECT_EQ(loader.stringContentsOfResource("Missing", "csv"), std::nullopt);
  EXPECT_EQ(loader.stringContentsOfResource("../Locales", "csv"), std::nullopt);
  EXPECT_EQ(loader.dataContentsOfResource("Bad", "csv")->size(), 2u);
  EXPECT_EQ(loader.shortVersionString(), std::nullopt);  // a number, not a text
  EXPECT_EQ(loader.bundleVersion(), "7");
  EXPECT_EQ(moduleBundle().localizedString("country_worldwide"), "Worldwide");
  // A missing key comes back as its own text, so a caller gets something to show.
  EXPECT_EQ(moduleBundle().localizedString("no_such_key"), "no_such_key");
  EXPECT_EQ(uniformEdgeInsets(4), (EdgeInsets{4, 4, 4, 4}));

  // A file manager that refuses every file hides the resource.
  struct Refusing : FileManager {
    bool fileExistsAtPath(const std::string&) const override { return false; }
  };
  const TerralogueBundleLoaderImpl refusing(std::make_shared<Refusing>(), *Bundle::open(dir));
  EXPECT_EQ(refusing.stringContentsOfResource("Locales", "csv"), std::nullopt);
}
}  // namespace country_provider_tests
