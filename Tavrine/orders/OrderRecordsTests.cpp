/*
 * Checks how orders are priced, identified and stored: exact decimals and their currency text, job
 * id strings, and typed orders against the loosely typed maps they are saved as. The storage tests
 * turn a view model into a DbModel and then a Map, and read it back through the same two stages,
 * so one comparison covers both directions. Values that the record does not carry are evened out
 * before comparing. Damaged maps are read as well, because reading falls back to defaults where it
 * could have failed. The small lookups at the top supply languages and amounts.
 */
#include <gtest/gtest.h>

#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/orders/JobIds.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace order_records_tests {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

const LanguageProvider& languages() { return LanguageProviderImpl::shared(); }
// Dereferences the lookup result unchecked, so the id must be one the provider knows.
KnownLanguage language(const char* id) { return *languages().languageForStoredLocaleId(id); }
// Unreadable text becomes zero here, so a mistyped literal shows up as a wrong amount and not as a
// parse failure.
Decimal dec(const char* text) { return Decimal::parseOrZero(text); }

TEST(Decimals, ParseArithmeticAndText) {
  struct Case {
    const char* text;
    std::optional<std::string> value;
  };
  // Reading stops at the first character that cannot continue a number, so "12,50" gives 12 and "7
  // USD" gives 7. Text without a leading number, such as "abc" or ".", gives nothing. Output drops
  // trailing zeros, which is why "12.50" comes back as "12.5".
  const std::vector<Case> cases = {
      {"12.50", "12.5"}, {"0.1", "0.1"}, {"12,50", "12"}, {"abc", std::nullopt}, {"7 USD", "7"},
      {"-0.005", "-0.005"}, {"", std::nullopt}, {".", std::nullopt}, {"000.000", "0"},
  };
  for (const auto& c : cases) {
    auto parsed = Decimal::parsePrefix(c.text);
    // Presence is compared on its own, because the text check below runs just when both sides hold
    // a value and would pass over a mismatch.
    EXPECT_EQ(parsed.has_value(), c.value.has_value()) << c.text;
    if (parsed && c.value) {
      EXPECT_EQ(parsed->toString(), *c.value) << c.text;
    }
  }
  EXPECT_EQ((dec("12.50") + dec("7.25")).toString(), "19.75");
  EXPECT_EQ((dec("12.50") / Decimal(50)).toString(), "0.25");
  EXPECT_EQ((dec("0.1") + dec("0.2")), dec("0.3"));  // exact, unlike binary floating point
  // A quotient that never ends is cut after a fixed run of fraction digits.
  EXPECT_EQ((Decimal(10) / Decimal(3)).toString(), "3.33333333333333333333");
  // A default Decimal is zero, and dividing by it gives zero with no exception. A caller that must
  // tell this from a true zero has to test the divisor first.
  EXPECT_TRUE((Decimal(1) / Decimal()).isZero());
  EXPECT_TRUE(dec("2.5") < dec("2.51"));
}

