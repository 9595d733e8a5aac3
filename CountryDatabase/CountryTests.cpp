/*
 * Exercises the country module from the smallest parts upward: address labels, Country objects and
 * their stored JSON text, time zone offsets, the built-in table, and flag images. Expected values
 * mostly sit in local case arrays that one loop walks, so a new case is usually one more row.
 * Three things outlive a single test: the ICU default locale, the built-in countries created so
 * far, and the replaceable worldwide country. Tests that change the locale or the worldwide
 * country put the old value back, and the test that counts built countries allows for earlier
 * ones, so the tests do not depend on their order.
 */
#include "CountryDatabase/Country.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <thread>

#include "CountryDatabase/FlagDrawing.h"
#include "CountryDatabase/TimeZoneOffset.h"

using namespace tavrine::countries;
using L = AddressLabel;
using Labels = std::vector<AddressLabel>;

namespace country_tests {

// Sets the ICU default locale for one scope.
class DefaultLocale {
 public:
  // The old locale is copied in the initializer list, which runs before the body replaces the
  // default; reading it later would save the new one.
  explicit DefaultLocale(const char* name) : saved_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  // Runs on every way out of the scope, so a failed ASSERT that returns early still leaves the old
  // locale in place for the next test.
  ~DefaultLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
  }

 private:
  icu::Locale saved_;
};


TEST(AddressLabelTest, VocabularyAndComponents) {
  // Relies on the enumerators running from 0 without gaps and on country being the last one. A
  // label added after country would be left untested here.
  for (int i = 0; i <= static_cast<int>(L::country); ++i) {
    const auto label = static_cast<AddressLabel>(i);
    EXPECT_EQ(addressLabelFromRaw(rawValue(label)), label);
    // Each label stands in the list of its own component.
    const auto list = labels(component(label));
    EXPECT_NE(std::find(list.begin(), list.end(), label), list.end()) << rawValue(label);
  }
  EXPECT_EQ(rawValue(L::subjectOfFederation), "subjectOfFederation");
  EXPECT_EQ(addressLabelFromRaw("Street1"), std::nullopt);
  EXPECT_EQ(component(L::country), AddressComponent::country);
  // The label country is listed under isoCountryCode too, although component() maps it to
  // AddressComponent::country, so going from a component to its labels and back need not end where
  // it began.
  EXPECT_EQ(labels(AddressComponent::isoCountryCode), Labels{L::country});
  EXPECT_EQ(addressScope(L::postalCode), 50);
  EXPECT_LT(addressScope(L::postalCode), addressScope(L::city));
  EXPECT_EQ(addressComponentFromRaw("subAdministrativeArea"), AddressComponent::subAdministrativeArea);
  EXPECT_EQ(addressComponentFromRaw("street1"), std::nullopt);
}

TEST(CountryTest, ConstructorLabelsAndNames) {
  // The constructor appends country to the labels it is given. An empty list first becomes the
  // five default labels, and a list that already ends in country gets a second one, as the last
  // row shows.
  const struct {
    Labels passed;
    Labels expected;
  } cases[] = {
      {{}, {L::street1, L::street2, L::city, L::province, L::postalCode, L::country}},
      {basicLabels(), {L::street1, L::street2, L::city, L::country}},
      {{L::city, L::country}, {L::city, L::country, L::country}},
  };
  for (const auto& c : cases) EXPECT_EQ(Country("FRA", "France", "FR", c.passed, true).addressLabels(), c.expected);

  // Under a German locale "Frankreich" can only come from a lookup by country, while the codes
  // without a locale name fall back to the English name passed in.
  const DefaultLocale german("de_DE");
  EXPECT_EQ(Country("FRA", "France", "FR", {}, true).localizedName(), "Frankreich");
  EXPECT_EQ(Country("XXX", "Nowhere", "XX", {}, true).localizedName(), "Nowhere");
  EXPECT_EQ(Country("_WW", "Worldwide", "_W", {}, true).localizedName(), "Worldwide");
  // An explicit empty name counts as given and is kept; only leaving the argument out starts the
  // lookup.
  EXPECT_EQ(Country("_WW", "Worldwide", "_W", {}, true, "").localizedName(), "");
  EXPECT_EQ(Country("_UK", "Unknown Country", "_U", {}, true).localizedName(), "Unknown Country");
}

