/*
 * Checks the ICU block finder by itself and the converter together with the real plural handlers
 * and text utilities. The fixture builds English entries for a project whose base language is
 * English, and the tests read the resulting values back by ids such as "en|~|one". Expected texts
 * therefore cover decoding, fallback and placeholder rewriting in one go.
 */
#include <gtest/gtest.h>

#include "Tavrine/translations/keys/JsonOrIcuEncodedTranslationKeyConverter.h"
#include "Tavrine/translations/keys/PluralHandlers.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {
namespace key_converter_tests {

using SBL = SupportedBaseLanguage;
using SPP = SupportedPlaceholderPattern;

class ConverterTest : public ::testing::Test {
 protected:
  JsonOrIcuEncodedTranslationKeyConverterImpl converter{std::make_shared<JsonPluralHandler>(),
                                                        std::make_shared<IcuPluralHandler>(),
                                                        std::make_shared<TextUtilsImpl>()};
  KnownLanguage en = LanguageProviderImpl::makeKnownLanguage("en", SBL::English);
  KnownLanguage de = LanguageProviderImpl::makeKnownLanguage("de", SBL::German);

  // Passing false leaves the file's selected language unset instead of choosing another one;
  // input.language remains English.
  KeyConversionInput input(std::string text, SPP pattern, bool fileInBaseLanguage = true) {
    KeyConversionInput in;
    in.text = std::move(text);
    in.keyName = "k";
    in.description = "note";
    in.language = en;
    in.file.placeHolderPattern = pattern;
    if (fileInBaseLanguage) in.file.selectedLanguage = en;
    in.project.id = "P";
    in.project.baseLanguage = en;
    in.userId = "me";
    return in;
  }
  // Uses at(), which throws on an unknown id, so a value that was not made fails the test instead
  // of reading as empty text.
  static std::string phrase(const TranslationKeyViewModel& k, const std::string& id) {
    return k.translationValues.at(id).phrase.string;
  }
};

TEST(IcuPluralHandler, FindsEachBlockInOnePass) {
  using R = std::vector<PluralBlockRange>;
  const std::string nested = "{n,plural,=0{none}one{{who} has one}other{{who} has #}}";
  struct Case {
    std::string text;
    R ranges;
  };
  // Ranges are half-open byte offsets. "You have " takes 9 bytes and the block 45, giving {9, 54}.
  // In the "Grüße" row ü and ß take two bytes each, so the block starts at 8, not 6. The rows with
  // no range cover braces nested too deep, a block left open, one without branches, an unknown
  // plural form, a select block and plain placeholders.
  const Case cases[] = {
      {"You have {count, plural, one {# item} other {# items}}", R{{9, 54}}},
      {nested, R{{0, nested.size()}}},
      {"{ n , selectordinal , one {#st} other{#th} } and {b, plural, few {}}", R{{0, 44}, {49, 68}}},
      {"Grüße {n, plural, other {ü}}", R{{8, 31}}},
      // The block inside a brace of its own, not the brace.
      {"{{count, plural, one {x} other {y}}}", R{{1, 35}}},
      {"{a, plural, one {{{deep}}} other {x}}", R{}},
      {"{a, plural, one {x}", R{}},
      {"{a, plural, }", R{}},
      {"{a, plural, some {x}}", R{}},
      {"{a, select, one {x}}", R{}},
      {"{name} and {count}", R{}},
  };
  const IcuPluralHandler handler;
  for (const auto& c : cases) EXPECT_EQ(handler.pluralBlockRanges(c.text), c.ranges) << c.text;
  // Unbalanced braces made the earlier pattern backtrack for minutes.
  EXPECT_TRUE(handler.pluralBlockRanges(std::string(200000, '{')).empty());
  // About 10,500 blocks open here and none closes. A search that ran to the end of the text from
  // each opening would need quadratic time, which would show as a hanging test.
  std::string open;
  while (open.size() < 200000) open += "{a, plural, one {x}";
  EXPECT_TRUE(handler.pluralBlockRanges(open).empty());
}

TEST_F(ConverterTest, PlainEntriesAndPlaceholderStyles) {
  const std::vector<std::tuple<std::string, SPP, std::string>> cases{
      {"Hello %1$s", SPP::printfStyle, "Hello [%1$s]"},
      {"Hello %1$s", SPP::noPattern, "Hello %1$s"},
      {"%s and %d", SPP::printfStyle, "[%s] and [%d]"},
      {"{name} left", SPP::icuStyle, "[%s:name] left"},
      {"{n, number} items", SPP::icuStyle, "[%d:n] items"},
      {"[%s] is here", SPP::tavrineStyle, "[%s] is here"},
  };
  // The file is in the base language, so the value and the key's base phrase must hold the same
  // rewritten text.
  for (const auto& [text, pattern, expected] : cases) {
    auto key = converter.convertKey(input(text, pattern));
    EXPECT_EQ(phrase(key, "en|~|one"), expected) << text;
    EXPECT_EQ(key.basePhrase.string, expected);
  }
  auto key = converter.convertKey(input("x", SPP::noPattern, false));
  EXPECT_FALSE(key.translationValues.at("en|~|one").isBaseValue);
  EXPECT_EQ(key.basePhrase.string, "");
  EXPECT_FALSE(key.isPlural);
  EXPECT_EQ(key.secondaryId.size(), 20u);
  // The secondary id is random: the same entry converted twice must give two different ids.
  EXPECT_NE(key.secondaryId, converter.convertKey(input("x", SPP::noPattern)).secondaryId);
  EXPECT_GE(key.bucket, 0);
  EXPECT_LE(key.bucket, 23);
  EXPECT_EQ(key.creationDate, key.modifiedDate);
  EXPECT_EQ(key.createdBy, "me");
}

TEST_F(ConverterTest, JsonEncodedEntries) {
  auto key = converter.convertJsonEncodedKey(input(R"({"one":"1 file","other":"%d files"})", SPP::printfStyle));
  EXPECT_TRUE(key.isPlural);
  EXPECT_EQ(phrase(key, "en|~|one"), "1 file");
  EXPECT_EQ(phrase(key, "en|~|other"), "[%d] files");
  // The base phrase comes from the "one" form, the singular of the English base language.
  EXPECT_EQ(key.basePhrase.string, "1 file");

  // A form of spaces alone counts as blank and must leave no value, not an empty one.
  key = converter.convertJsonEncodedKey(input(R"({"one":"1 file","other":"  "})", SPP::noPattern));
  EXPECT_FALSE(key.translationValues.contains("en|~|other"));

  // "few" alone yields no plural for English, so the raw JSON is kept as singular text. Its %d is
  // still rewritten, since the fallback treats the entry as plain.
  key = converter.convertJsonEncodedKey(input(R"({"few":"%d"})", SPP::printfStyle));
  EXPECT_FALSE(key.isPlural);
  EXPECT_EQ(phrase(key, "en|~|one"), R"({"few":"[%d]"})");

  key = converter.convertJsonEncodedKey(input("not json", SPP::noPattern));
  EXPECT_FALSE(key.isPlural);
  EXPECT_EQ(key.description.string, "note");
}

TEST_F(ConverterTest, IcuEncodedEntries) {
  // No placeholder style is set, yet # becomes [%d:count], named after the block's variable. The
  // words before the block are repeated in each form.
  auto key = converter.convertIcuEncodedKey(
      input("You have {count, plural, one {# item} other {# items}}", SPP::noPattern));
  EXPECT_TRUE(key.isPlural);
  EXPECT_EQ(phrase(key, "en|~|one"), "You have [%d:count] item");
  EXPECT_EQ(phrase(key, "en|~|other"), "You have [%d:count] items");

  // Here {who} sits inside a branch, so its closing brace must not end that branch early.
  auto nested = converter.convertIcuEncodedKey(
      input("{n, plural, =0 {none} one {{who} has one} other {{who} has #}}", SPP::icuStyle));
  EXPECT_EQ(phrase(nested, "en|~|one"), "[%s:who] has one");
  EXPECT_EQ(phrase(nested, "en|~|other"), "[%s:who] has [%d:n]");

  // Without a plural block the entry goes the plain way, where ICU placeholders are rewritten too.
  key = converter.convertIcuEncodedKey(input("{name} joined", SPP::icuStyle));
  EXPECT_FALSE(key.isPlural);
  EXPECT_EQ(phrase(key, "en|~|one"), "[%s:name] joined");
}

}  // namespace key_converter_tests
}  // namespace tavrine