TEST(OrderMoney, CurrenciesCentsAndFormatting) {
  EXPECT_EQ(fromRaw<SupportedCurrency>("EUR"), SupportedCurrency::EUR);
  // Raw codes match by exact case and only for supported currencies. orderCurrencyOf, at the end
  // of this test, is the lookup that also takes lower case.
  EXPECT_FALSE(fromRaw<SupportedCurrency>("eur"));
  EXPECT_FALSE(fromRaw<SupportedCurrency>("JPY"));
  DecimalToCentConverterImpl cents;
  // A fraction of a cent is rounded up: never less than the service's price, and what is shown.
  EXPECT_EQ(cents.cents(dec("12.345")), 1235);
  EXPECT_EQ(cents.cents(dec("0.015")), 2);
  // 12.341 is 1234.1 cents. Rounding to nearest would give 1234, so this case, unlike 12.345,
  // proves that the rounding goes up.
  EXPECT_EQ(cents.cents(dec("12.341")), 1235);
  // An exact amount must not move: any binary error in 0.1 would be pushed up to 11 cents.
  EXPECT_EQ(cents.cents(dec("0.1")), 10);
  EXPECT_EQ(cents.cents(Decimal(20)), 2000);
  CurrencyFormatterImpl formatter;
  const auto two = formatter.format(Decimal(20), true);
  const auto none = formatter.format(dec("19.75"), false);
  // Comparing the digits alone keeps the check independent of where the symbol and separators
  // stand.
  std::string digits;
  for (const char c : two) if (c >= '0' && c <= '9') digits += c;
  EXPECT_EQ(digits, "2000") << two;  // two fraction digits also for whole amounts
  // 0.015 appears as 0.02 and 10.001 as 10.01, the same upward step the converter takes, so the
  // text never promises less than is charged.
  for (const auto& [amount, shown] : std::vector<std::pair<std::string, std::string>>{{"0.015", "002"}, {"10.001", "1001"}}) {
    const auto text = formatter.format(dec(amount.c_str()), true);
    std::string d;
    for (const char c : text) if (c >= '0' && c <= '9') d += c;
    EXPECT_EQ(d, shown) << amount << " is shown as it is charged: " << text;
  }
  // Without fraction digits 19.75 must lose its 7. Both 19 and 20 would pass, so the direction of
  // rounding is left open here.
  EXPECT_EQ(none.find('7'), std::string::npos) << none;
  EXPECT_NE(formatter.format(Decimal(5), true, SupportedCurrency::EUR), two);

  // Any quoted currency by its code, with its own decimals, a finer fraction rounded up;
  // a record naming none is in the default currency.
  struct Case {
    const char* code;
    const char* amount;
    const char* digits;  // of the text
    std::int64_t units;  // held
  };
  // The number of decimals follows the currency: 2.251 CAD becomes 2.26, and 100.4 jpy, which has
  // none, becomes 101. BHD has three, so 0.0051 is shown as 0.006, yet the held amount is 10 and
  // not 6; shown and held units can therefore differ.
  for (const auto& c : std::vector<Case>{{"CAD", "2.251", "226", 226},
                                         {"jpy", "100.4", "101", 101},
                                         {"BHD", "0.0051", "0006", 10},
                                         {"", "3", "300", 300}}) {
    const auto text = formatter.format(dec(c.amount), true, c.code);
    std::string d;
    for (const char ch : text) if (ch >= '0' && ch <= '9') d += ch;
    EXPECT_EQ(d, c.digits) << c.code << ": " << text;
    EXPECT_EQ(cents.cents(dec(c.amount), c.code), c.units) << c.code;
  }
  EXPECT_EQ(formatter.format(Decimal(3), true, ""), formatter.format(Decimal(3), true));
  // As the service prices: at least the currency's decimals, more for a finer
  // fraction, never past millionths (a finer one rounded up).
  for (const auto& c : std::vector<Case>{{"CAD", "1.234", "1234", 0},
                                         {"USD", "2.5", "250", 0},
                                         {"JPY", "100", "100", 0},
                                         {"JPY", "100.5", "1005", 0},
                                         {"BHD", "1.2345", "12345", 0},
                                         {"USD", "0.0000001", "0000001", 0}}) {
    // 1.234 CAD keeps its third decimal, 2.5 USD is padded to 2.50, and 0.0000001 USD is lifted to
    // 0.000001. The units field is not used in this loop.
    const auto text = formatter.formatExact(dec(c.amount), c.code);
    std::string d;
    for (const char ch : text) if (ch >= '0' && ch <= '9') d += ch;
    EXPECT_EQ(d, c.digits) << c.code << " " << c.amount << ": " << text;
  }
  EXPECT_EQ(orderCurrencyOf("cad"), SupportedCurrency::CAD);
  // JPY can be formatted, as shown above, but is not a currency an order itself can hold.
  EXPECT_FALSE(orderCurrencyOf("JPY"));
  EXPECT_EQ(orderCurrencyCodes(), "USD, CAD, EUR");
}