TEST(CountryTest, IdentityAndOrder) {
  // The two differ in English name, localized name and address direction but share their codes and
  // labels, so equality and hash must both ignore those three.
  const Country a("FRA", "France", "FR", {}, true, "France");
  const Country b("FRA", "Frankreich", "FR", {}, false, "Frankreich");
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<Country>()(a), std::hash<Country>()(b));

  const auto named = [](const char* name) { return Country("AAA", name, "AA", {}, true, name); };
  // Neither name precedes the other, so the order ignores case and accents. Code that needs to
  // tell such names apart cannot rely on operator< alone.
  EXPECT_FALSE(named("österreich") < named("Osterreich"));
  EXPECT_FALSE(named("Osterreich") < named("österreich"));
  // With the accent ignored, Åland sorts as "aland": after "aaland" at the second letter, before
  // "albania" at the third. Plain byte order would put it behind Bermuda.
  EXPECT_TRUE(named("Aaland") < named("Åland"));
  EXPECT_TRUE(named("Åland") < named("Albania"));
  EXPECT_TRUE(named("Albania") < named("Bermuda"));
}

TEST(CountryTest, StoredForm) {
  auto original = std::make_shared<Country>("CHE", "Switzerland", "CH", postalLabels(), true, "Schweiz");
  original->setLocales({"de_CH", "fr_CH"});
  Wiki wiki;
  wiki.capitalCity = "Bern";
  wiki.timeZoneOffsets = {*TimeZoneOffset::make("UTC +01:00")};
  wiki.area = 41285;
  wiki.isMemberOfCommonwealth = false;
  original->setWiki(wiki);
  const std::string stored = original->encode();
  // Position 1 is directly after the opening brace, so this also pins that no space or line break
  // is written there.
  EXPECT_EQ(stored.find("\"alpha2Code\""), 1u);  // the keys in their order
  ASSERT_NE(stored.find("\"locales\""), std::string::npos) << stored;
  EXPECT_LT(stored.find("\"preferesAscendingAddressScope\""), stored.find("\"locales\""));
  const auto copy = Country::decode(stored);
  EXPECT_EQ(copy->alpha3Code(), "CHE");
  EXPECT_EQ(copy->localizedName(), "Schweiz");
  EXPECT_EQ(copy->addressLabels(), original->addressLabels());  // no second country label
  EXPECT_EQ(copy->locales(), original->locales());
  EXPECT_EQ(copy->wiki(), wiki);

  // A complete record with two placeholders, so that each case below breaks one thing and a thrown
  // error can be put down to that part.
  const std::string base =
      R"({"alpha2Code":"CH","alpha3Code":"CHE","englishName":"E","localizedName":"L","addressLabels":LABELS,)"
      R"("preferesAscendingAddressScope":true,"locales":[],"wiki":WIKI})";
  // Has no capitalCity and yet decodes, so that key may be absent, unlike the ones an empty object
  // lacks.
  const std::string emptyWiki =
      R"({"officialLanguages":[],"area":0,"timeZoneOffsets":[],"daylightSavingsTimeZoneOffsets":[],)"
      R"("dedicatedAreaCodes":[],"isMemberOfCommonwealth":false,"noPermanentPopulation":false,"isDisputedTerritory":false})";
  // The numbers 6 and 4 are the lengths of the placeholders. The search is case-sensitive, so the
  // keys "addressLabels" and "wiki" are not hit.
  const auto make = [&](std::string labels, std::string wikiText) {
    std::string s = base;
    s.replace(s.find("LABELS"), 6, labels);
    s.replace(s.find("WIKI"), 4, wikiText);
    return s;
  };
  // Decoding takes the stored list as it stands; the constructor's defaults and its extra country
  // label are not applied.
  EXPECT_TRUE(Country::decode(make("[]", emptyWiki))->addressLabels().empty());
  // One unknown label fails the whole record instead of being dropped.
  EXPECT_THROW(Country::decode(make(R"(["Street1"])", emptyWiki)), CountryDecodingError);
  EXPECT_THROW(Country::decode(make("[]", "{}")), CountryDecodingError);
  std::string badOffset = emptyWiki;
  // The 20 characters are the whole text "timeZoneOffsets":[] with its quotes. The opening quote
  // in the search keeps it off the longer daylight savings key.
  badOffset.replace(badOffset.find(R"("timeZoneOffsets":[])"), 20, R"("timeZoneOffsets":[""])");
  EXPECT_THROW(Country::decode(make("[]", badOffset)), CountryDecodingError);
  EXPECT_THROW(Country::decode(R"({"alpha2Code":"CH"})"), CountryDecodingError);
  EXPECT_THROW(Country::decode("no json"), CountryDecodingError);
}