TEST(JobIds, MakeParseAndTranslatorNotes) {
  GengoJobIdParserImpl parser;
  const GengoJobIdParts parts{"o1", "p1", "ord1", "k1", "10000", "de_DE", PluralForm::few};
  // Seven parts are joined by a fixed separator in a fixed order, the plural form last. Changing
  // either would make ids formed earlier parse wrongly.
  EXPECT_EQ(parser.makeJobId(parts), "o1|~|p1|~|ord1|~|k1|~|10000|~|de_DE|~|few");
  EXPECT_EQ(parser.parseJobId(parser.makeJobId(parts)), parts);
  // A capitalised "Other" still gives other, and an empty last part ends at the same form.
  EXPECT_EQ(parser.parseJobId("a|~|b|~|c|~|d|~|1|~|fr|~|Other")->pluralForm, PluralForm::other);
  EXPECT_EQ(parser.parseJobId("a|~|b|~|c|~|d|~|1|~|fr|~|")->pluralForm, PluralForm::other);
  // Parts after the seventh are ignored.
  EXPECT_EQ(parser.parseJobId("a|~|b|~|c|~|d|~|1|~|fr|~|one|~|extra")->pluralForm, PluralForm::one);
  // Empty parts keep their place. If they were dropped, c would move to the front and five parts
  // would remain of seven.
  EXPECT_EQ(parser.parseJobId("|~||~|c|~|d|~|1|~|fr|~|one")->orgId, "");
  // Too few parts give no result at all, not a half-filled one.
  EXPECT_FALSE(parser.parseJobId("a|~|b|~|c"));

  // The example number comes from this callback. Returning 1.5 for every form but few makes it
  // easy to find in the text for other below.
  CommentGeneratorImpl comments([](SupportedBaseLanguage, PluralForm form) { return form == PluralForm::few ? 2.0 : 1.5; });
  const auto grouped = comments.groupedJobsComment();
  // Two line breaks mean three lines, and the two checks after this one see that no blank is left
  // at either end.
  EXPECT_EQ(std::count(grouped.begin(), grouped.end(), '\n'), 2);
  EXPECT_NE(grouped.front(), ' ');
  EXPECT_NE(grouped.back(), ' ');
  EXPECT_NE(grouped.find("[[[%d]]] new messages."), std::string::npos);

  const auto en = resolveBaseLanguage("en");  // one and other
  // rfind starting at 0 can match only at index 0, so this tests how the text begins. English has
  // two forms, one and other; zero is not among them and is counted as 0 of 2, while other is 2 of
  // 2.
  EXPECT_EQ(comments.pluralBundleComment(PluralForm::zero, en).rfind("This job is part of a plural bundle. 0 of 2 ", 0), 0u);
  const auto other = comments.pluralBundleComment(PluralForm::other, en);
  EXPECT_EQ(other.rfind("This job is part of a plural bundle. 2 of 2 The plural variant of this job is other If", 0), 0u);
  EXPECT_NE(other.find("such as this: 1.5 Please"), std::string::npos);
  // Whole numbers keep their point and zero, so 1.0 is not shortened to 1.
  EXPECT_EQ(exampleNumberText(1.0), "1.0");
  EXPECT_EQ(exampleNumberText(2.0), "2.0");

  GengoTextConverterImpl converter;
  // Blanks and line breaks at the ends are trimmed, inner ones stay, and a placeholder in single
  // brackets gets triple ones with its name kept inside.
  EXPECT_EQ(converter.jobBody(" \nHello [%s], you have [%1$d:count] items\n"),
            "Hello [[[%s]]], you have [[[%1$d:count]]] items");
  // With two placeholders in one text, a match that ran on to the last bracket would wrap them as
  // one.
  EXPECT_EQ(converter.jobBody("[%1$s:name] and [%d]"), "[[[%1$s:name]]] and [[[%d]]]");
}

// Reads the records nested in an order from empty or odd maps to fix their defaults, and writes
// filled ones to see that nothing is lost.
TEST(OrderParts, StoredFormsReadWithDefaultsAndRoundTrip) {
  const ExcludedJobInfo blank = ExcludedJobInfo::initFromDictionary({});
  EXPECT_EQ(blank.keyId, "");
  EXPECT_EQ(blank.localeId, KnownLanguage::unknownLocaleId);
  EXPECT_EQ(blank.pluralForm, "other");
  EXPECT_EQ(blank.exclusionReason, 0);
  EXPECT_EQ(blank.associatedOrderOrTaskId, "0");
  // Text is not converted to a number: "2" counts as the wrong kind and gives the default 0.
  EXPECT_EQ(ExcludedJobInfo::initFromDictionary({{"exclusionReason", "2"}}).exclusionReason, 0);
  const ExcludedJobInfo full{"k", "fr", "few", 2, "task9"};
  EXPECT_EQ(ExcludedJobInfo::initFromDictionary(full.toDictionary()), full);

  struct JobCase {
    const char* name;
    Map map;
    TranslationJobStatus status;
    const char* amount;
  };
  // Status 22 is read as inprogress, while 23 ends at other just as a missing status does. Amounts
  // follow the prefix rule, so "3,75" is 3 and "x1" is 0.
  const std::vector<JobCase> jobs = {
      {"empty", {}, TranslationJobStatus::other, "0"},
      {"in progress", {{"status", 22}, {"amount", "1.25"}}, TranslationJobStatus::inprogress, "1.25"},
      {"unknown status", {{"status", 23}}, TranslationJobStatus::other, "0"},
      {"comma amount", {{"amount", "3,75"}}, TranslationJobStatus::other, "3"},
      {"letter amount", {{"amount", "x1"}}, TranslationJobStatus::other, "0"},
  };
  for (const auto& c : jobs) {
    const auto record = TranslationJobInfoDbModel::initFromDictionary(c.map);
    EXPECT_EQ(record.pluralForm, "other") << c.name;
    EXPECT_EQ(record.toViewModel().status, c.status) << c.name;
    EXPECT_EQ(record.toViewModel().amount, dec(c.amount)) << c.name;
  }
  // An unset translation leaves no key, so it stays distinct from an empty one.
  EXPECT_FALSE(TranslationJobInfoDbModel{}.toDictionary().contains("translation"));

  // Snapshots: a blank secondary id is written as a new random id each time.
  KeySnapshot snapshot{"k1", "title", "   ", "Hello", std::nullopt, "d", true, 40};
  const Map first = snapshot.toDictionary();
  // Seven of the eight fields are written, since the unset basePhraseOther leaves no key. Setting
  // it below brings the count to eight.
  EXPECT_EQ(first.size(), 7u);
  EXPECT_EQ(first.at("secondaryId").ifString()->size(), 20u);
  EXPECT_NE(first.at("secondaryId"), snapshot.toDictionary().at("secondaryId"));
  // Reading takes the id as written and makes no new one, so the id settles once the map has been
  // stored.
  EXPECT_EQ(KeySnapshot::fromDictionary(first).secondaryId, *first.at("secondaryId").ifString());
  snapshot.basePhraseOther = "Hellos";
  EXPECT_EQ(snapshot.toDictionary().size(), 8u);
  EXPECT_EQ(KeySnapshot::fromDictionary({}).id, "ZfqnD2ICgdroGkSn4tQD");
  EXPECT_EQ(KeySnapshot::fromDictionary({}).key, platform::strings::localized("missing_translation_key"));

  // A language part: both amounts kept, clone and excluded jobs through the stored form.
  CurrencyFormatterImpl formatter;
  LangOrderViewModel part;
  part.language = language("pt_BR");
  part.amount = dec("19.75");
  part.usdAmount = dec("14.5");
  part.unitCost = dec("0.25");
  part.usdUnitCost = dec("0.2");
  part.wordCount = 79;
  part.jobInfos["10000"] = {"k1", "pt_BR", PluralForm::one, 50, dec("12.5"), TranslationJobStatus::submitted, std::nullopt};
  part.excludedJobs = {{"k2", "pt_BR", PluralForm::other, CannotTranslateReason::includedInAnotherTask, "t1"}};
  const Map stored = part.toDbModel().toDictionary();
  EXPECT_FALSE(stored.contains("cloneFrom"));
  // Amounts are stored as text, which keeps them exact.
  EXPECT_EQ(stored.at("amount"), Value("19.75"));
  EXPECT_EQ(stored.at("usdAmount"), Value("14.5"));
  auto back = LangOrderDbModel::initFromDictionary(stored).toViewModel(languages(), formatter);
  // The text is produced with the formatter on reading, while part was never given one, so it is
  // evened out before the whole values are compared.
  back.formattedAmount = part.formattedAmount;
  EXPECT_EQ(back, part);
  part.cloneFrom = language("pt_PT");
  EXPECT_EQ(part.toDbModel().cloneFrom, "pt_PT");

  // Starts from the good map and changes four fields at once; the read must go through with each
  // handled by itself.
  Map odd = stored;
  odd["langId"] = "pt-BR";
  // A number where text belongs is unreadable, so this gives zero and not 12.
  odd["amount"] = 12;
  odd["cloneFrom"] = "_all_";
  // Neither -1 nor 7 names a reason. Both entries stay in the list, with unknownReason.
  odd["excludedJobs"] = Array{Map{{"exclusionReason", -1}, {"pluralForm", "Other"}}, Map{{"exclusionReason", 7}}};
  const auto read = LangOrderDbModel::initFromDictionary(odd).toViewModel(languages(), formatter);
  EXPECT_EQ(read.language, language("pt_BR"));
  EXPECT_TRUE(read.amount.isZero());
  EXPECT_FALSE(read.cloneFrom);
  EXPECT_EQ(read.excludedJobs.at(0).exclusionReason, CannotTranslateReason::unknownReason);
  EXPECT_EQ(read.excludedJobs.at(0).pluralForm, PluralForm::other);
  EXPECT_EQ(read.excludedJobs.at(1).exclusionReason, CannotTranslateReason::unknownReason);
  // An id that cannot be resolved gives the unknown language, so the part itself is still usable.
  EXPECT_TRUE(LangOrderDbModel::initFromDictionary({{"langId", "xx_Nowhere"}}).toViewModel(languages(), formatter).language.isUnknown());
}