TEST(TimeZoneOffsetTest, Parsing) {
  // Hours carry the sign but minutes do not: "UTC -03:30" is -(3 * 3600 + 30 * 60) = -12600. For
  // "UTC -00:30" the hour is 0 and cannot show a minus, which is why the sign is kept apart.
  // Trailing seconds are dropped, and text that does not fit the form still gives an object, with
  // offset zero.
  const struct {
    const char* text;
    std::int64_t hours, minutes;
    OffsetSign sign;
    std::int64_t seconds;
  } cases[] = {
      {"UTC +05:30", 5, 30, OffsetSign::plus, 19800},
      {"UTC -03:30", -3, 30, OffsetSign::minus, -12600},
      {"UTC -00:30", 0, 30, OffsetSign::minus, -1800},
      {"UTC +05", 5, 0, OffsetSign::plus, 18000},
      {"UTC +05:30:15", 5, 30, OffsetSign::plus, 19800},
      {"UTC", 0, 0, OffsetSign::zero, 0},
      {"UTC+05:30", 0, 0, OffsetSign::zero, 0},
      {"UTC 05:30", 0, 0, OffsetSign::zero, 0},
      {"UTC  +05:30", 0, 0, OffsetSign::zero, 0},
      {"UTC \xE2\x88\x92" "05:00", 0, 0, OffsetSign::zero, 0},
      {"UTC +O5:00", 0, 0, OffsetSign::zero, 0},
      {"UTC ", 0, 0, OffsetSign::zero, 0},
  };
  for (const auto& c : cases) {
    const auto offset = TimeZoneOffset::make(c.text);
    ASSERT_TRUE(offset) << c.text;
    EXPECT_EQ(offset->hourOffset(), c.hours) << c.text;
    EXPECT_EQ(offset->minuteOffset(), c.minutes) << c.text;
    EXPECT_EQ(offset->offsetSign(), c.sign) << c.text;
    EXPECT_EQ(offset->offsetInSeconds(), c.seconds) << c.text;
    EXPECT_EQ(offset->rawValue(), c.text);
  }
  // Only empty text is refused here; the malformed texts above are accepted and keep their raw
  // text.
  EXPECT_FALSE(TimeZoneOffset::make(""));
  EXPECT_EQ(TimeZoneOffset::make("UTC +05:30")->timeZone(), FixedTimeZone{19800});
  // The text parses, but 19 hours gives no fixed time zone, so callers must check timeZone() even
  // on an offset that was made.
  EXPECT_FALSE(TimeZoneOffset::make("UTC +19:00")->timeZone());
  EXPECT_EQ(offsetSignFromRaw(-1), OffsetSign::minus);
  EXPECT_EQ(offsetSignFromRaw(2), std::nullopt);
}

TEST(TimeZoneOffsetTest, IdentityAndOrder) {
  // Equality goes by the text and the order by the offset. An ordered set would therefore keep
  // just one of these two, although they are unequal.
  const auto gmt = *TimeZoneOffset::make("GMT +01:00");
  const auto utc = *TimeZoneOffset::make("UTC +01:00");
  EXPECT_NE(gmt, utc);
  EXPECT_FALSE(gmt < utc);
  EXPECT_FALSE(utc < gmt);
  std::vector<TimeZoneOffset> list;
  // The expected order runs from the largest offset to the smallest, with plain "UTC" counting as
  // zero between +01:00 and -03:00.
  for (const char* t : {"UTC -03:00", "UTC", "UTC +05:30", "UTC +01:00"}) list.push_back(*TimeZoneOffset::make(t));
  std::stable_sort(list.begin(), list.end());
  std::vector<std::string> order;
  for (const auto& o : list) order.push_back(o.rawValue());
  EXPECT_EQ(order, (std::vector<std::string>{"UTC +05:30", "UTC +01:00", "UTC", "UTC -03:00"}));
}