TEST(Orders, StatusesAndIds) {
  // Status numbers have gaps. A record without a status reads as 0, which names none, and so takes
  // the fallback when it is converted.
  EXPECT_FALSE(fromRaw<OrderStatus>(0));
  EXPECT_FALSE(fromRaw<OrderStatus>(1));
  EXPECT_EQ(fromRaw<OrderStatus>(39), OrderStatus::completed);
  EXPECT_EQ(statusId(OrderStatus::caseOpened), "zW56fK0B9wInHSbxFvpx");
  EXPECT_EQ(localizedName(OrderStatus::notStarted), platform::strings::localized("not_started"));
}

// Gives the order tests one way from a stored map to an OrderViewModel, through both reading
// stages and with the shared language and country providers.
class OrderDocuments : public ::testing::Test {
 protected:
  CurrencyFormatterImpl formatter;
  OrderViewModel read(const Map& map) {
    return OrderDbModel::initFromDictionary(map).toViewModel(languages(), formatter, LegacyCountryProviderImpl::shared());
  }
};

TEST_F(OrderDocuments, EmptyOrderAndItsRecord) {
  const auto order = OrderViewModel::makeEmpty("o1");
  EXPECT_EQ(order.status, OrderStatus::notStarted);
  EXPECT_EQ(order.currency, SupportedCurrency::USD);
  EXPECT_EQ(order.serviceCurrency, SupportedCurrency::USD);
  EXPECT_TRUE(order.amount.isZero());
  EXPECT_EQ(order.languageMappings.version, "v1");
  // Exact equality holds because the three dates come from a single clock reading.
  EXPECT_TRUE(order.eta == order.creationDate && order.creationDate == order.modifiedDate);
  // The id decides: an order with an id is not empty even when it holds nothing else.
  EXPECT_FALSE(order.isEmpty());
  EXPECT_TRUE(OrderViewModel::makeEmpty("").isEmpty());

  const Map stored = order.toDbModel().toDictionary();
  // 32 keys are written whatever the order holds, and the two optional fields set below bring it
  // to 34. A new stored field changes both counts.
  EXPECT_EQ(stored.size(), 32u);
  auto withBoth = order;
  withBoth.emailOfOrderedBy = "a@b.c";
  withBoth.completionDate = Timestamp(5, 0);
  EXPECT_EQ(withBoth.toDbModel().toDictionary().size(), 34u);

  auto deleted = order.markedDeleted("u1");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "u1");
  EXPECT_EQ(deleted.creationDate, order.creationDate);
  // Deleting again changes nothing, so u1 and the first deletion time stand.
  EXPECT_EQ(deleted.markedDeleted("u2"), deleted);
}

TEST_F(OrderDocuments, WriteAndReadBack) {
  auto order = OrderViewModel::makeEmpty("o1");
  order.orgId = "org";
  order.projectId = "p";
  order.requestedTranslations = {language("fr"), language("de")};
  // The repeat is deliberate: addons form a list, not a set, and 37 must come back twice.
  order.addons = {OrderAddon::proQuality, OrderAddon::proQuality};
  order.amount = dec("19.75");
  order.usdAmount = dec("19.75");
  order.serviceCost = dec("18");
  order.usdServiceCost = dec("18");
  order.currency = SupportedCurrency::CAD;
  order.status = OrderStatus::caseOpened;
  order.clonedLanguages = {{language("fr_CA"), language("fr")}};
  order.keySnapshots = {{"k1", "title", "S1", "Hello", std::nullopt, "", false, 0}};
  // This filter and the translationKeys below are set so that the test can see them dropped; the
  // record carries neither.
  order.appliedFilterViewModel = FilterViewModel{};
  order.translationKeys.resize(2);
  LangOrderViewModel fr;
  fr.language = language("fr");
  fr.amount = dec("19.75");
  fr.usdAmount = dec("19.75");
  order.translationsByLanguage["fr"] = fr;
  GengoLanguageMappings mappings{{language("en"), {"en", LanguageMappingGrade::perfectMatch}},
                                 {language("fr"), {"fr", LanguageMappingGrade::perfectMatch}}};
  order.languageMappings = ServiceProviderLanguageMappings::make(mappings, "v1");

  const auto record = order.toDbModel();
  EXPECT_EQ(record.status, 8);
  EXPECT_EQ(record.addons, (std::vector<std::int64_t>{37, 37}));
  const auto back = read(record.toDictionary());
  EXPECT_FALSE(back.appliedFilterViewModel);
  EXPECT_TRUE(back.translationKeys.empty());
  // The expectation is the original order less what is not stored. The formatted text and
  // billingAddress are taken from the result, which leaves them out of this comparison.
  auto expected = order;
  expected.appliedFilterViewModel.reset();
  expected.translationKeys.clear();
  expected.translationsByLanguage["fr"].formattedAmount = back.translationsByLanguage.at("fr").formattedAmount;
  expected.billingAddress = back.billingAddress;
  EXPECT_EQ(back, expected);
}