TEST(CountryTableTest, Rows) {
  // The direction flag is data of its own and cannot be worked out from the labels: HU starts with
  // the street lines just as US does, yet is not ascending. The position of the AQ row matters,
  // since the worldwide check below reads it by index.
  const struct {
    const char* alpha2;
    const char* alpha3;
    Labels labels;
    bool ascending;
  } cases[] = {
      {"US", "USA", {L::street1, L::street2, L::city, L::state, L::zipCode, L::country}, true},
      {"KR", "KOR", {L::postalCode, L::province, L::city, L::street1, L::street2, L::country}, false},
      {"AQ", "ATA", {L::street1, L::street2, L::city, L::province, L::postalCode, L::country}, true},
      {"CA", "CAN", {L::street1, L::street2, L::city, L::province, L::postalCode, L::country}, true},
      {"HU", "HUN", {L::street1, L::street2, L::city, L::postalCode, L::country}, false},
      {"MX", "MEX", {L::street1, L::street2, L::city, L::postalCode, L::state, L::country}, true},
      {"GB", "GBR", {L::street1, L::street2, L::town, L::county, L::postalCode, L::country}, true},
  };
  for (const auto& c : cases) {
    const auto country = builtInCountry(c.alpha2);
    ASSERT_TRUE(country) << c.alpha2;
    EXPECT_EQ(country->alpha3Code(), c.alpha3);
    EXPECT_EQ(country->addressLabels(), c.labels) << c.alpha2;
    EXPECT_EQ(country->preferesAscendingAddressScope(), c.ascending) << c.alpha2;
  }
  EXPECT_EQ(builtInCountry("SZ")->englishName(), "Swaziland");
  EXPECT_EQ(builtInCountry("GS")->englishName(), "South_Georgia_and_Sandwich_Islands");
  EXPECT_FALSE(builtInCountry("XK"));
  // The lookup is case-sensitive, unlike specialFlagImage, which upper-cases its code.
  EXPECT_FALSE(builtInCountry("fr"));

  const auto worldwide = Country::worldwide();
  EXPECT_EQ(worldwide->alpha3Code(), "_WW");
  EXPECT_EQ(worldwide->englishName(), "Worldwide");
  EXPECT_EQ(worldwide->localizedName(), "Worldwide");
  // Row 2 is AQ, whose labels equal the constructor's default set. A row inserted before it would
  // shift this index.
  EXPECT_EQ(worldwide->addressLabels(), cases[2].labels);
  EXPECT_EQ(Country::unknown()->alpha3Code(), "_UK");
}

TEST(CountryTableTest, BuiltOnceOnFirstUseAndShared) {
  // Earlier tests may already have built some countries, so the count is compared with this
  // starting value and not with zero.
  const size_t before = builtCountryCount();
  std::vector<std::shared_ptr<Country>> seen(8);
  std::vector<std::thread> threads;
  // The vector has its full size before the first thread starts and each thread writes only its
  // own element, so no lock is needed. The index is captured by value because the loop goes on
  // changing it.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = builtInCountry("PT"); });
  for (auto& t : threads) t.join();
  for (const auto& c : seen) EXPECT_EQ(c.get(), seen[0].get());
  // The count rises by one if PT is new and by none if it was built before; eight racing callers
  // must never add more.
  EXPECT_LE(builtCountryCount(), before + 1);
  EXPECT_EQ(builtInCountry("PT").get(), seen[0].get());

  // Asking for the whole list builds whatever is still lacking, which brings the count to the full
  // 249.
  const auto& all = builtInCountries();
  EXPECT_EQ(all.size(), 249u);
  EXPECT_EQ(builtCountryCount(), 249u);
}