TEST_F(OrderDocuments, LenientReading) {
  const auto blank = read({});
  // An empty map reads as completed, while makeEmpty starts an order at notStarted.
  EXPECT_EQ(blank.status, OrderStatus::completed);
  EXPECT_EQ(blank.id, "ZfqnD2ICgdroGkSn4tQD");
  EXPECT_EQ(blank.orgId, "ckQs2ge9ExYiyLpJt7jS");
  EXPECT_EQ(blank.eta, referenceDate());
  EXPECT_EQ(blank.creationDate, referenceDate());
  EXPECT_EQ(OrderDbModel::initFromDictionary({{"amount", 12}}).amount, "0.0");

  struct Case {
    const char* name;
    Map map;
    // Lets each case test just the field its map sets.
    std::function<bool(const OrderViewModel&)> holds;
  };
  // Status 13 is notStarted, and 40 falls back to completed. Lower-case usd matches no currency
  // and ends at USD as the default. Addon 5 is dropped while both 37s stay, but one number among
  // the languages empties that whole list. In the last case en-US and en_US are one language and
  // "bad" cannot be read, so a single mapping remains.
  const std::vector<Case> cases = {
      {"status 13", {{"status", 13}}, [](const OrderViewModel& o) { return o.status == OrderStatus::notStarted; }},
      {"status 40", {{"status", 40}}, [](const OrderViewModel& o) { return o.status == OrderStatus::completed; }},
      {"lower-case currency", {{"currency", "usd"}, {"serviceCurrency", "EUR"}},
       [](const OrderViewModel& o) { return o.currency == SupportedCurrency::USD && o.serviceCurrency == SupportedCurrency::EUR; }},
      {"comma amount", {{"amount", "12,75"}}, [](const OrderViewModel& o) { return o.amount == Decimal(12); }},
      {"letter amount", {{"amount", "abc"}}, [](const OrderViewModel& o) { return o.amount.isZero(); }},
      {"addons", {{"addons", Array{Value(37), Value(5), Value(37)}}},
       [](const OrderViewModel& o) { return o.addons.size() == 2; }},
      {"a number among the languages", {{"requestedTranslations", Array{Value("fr"), Value(3)}}},
       [](const OrderViewModel& o) { return o.requestedTranslations.empty(); }},
      {"language resolution", {{"requestedTranslations", Array{Value("en-US"), Value("_all_"), Value("xx_Nowhere")}}},
       [](const OrderViewModel& o) {
         // All three places are kept in order, the unresolvable one as the unknown language.
         return o.requestedTranslations.size() == 3 && o.requestedTranslations[0] == language("en_US") &&
                o.requestedTranslations[1].isAllLanguages() && o.requestedTranslations[2].isUnknown();
       }},
      {"mappings twice for one language", {{"languageMappings", Map{{"gengoMappings", Map{{"en-US", "en|~|1"}, {"en_US", "en|~|1"}, {"fr", "bad"}}}, {"version", "v1"}}}},
       [](const OrderViewModel& o) { return o.languageMappings.gengoMappings.size() == 1; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds(read(c.map))) << c.name;
}

TEST(OrderProgress, ShareOfCompletedJobs) {
  OrderPercentageCalculatorImpl calculator;
  OrderViewModel order;
  // With no jobs there is nothing left to do, so the share is full.
  EXPECT_FLOAT_EQ(calculator.percentage(order), 1.0f);
  LangOrderViewModel part;
  const TranslationJobStatus statuses[] = {TranslationJobStatus::completed, TranslationJobStatus::completed,
                                           TranslationJobStatus::completed, TranslationJobStatus::inprogress};
  // Three of the four jobs are completed, hence 3 / 4 = 0.75 below. Completing job "3" then makes
  // it 4 of 4.
  for (int i = 0; i < 4; ++i) part.jobInfos[std::to_string(i)].status = statuses[i];
  part.excludedJobs.resize(3);  // not counted
  order.translationsByLanguage["fr"] = part;
  EXPECT_FLOAT_EQ(calculator.percentage(order), 0.75f);
  order.translationsByLanguage["fr"].jobInfos["3"].status = TranslationJobStatus::completed;
  EXPECT_FLOAT_EQ(calculator.percentage(order), 1.0f);
}

}  // namespace order_records_tests
}  // namespace tavrine