TEST(CountryTableTest, WorldwideCanBeReplaced) {
  // Held until the end, because the replacement is seen by the whole process and the original has
  // to be put back.
  const auto original = Country::worldwide();
  const auto france = builtInCountry("FR");
  // The codes and the English name stay the same, so only the localized name and the pointer show
  // that the new object is in use.
  auto renamed = std::make_shared<Country>(original->alpha3Code(), original->englishName(), original->alpha2Code(),
                                           Labels{}, true, "All countries");
  Country::setWorldwide(renamed);
  EXPECT_EQ(Country::worldwide().get(), renamed.get());
  EXPECT_EQ(Country::worldwide()->localizedName(), "All countries");
  EXPECT_EQ(builtInCountry("FR").get(), france.get());
  // Without this, a later test that expects the localized name "Worldwide" would get "All
  // countries". The checks above are EXPECTs, so a mismatch does not skip it.
  Country::setWorldwide(original);
}

TEST(FlagDrawingTest, SpecialCodesAndStyles) {
  // The lower-case code checks the upper-casing, and the requested rounded style must have no
  // effect on the worldwide icon.
  const auto world = specialFlagImage("_w", FlagDrawingStyle::roundedRect);
  ASSERT_TRUE(world);
  EXPECT_EQ(world->pixel(0, 0) & 0xFF, 0u);  // the icon's own transparent corner, as stored
  // 001 uses the same icon but does go through the styling, which clips corners and keeps the
  // size.
  const auto styledWorld = specialFlagImage("001", FlagDrawingStyle::roundedRect);
  ASSERT_TRUE(styledWorld);
  EXPECT_EQ(styledWorld->width, world->width);

  const auto ascension = specialFlagImage("ac", FlagDrawingStyle::plain);
  const auto helena = platform::images::RgbaImage(*specialFlagImage("TA", FlagDrawingStyle::plain));
  ASSERT_TRUE(ascension);
  EXPECT_EQ(*ascension, helena);
  for (const char* code : {"BQ", "EH", "AQ", "150", "003", "419", "EA", "IC", "DG"}) {
    EXPECT_TRUE(specialFlagImage(code, FlagDrawingStyle::square)) << code;
  }
  // FR has a flag under its own code, so it is not special, and Country::flag() must fall through
  // to the package.
  EXPECT_FALSE(specialFlagImage("FR", FlagDrawingStyle::plain));
  const auto france = builtInCountry("FR")->flag();
  ASSERT_TRUE(france);
  // The low byte of a pixel is its alpha. The check is for less than 255 and not for 0, so it also
  // holds if the corner pixel is only partly covered.
  EXPECT_LT(france->pixel(0, 0) & 0xFF, 255u);  // rounded corner
  EXPECT_EQ(france->pixel(france->width / 2, france->height / 2) & 0xFF, 255u);
  EXPECT_FALSE(Country("XXX", "Nowhere", "XX", {}, true).flag());
}

TEST(FlagDrawingTest, StyledCornersAtOnePixelAPoint) {
  const auto image = platform::images::RgbaImage::filled(60, 40, 200, 10, 10);
  const auto rounded = *styledFlagImage(FlagDrawingStyle::roundedRect, image);
  EXPECT_EQ(rounded.width, 60);
  EXPECT_EQ(rounded.height, 40);
  EXPECT_EQ(rounded.pixel(0, 0) & 0xFF, 0u);
  // The top edge is straight from x = 6 on, so this pixel is fully covered.
  EXPECT_EQ(rounded.pixel(6, 0) & 0xFF, 255u);  // past the radius of 6
  EXPECT_EQ(rounded.pixel(59, 39) & 0xFF, 0u);
  const auto circle = *styledFlagImage(FlagDrawingStyle::circle, image);
  // The pixel's centre is (3.5, 3.5). From the arc centre (15, 15) it is about 16.3 away, beyond
  // 15 and so clipped; from (6, 6) it is about 3.5 away, within 6 and so kept.
  EXPECT_EQ(circle.pixel(3, 3) & 0xFF, 0u);  // inside 6, outside 15
  EXPECT_EQ(rounded.pixel(3, 3) & 0xFF, 255u);
  EXPECT_EQ(*styledFlagImage(FlagDrawingStyle::square, image), image);
  // An empty image gives nothing even for plain, the style that changes nothing.
  EXPECT_FALSE(styledFlagImage(FlagDrawingStyle::plain, platform::images::RgbaImage{}));
}
}  // namespace country_tests
