/*
 * Checks that a translation value keeps its meaning as it changes form: stored dictionary,
 * database model, view model, JSON text of plural forms, and the packed block a key's map can
 * hold. The early tests pin what the readers do with missing or mistyped fields, and what is lost
 * on the way from view model to stored form. The later ones compare packed maps with plain values,
 * so the expected side comes from outside the packer. Order matters in those: builders take ids in
 * ascending order, a slab is sealed before its maps are read, and isPacked() is checked before a
 * read that would unpack.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <functional>
#include <thread>

#include "Tavrine/projects/testing/TestFileCacher.h"
#include "Tavrine/translations/keys/PackedTranslationValues.h"
#include "Tavrine/translations/keys/PluralTranslationValue.h"
#include "Tavrine/translations/keys/TranslationValueDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/translations/keys/TranslationValueMap.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/Constants.h"
#include "platform/docdb/FieldCursor.h"
#include "platform/docdb/internal/WireFormat.h"

namespace tavrine {
namespace value_tests {

namespace docdb = platform::docdb;


// Leaves status, file, variant and confirmation code unset, so a test can add one of them and see
// what that alone changes in the dictionary.
TranslationValueDbModel sampleValue() {
  TranslationValueDbModel v;
  v.isBase = true;
  v.localeId = "fr";
  v.pluralForm = "one";
  v.phrase = "Bonjour";
  v.providedBy = 2;
  v.issues = {0, 3};
  v.creationDate = docdb::Timestamp(1700000000, 5);
  v.modifiedDate = docdb::Timestamp(1700000100, 0);
  v.createdBy = "u1";
  v.modifiedBy = "u2";
  return v;
}

TEST(TranslationValueDbModelTest, FullAndImportForms) {
  auto v = sampleValue();
  EXPECT_EQ(v.id(), "fr|~|one");
  auto full = v.toDictionary();
  EXPECT_EQ(full.size(), 11u);
  // Optional fields that are not set are left out of the dictionary altogether, rather than
  // written as null or empty text.
  EXPECT_FALSE(full.contains("statusId"));
  EXPECT_FALSE(full.contains("associatedConfirmationCode"));
  EXPECT_EQ(TranslationValueDbModel::initFromDictionary(full), v);

  v.statusId = "s1";
  v.localizableContent = LocalizableContentDbModel{"files/a.png", "a.png", 21};
  full = v.toDictionary();
  // With a file set, the full form writes the file in place of the text. The phrase is therefore
  // lost on a round trip, and the model read back has "" where v still has "Bonjour".
  EXPECT_FALSE(full.contains("phrase"));
  EXPECT_EQ(full.at("localizableContent"), docdb::Value(docdb::Map{{"relativePath", "files/a.png"}, {"fileName", "a.png"}, {"uti", 21}}));
  auto back = TranslationValueDbModel::initFromDictionary(full);
  EXPECT_EQ(back.phrase, "");
  EXPECT_EQ(back.localizableContent, v.localizableContent);

  // The reader that takes the texts out of its map reads what the copying one does,
  // mistyped fields included.
  full = v.toDictionary();
  // One element of the wrong type empties the whole list: {1, "x"} reads as no issues, not as {1}.
  // The other mistyped fields fall back to their defaults one by one, and a field of an unknown
  // name is ignored.
  full["issues"] = docdb::Array{1, "x"};
  full["localeId"] = 7;
  full["modifiedBy"] = false;
  full["isBase"] = "true";
  full["unknownField"] = "kept out";
  const auto copied = TranslationValueDbModel::initFromDictionary(full);
  EXPECT_TRUE(copied.issues.empty());
  EXPECT_EQ(copied.localeId, "en");
  EXPECT_EQ(copied.modifiedBy, fallbackUserId);
  EXPECT_FALSE(copied.isBase);
  // The temporary copy selects the overload that may empty its argument, while the named map above
  // selects the copying one. Both start from the same contents, so equal results show that the two
  // readers agree.
  EXPECT_EQ(TranslationValueDbModel::initFromDictionary(docdb::Map(full)), copied);

  // The import form differs from the full one in both directions: it drops issues, status and
  // file, yet keeps the phrase that the full form gives up once a file is set.
  auto import = v.toImportDictionary();
  EXPECT_EQ(import.size(), 10u);
  EXPECT_EQ(import.at("phrase"), docdb::Value("Bonjour"));
  for (auto key : {"issues", "statusId", "localizableContent", "variant"}) EXPECT_FALSE(import.contains(key)) << key;

  // A variant is a value of its own id, in both forms; records before variants have none.
  auto variant = sampleValue();
  variant.variant = "substitution:total.strings";
  EXPECT_EQ(variant.id(), "fr|~|one|~|substitution:total.strings");
  EXPECT_EQ(variant.toDictionary().at("variant"), docdb::Value("substitution:total.strings"));
  EXPECT_EQ(variant.toImportDictionary().at("variant"), docdb::Value("substitution:total.strings"));
  EXPECT_EQ(TranslationValueDbModel::initFromDictionary(variant.toImportDictionary()).variant, variant.variant);
  // Goes the whole way from dictionary to view model and back, because the variant is part of the
  // id: losing it on any step would make this value collide with the plain "fr|~|one".
  const auto vm = TranslationValueDbModel::initFromDictionary(variant.toDictionary())
                      .toViewModel(LanguageProviderImpl::shared(), nullptr, std::nullopt);
  EXPECT_EQ(vm.id(), variant.id());
  EXPECT_EQ(vm.toDbModel().variant, variant.variant);
  EXPECT_FALSE(sampleValue().toDictionary().contains("variant"));
}

TEST(TranslationValueDbModelTest, ReadsDefaultsAndConverts) {
  // An empty dictionary is accepted and gives a usable model. The missing date becomes a fixed
  // one, not the current time, so reading the same record twice gives equal values.
  auto empty = TranslationValueDbModel::initFromDictionary({});
  EXPECT_FALSE(empty.isBase);
  EXPECT_EQ(empty.localeId, "en");
  EXPECT_EQ(empty.pluralForm, "");
  EXPECT_EQ(empty.creationDate, docdb::Timestamp(978307200, 0));
  EXPECT_EQ(empty.createdBy, fallbackUserId);
  EXPECT_EQ(empty.modifiedBy, fallbackUserId);

  const auto& languages = LanguageProviderImpl::shared();
  // The stored plural form stays "" in the model, and only the view model turns it into
  // PluralForm::other.
  auto vm = empty.toViewModel(languages, nullptr, std::nullopt);
  EXPECT_EQ(vm.pluralForm, PluralForm::other);
  EXPECT_EQ(vm.language->localeId, "en");

  // Each field here is wrong in its own way: a number as text, issue codes outside the known ones,
  // a plural form in the wrong case, a locale with a dash, and an unknown file type.
  docdb::Map stored{{"providedBy", "1"}, {"issues", docdb::Array{0, 9, 3, -1}}, {"pluralForm", "One"},
                    {"localeId", "pt-BR"}, {"localizableContent", docdb::Map{{"uti", 999}}}};
  auto read = TranslationValueDbModel::initFromDictionary(stored);
  EXPECT_EQ(read.providedBy, 0);
  // The id is built from the texts as stored, so "One" keeps its capital here even though the view
  // model below reads it as PluralForm::other.
  EXPECT_EQ(read.id(), "pt-BR|~|One");
  auto cacher = testing::makeTestFileCacher();
  const FileCacher* files = cacher.get();
  vm = read.toViewModel(languages, files, std::nullopt);
  EXPECT_EQ(vm.providedBy, TranslationProvidedBy::human);
  // Unknown codes are dropped one by one when converting, and the order of the rest stands: {0, 9,
  // 3, -1} becomes the issues for 0 and 3. This differs from a mistyped element, which empties the
  // list on reading.
  EXPECT_EQ(vm.issues, (std::vector<TranslationIssue>{TranslationIssue::missingPlaceholder, TranslationIssue::missingPunctuation}));
  EXPECT_EQ(vm.pluralForm, PluralForm::other);
  // The language is found under its own spelling "pt_BR", while localeId keeps the stored "pt-BR".
  // Replacing the stored spelling would change the value's id.
  EXPECT_EQ(vm.language->localeId, "pt_BR");
  EXPECT_EQ(vm.localeId, "pt-BR");
  ASSERT_TRUE(vm.localizableContent);
  EXPECT_EQ(vm.localizableContent->uti, SupportedFileUti::text);
  EXPECT_FALSE(vm.localizableContent->localUrl);  // blank path

  auto mixed = TranslationValueDbModel::initFromDictionary({{"issues", docdb::Array{1, "x"}}, {"providedBy", 7}});
  EXPECT_TRUE(mixed.issues.empty());
  // A number outside the known providers is treated like a missing one and becomes human.
  EXPECT_EQ(mixed.toViewModel(languages, nullptr, std::nullopt).providedBy, TranslationProvidedBy::human);
  EXPECT_TRUE(TranslationValueDbModel::initFromDictionary({{"localeId", "_all_"}})
                  .toViewModel(languages, nullptr, std::nullopt).language->isAllLanguages());
  // A locale that no language matches still yields a language object, one marked as unknown, so
  // callers can follow the pointer without a null check.
  EXPECT_TRUE(TranslationValueDbModel::initFromDictionary({{"localeId", "qq_ZZ"}})
                  .toViewModel(languages, nullptr, std::nullopt).language->isUnknown());

  auto withFile = sampleValue();
  withFile.localizableContent = LocalizableContentDbModel{"p/a.png", "a.png", 21};
  StatusViewModel status;
  status.id = "s1";
  status.name = "Done";
  // The status comes from the argument: withFile has no statusId of its own, and the view model
  // still ends up with the one passed in.
  vm = withFile.toViewModel(languages, files, status);
  EXPECT_EQ(vm.localizableContent->localUrl, (FileCacherImpl::cacheRoot() / "p/a.png").string());
  EXPECT_EQ(vm.localizableContent->uti, SupportedFileUti::png);
  EXPECT_EQ(vm.translationStatus, status);
}

TEST(TranslationValueViewModelTest, IdentityEmptinessAndCopies) {
  auto blank = TranslationValueViewModel::blank();
  // The id is locale, separator and plural form, so a blank value has nothing before the
  // separator.
  EXPECT_EQ(blank.id(), "|~|other");
  EXPECT_TRUE(blank.isEmpty());
  EXPECT_EQ(blank.creationDate, blank.modifiedDate);
  auto spaces = blank;
  // Emptiness is judged on the text without white space. A file makes the value count as filled,
  // even one with no path, and so does a locale id.
  spaces.phrase = " \n ";
  EXPECT_TRUE(spaces.isEmpty());
  spaces.localizableContent = LocalizableContentViewModel{};
  EXPECT_FALSE(spaces.isEmpty());
  auto withLocale = blank;
  withLocale.localeId = "fr";
  EXPECT_FALSE(withLocale.isEmpty());

  auto v = withLocale;
  StatusViewModel status;
  status.id = "s";
  v.translationStatus = status;
  // The second argument says whether the copy takes the status along. A status given to one plural
  // form is thus not carried to another unless the caller asks for it.
  EXPECT_FALSE(v.withPluralForm(PluralForm::few, false).translationStatus);
  EXPECT_TRUE(v.withPluralForm(PluralForm::few, true).translationStatus);
  EXPECT_EQ(v.withPluralForm(PluralForm::few, true).pluralForm, PluralForm::few);
  v.localizableContent = LocalizableContentViewModel{"a", std::nullopt, "a", SupportedFileUti::png, std::nullopt, std::nullopt};
  auto noFile = v.withLocalizableContent(std::nullopt);
  EXPECT_FALSE(noFile.localizableContent);
  // Removing the file leaves the modified date alone, unlike a change of phrase, which stamps a
  // new date and author.
  EXPECT_EQ(noFile.modifiedDate, v.modifiedDate);
  // An old date is set first so that the stamp made by withPlainPhrase is later for certain. Two
  // clock readings taken this close together could be equal.
  v.modifiedDate = docdb::Timestamp(1, 0);
  auto edited = v.withPlainPhrase("Salut", TranslationProvidedBy::googleBot, "u9");
  EXPECT_EQ(edited.modifiedBy, "u9");
  EXPECT_GT(edited.modifiedDate, v.modifiedDate);
  EXPECT_EQ(edited.creationDate, v.creationDate);

  auto colored = edited.withPhrase(AttributedText("Salut", {{0, 5, "foregroundColor", "red"}}), TranslationProvidedBy::googleBot, "u9");
  // Evens out the one field that the clock sets, so that the inequality below can only come from
  // the color run on the same text.
  colored.modifiedDate = edited.modifiedDate;
  EXPECT_NE(colored, edited);
  auto db = colored.toDbModel();
  // The stored form keeps only the plain string, so the color run is gone after this step. The
  // status is likewise reduced to its id.
  EXPECT_EQ(db.phrase, "Salut");
  EXPECT_EQ(db.statusId, "s");
  EXPECT_EQ(db.providedBy, 1);
  EXPECT_EQ(db.localizableContent->uti, 21);
  EXPECT_FALSE(blank.toDbModel().statusId);
}

TEST(PluralTranslationValueTest, JsonTextOrderAndBlankTexts) {
  PluralTranslationValue v;
  // With no form set, the text is "" and not "{}".
  EXPECT_EQ(v.jsonString(), "");
  EXPECT_FALSE(v.hasNonBlankValue());
  v.zero = "none";
  EXPECT_EQ(v.jsonString(), R"({"zero":"none"})");
  v.one = "  one \"q\"";
  v.other = "many\nlines\\";
  v.few = " \n";
  // The few form is blank, so jsonString() leaves it out, while dictionaryValue() below still has
  // it. The forms come out in an order fixed by the writer, not the order in which they were set
  // here.
  EXPECT_EQ(v.jsonString(), R"({"other":"many\nlines\\","one":"  one \"q\"","zero":"none"})");
  EXPECT_EQ(v.dictionaryValue().at("few"), " \n");
  EXPECT_TRUE(v.hasNonBlankValue());
  EXPECT_EQ(PluralTranslationValue::decode(v.jsonString()).one, v.one);
  // encode() must keep the blank few form, since the decoded value equals v in full. Decoding
  // jsonString() could not give that back.
  EXPECT_EQ(PluralTranslationValue::decode(v.encode()), v);
  PluralTranslationValue control;
  control.other = std::string("a\x01", 2);
  EXPECT_EQ(control.jsonString(), R"({"other":"a\u0001"})");
}

TEST(PluralTranslationValueTest, ReadingAndDecoding) {
  // Reading from a map is lenient: the number under "one" counts as missing, and "One" does not
  // match because names are case-sensitive. Decoding JSON, further down, throws on the same wrong
  // type.
  auto fromMap = PluralTranslationValue::initFromDictionary({{"one", 1}, {"One", "x"}, {"other", "o"}});
  EXPECT_FALSE(fromMap.one);
  EXPECT_EQ(fromMap.other, "o");
  // Null means a missing form and unknown names are ignored. Only a form of the wrong type, or a
  // top level that is no object, raises DecodingError.
  auto decoded = PluralTranslationValue::decode(R"({"one":"a","other":null,"x":"y"})");
  EXPECT_EQ(decoded.one, "a");
  EXPECT_FALSE(decoded.other);
  EXPECT_THROW(PluralTranslationValue::decode(R"({"one":1})"), DecodingError);
  EXPECT_THROW(PluralTranslationValue::decode("[1]"), DecodingError);

  TranslationValueMap values;
  auto one = TranslationValueViewModel::blank();
  one.pluralForm = PluralForm::one;
  one.phrase = "1 item";
  auto other = one.withPluralForm(PluralForm::other, false);
  other.phrase = "%d items";
  values.emplace("fr|~|one", one);
  values.emplace("fr|~|other", other);
  auto texts = PluralTranslationValue::initFromTranslations(values);
  EXPECT_EQ(texts.one, "1 item");
  EXPECT_EQ(texts.other, "%d items");
  EXPECT_FALSE(texts.zero);
  EXPECT_EQ(PluralTranslationValue::initFromTranslations({}), PluralTranslationValue{});
  EXPECT_EQ(localizedPluralFormName(PluralForm::few), "Few");
  EXPECT_LT(PluralForm::one, PluralForm::many);
}

// The key's values kept in one sorted block must answer as the map they
// replace: order, first entry standing, hints right or wrong, and look-ups.
TEST(TranslationValueMapTest, BehavesAsASortedMap) {
  // These values have no locale, so their own id is "|~|other". The map sorts and finds by the key
  // it is given and does not work the key out from the value.
  auto value = [](const std::string& phrase) {
    auto v = TranslationValueViewModel::blank();
    v.phrase = phrase;
    return v;
  };
  TranslationValueMap values;
  EXPECT_TRUE(values.emplace("fr|~|other", value("fr")).second);
  // The returned flag tells that nothing was inserted, and the first value stays, which the list
  // of ids further down confirms with "fr|~|other=fr".
  EXPECT_FALSE(values.emplace("fr|~|other", value("again")).second);
  values.appendSorted("zh|~|other", value("zh"));
  values.appendSorted("de|~|other", value("de"));  // out of order: still sorted
  values.emplace_hint(values.begin(), "it|~|other", value("it"));  // wrong hint
  values.emplace_hint(values.end(), "zz|~|other", value("zz"));
  values["en|~|other"] = value("en");
  // False here means that the key was already there. Unlike emplace, the value is still replaced,
  // so the list shows "it2".
  EXPECT_FALSE(values.insert_or_assign("it|~|other", value("it2")).second);
  std::vector<std::string> ids;
  for (const auto& [id, v] : values) ids.push_back(id + "=" + v.phrase.string);
  EXPECT_EQ(ids, (std::vector<std::string>{"de|~|other=de", "en|~|other=en", "fr|~|other=fr", "it|~|other=it2",
                                           "zh|~|other=zh", "zz|~|other=zz"}));
  EXPECT_EQ(values.at("zh|~|other").phrase.string, "zh");
  EXPECT_THROW(values.at("xx|~|other"), std::out_of_range);
  EXPECT_TRUE(values.contains("de|~|other"));
  EXPECT_EQ(values.find("de|~|one"), values.end());
  EXPECT_EQ(values.erase("zz|~|other"), 1u);
  EXPECT_EQ(values.erase("zz|~|other"), 0u);
  // Only "it2" is longer than two characters, so one entry goes. Of the six entries listed above,
  // "zz" was erased before it, which leaves four.
  EXPECT_EQ(erase_if(values, [](const auto& entry) { return entry.second.phrase.string.size() > 2; }), 1u);
  EXPECT_EQ(values.size(), 4u);
  auto copy = values;
  EXPECT_EQ(copy, values);
  copy["de|~|other"].phrase = "changed";
  EXPECT_NE(copy, values);
  TranslationKeyViewModel a, b;
  a.translationValues = copy;
  b.translationValues = values;
  // The two keys were given nothing but their maps, so the hash of a key has to take in the
  // contents of its values.
  EXPECT_NE(std::hash<TranslationKeyViewModel>()(a), std::hash<TranslationKeyViewModel>()(b));
}


// A loaded key's values are packed: every field must come back as it went in,
// whether the value packs or is kept whole, and the map must answer, copy,
// compare and hash as the plain map of the same values does.
TEST(TranslationValueMapTest, PackedValuesReadBackAsTheyWere) {
  const auto& languages = LanguageProviderImpl::shared();
  auto value = [&](const std::string& locale, const std::string& phrase) {
    TranslationValueViewModel v;
    v.localeId = locale;
    v.language = languages.languageForStoredLocaleId(locale);
    v.phrase = phrase;
    v.creationDate = docdb::Timestamp(1700000000, 5);
    v.modifiedDate = v.creationDate;
    v.createdBy = "u1";
    v.modifiedBy = "u1";
    return v;
  };
  StatusViewModel reviewed;
  reviewed.id = "s1";
  reviewed.name = "Reviewed";
  std::vector<TranslationValueMap::value_type> cases;
  // std::move is only a cast here: the value is moved from inside emplace_back, after v.id() has
  // been worked out.
  auto add = [&](TranslationValueViewModel v) { cases.emplace_back(v.id(), std::move(v)); };
  add(value("ar", ""));                                       // blank text
  // The length 3 is given because the literal starts with a zero byte, at which a string built
  // from the bare pointer would end.
  add(value("cs", std::string(300, 'x') + std::string("\0\n\t", 3)));  // long, a zero byte
  {
    auto v = value("da", "Tak");
    v.pluralForm = PluralForm::few;
    v.variant = "device:ipad";
    v.isBaseValue = false;
    v.isDeleted = true;
    v.modifiedDate = docdb::Timestamp(-62135596800, 999999999);  // before 1970, most nanoseconds
    v.modifiedBy = "u2";
    v.providedBy = TranslationProvidedBy::deeplBot;
    v.issues = {TranslationIssue::caseMismatch, TranslationIssue::missingPlaceholder};
    v.translationStatus = reviewed;
    add(v);
  }
  {
    auto v = value("de", "Hallo");
    v.translationStatus = reviewed;
    add(v);
  }
  {
    auto v = value("el", "Highlighted");
    v.phrase.runs = {{0, 4, "foregroundColor", "red"}};
    add(v);
  }
  {
    auto v = value("es", "Held");
    v.associatedConfirmationCode = std::string("C-1");
    add(v);
  }
  {
    auto v = value("fi", "Task");
    // An empty text is not the same as none: the optional must come back set and holding "".
    v.associatedTaskId = std::string("");
    add(v);
  }
  {
    auto v = value("fr", "");
    LocalizableContentViewModel file;
    file.relativePath = "files/a.png";
    file.fileName = "a.png";
    v.localizableContent = file;
    add(v);
  }
  {
    auto v = value("he", "Shalom");
    v.localeId = "he-x";  // a stored locale id of its own beside the language
    add(v);
  }
  // Texts of each length around the steps at which the packer copies them
  // another way, every byte telling its place.
  for (std::size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
    std::string text;
    // Runs from 'A' upwards, so a text of 33 bytes ends in 'a' and a byte copied to the wrong
    // place shows up as a mismatch.
    for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('A' + i % 58));
    auto v = value("ko", text);
    // The variant gives each length an id of its own. Without it all fourteen values would be
    // "ko|~|other".
    v.variant = "n" + std::to_string(100 + n);
    add(v);
  }
  // The builder refuses an id that sorts before the last one it took, so the cases are put in the
  // order of their ids first.
  std::sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  PackedTranslationValues::Builder builder;
  for (const auto& [id, v] : cases) ASSERT_TRUE(builder.add(id, v)) << id.str();
  // A refused value must leave the builder as it was: the map made from it below still has exactly
  // the values of cases.
  EXPECT_FALSE(builder.add(cases.front().first, cases.front().second));  // out of order: refused
  const TranslationValueMap plain(cases.begin(), cases.end());
  const TranslationValueMap packed(builder.finish());

  EXPECT_TRUE(packed.isPacked());
  EXPECT_EQ(packed.size(), cases.size());
  EXPECT_EQ(packed, plain);  // compares without unpacking
  EXPECT_TRUE(packed.isPacked());
  TranslationKeyViewModel a, b;
  a.translationValues = packed;
  b.translationValues = plain;
  EXPECT_EQ(std::hash<TranslationKeyViewModel>()(a), std::hash<TranslationKeyViewModel>()(b));
  EXPECT_TRUE(a.translationValues.isPacked());

  std::size_t i = 0;
  packed.forEach([&](const TranslationValueMap::value_type& entry) {
    // ASSERT leaves only this lambda, not the test. It keeps cases[i] in range should forEach
    // bring too many entries, and the count after the loop catches too few.
    ASSERT_LT(i, cases.size());
    EXPECT_EQ(entry, cases[i]) << cases[i].first.str();
    ++i;
  });
  EXPECT_EQ(i, cases.size());
  EXPECT_TRUE(packed.isPacked());

  // A const read unpacks into a cache of this map; a copy shares the block.
  EXPECT_EQ(packed.at("da|~|few|~|device:ipad").phrase.string, "Tak");
  // Reading one value through a const map is enough to unpack it, so the checks above that need a
  // packed map have to come first.
  EXPECT_FALSE(packed.isPacked());
  EXPECT_EQ(std::vector(packed.begin(), packed.end()), cases);
  auto copy = packed;
  // The copy starts packed although its source has been unpacked by now: it takes the shared block
  // and not the source's cache.
  EXPECT_TRUE(copy.isPacked());
  EXPECT_EQ(copy, packed);
  // A change unpacks for good and leaves the original as it was.
  copy["de|~|other"].phrase = "Changed";
  EXPECT_FALSE(copy.isPacked());
  EXPECT_NE(copy, packed);
  EXPECT_EQ(packed.at("de|~|other").phrase.string, "Hallo");
  auto moved = std::move(copy);
  EXPECT_EQ(moved.at("de|~|other").phrase.string, "Changed");
  EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from map is empty

  // Const reads of one packed map on several threads at once.
  const TranslationValueMap shared = TranslationValueMap(packed);
  std::vector<std::thread> readers;
  std::atomic<int> right{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      if (std::vector(shared.begin(), shared.end()) == cases) ++right;
    });
  }
  // The threads use shared, cases and right by reference, so all of them must end before the total
  // is read and those locals go out of scope.
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(right.load(), 4);
}

// A load packs the values of several keys into one slab: each key's map
// reads back what a block of its own holds, a key with no values gets an
// empty map, a builder finished on its own between them takes nothing from
// its neighbours, and a copy of one key outlives the slab and the others.
TEST(PackedTranslationValuesTest, KeysSharingASlabReadBackAsTheyWere) {
  const auto& languages = LanguageProviderImpl::shared();
  StatusViewModel reviewed;
  reviewed.id = "s1";
  reviewed.name = "Reviewed";
  // Builds the same values anew on each call, so the expected side shares no memory with the maps.
  // The phrase grows by seven characters per key: key 0 has "de " and key 6 has 42 more.
  auto valuesOfKey = [&](int k) {
    std::vector<TranslationValueMap::value_type> values;
    for (const char* locale : {"de", "fr", "ja"}) {
      TranslationValueViewModel v;
      v.localeId = locale;
      v.language = languages.languageForStoredLocaleId(locale);
      v.phrase = std::string(locale) + " " + std::string(static_cast<std::size_t>(k * 7), 'x');
      v.creationDate = docdb::Timestamp(1700000000 + k, 5);
      v.modifiedDate = v.creationDate;
      v.createdBy = "u" + std::to_string(k % 2);
      v.modifiedBy = "u1";
      if (k % 3 == 0) v.translationStatus = reviewed;
      if (k == 4 && std::string(locale) == "fr") v.associatedTaskId = std::string("T-4");  // kept whole
      values.emplace_back(v.id(), std::move(v));
    }
    return values;
  };
  constexpr int kKeys = 7;
  // Both vectors get their full size up front, so no map changes its address while the slab is
  // being filled.
  std::vector<TranslationValueMap> maps(kKeys), alone(kKeys);
  {
    // The slab lives only in this block. The maps are compared after it is gone, so they must keep
    // the packed memory alive themselves.
    PackedValueSlab slab;
    for (int k = 0; k < kKeys; ++k) {
      PackedTranslationValues::Builder own;
      for (const auto& [id, v] : valuesOfKey(k)) ASSERT_TRUE(own.add(id, v));
      alone[k] = TranslationValueMap(own.finish());
      PackedTranslationValues::Builder builder(&slab);
      // Key 2 adds nothing, and finishing its builder must still leave an empty map.
      if (k != 2) {
        for (const auto& [id, v] : valuesOfKey(k)) ASSERT_TRUE(builder.add(id, v));
      }
      if (k == 5) {
        maps[k] = TranslationValueMap(builder.finish());  // as a key whose ids came out of order
      } else {
        builder.finishInto(maps[k]);
      }
    }
    // Seven keys, less key 2 without values and key 5 finished on its own, leave keys 0, 1, 3, 4
    // and 6 waiting in the slab. Sealing brings the count back to zero.
    EXPECT_EQ(slab.size(), 5u);
    slab.seal();
    EXPECT_EQ(slab.size(), 0u);
  }
  for (int k = 0; k < kKeys; ++k) {
    if (k == 2) {
      EXPECT_TRUE(maps[k].empty());
      continue;
    }
    // Asked before begin() is called on the same map, since going through the entries unpacks it.
    EXPECT_TRUE(maps[k].isPacked()) << k;
    EXPECT_EQ(maps[k], alone[k]) << k;
    EXPECT_EQ(std::vector(maps[k].begin(), maps[k].end()), valuesOfKey(k)) << k;
  }
  const TranslationValueMap kept = maps[6];
  auto changed = maps[0];
  changed["de|~|other"].phrase = "Changed";
  // Destroys every map filled from the slab. Only the two copies remain: kept, still sharing
  // packed memory, and changed, which was unpacked by the edit.
  maps.clear();
  EXPECT_EQ(std::vector(kept.begin(), kept.end()), valuesOfKey(6));
  EXPECT_EQ(changed.at("de|~|other").phrase.string, "Changed");
  // Key 0 adds zero filler characters, so its phrase is just the locale and a space.
  EXPECT_EQ(changed.at("ja|~|other").phrase.string, "ja ");
}

// The values of a key mostly share their dates, authors and flags, and the
// packer writes those once for a run of them: a value that differs from the
// one before in any single part, or that follows a value kept whole, must
// still read back with its own parts.
TEST(PackedTranslationValuesTest, ValuesSharingTheirPartsReadBackAsTheyWere) {
  const auto& languages = LanguageProviderImpl::shared();
  StatusViewModel reviewed;
  reviewed.id = "s1";
  reviewed.name = "Reviewed";
  auto value = [&](const char* locale) {
    TranslationValueViewModel v;
    v.localeId = locale;
    v.language = languages.languageForStoredLocaleId(locale);
    v.phrase = std::string("Text in ") + locale;
    v.creationDate = docdb::Timestamp(1600000000, 0);
    v.modifiedDate = v.creationDate;
    v.createdBy = "u1";
    v.modifiedBy = "u1";
    return v;
  };
  using Change = std::function<void(TranslationValueViewModel&)>;
  // The locales are in ascending order, as the builder needs, and each row says how its value
  // departs from the common one. The position matters too, since what is tested is the step from
  // one row to the next.
  const std::vector<std::pair<const char*, Change>> cases = {
      {"af", [](auto&) {}},
      {"ar", [](auto&) {}},  // a repeat
      {"bg", [](auto& v) { v.isBaseValue = true; }},
      {"ca", [](auto&) {}},
      {"cs", [](auto& v) { v.modifiedDate = docdb::Timestamp(1600000001, 0); }},
      {"da", [](auto&) {}},
      {"de", [](auto& v) { v.creationDate = v.modifiedDate = docdb::Timestamp(1600000000, 1); }},
      {"el", [](auto& v) { v.modifiedBy = "u2"; }},
      {"en", [&](auto& v) { v.translationStatus = reviewed; }},
      {"es", [&](auto& v) { v.translationStatus = reviewed; }},  // a repeat with a status
      {"et", [](auto& v) { v.providedBy = TranslationProvidedBy::deeplBot; }},
      {"fa", [](auto& v) { v.providedBy = TranslationProvidedBy::deeplBot; }},
      {"fi", [](auto& v) { v.issues = {TranslationIssue::caseMismatch}; }},
      {"fr", [](auto& v) { v.issues = {TranslationIssue::caseMismatch}; }},  // issues are written each time
      {"he", [](auto&) {}},
      {"hi", [](auto& v) { v.associatedTaskId = std::string("T-1"); }},  // kept whole
      {"hr", [](auto&) {}},  // a repeat of the value before the whole one
      {"hu", [](auto& v) { v.isDeleted = true; }},
      {"id", [](auto& v) { v.variant = "device:ipad"; }},  // another shape
      {"it", [](auto& v) { v.phrase = ""; }},
  };
  std::vector<TranslationValueMap::value_type> values;
  for (const auto& [locale, change] : cases) {
    auto v = value(locale);
    change(v);
    values.emplace_back(v.id(), std::move(v));
  }
  // Each key of a slab starts afresh: the second key's first value repeats nothing.
  PackedValueSlab slab;
  std::vector<TranslationValueMap> maps(3);
  for (std::size_t k = 0; k < maps.size(); ++k) {
    PackedTranslationValues::Builder builder(&slab);
    // Starts at k and steps by k + 1, so each map puts different rows side by side: the first
    // takes all of them, the second ar, ca, da and so on, the third bg, da, en and so on.
    for (std::size_t i = k; i < values.size(); i += k + 1) ASSERT_TRUE(builder.add(values[i].first, values[i].second));
    builder.finishInto(maps[k]);
  }
  slab.seal();
  for (std::size_t k = 0; k < maps.size(); ++k) {
    std::vector<TranslationValueMap::value_type> expected;
    for (std::size_t i = k; i < values.size(); i += k + 1) expected.push_back(values[i]);
    EXPECT_EQ(std::vector(maps[k].begin(), maps[k].end()), expected) << k;
  }
  // A run longer than one count byte holds, of values met for the first time.
  std::vector<TranslationValueMap::value_type> many;
  for (int i = 0; i < 600; ++i) {
    auto v = value("ko");
    // Starting at 1000 keeps the numbers at four digits, so text order matches count order. With
    // plain numbers "run10" would sort before "run9" and the builder would refuse it.
    v.variant = "run" + std::to_string(1000 + i);
    v.phrase = std::to_string(i);
    many.emplace_back(v.id(), std::move(v));
  }
  PackedTranslationValues::Builder builder;
  for (const auto& [id, v] : many) ASSERT_TRUE(builder.add(id, v));
  const TranslationValueMap packed(builder.finish());
  EXPECT_EQ(std::vector(packed.begin(), packed.end()), many);
}

// A load packs a key's stored values in runs: a run stops on the first entry
// it does not pack (a value of another kind, an id out of order), where the
// caller takes over, and packs the others as they are packed one by one.
TEST(PackedTranslationValuesTest, ARunOfStoredValuesStopsOnTheFirstItDoesNotPack) {
  const auto& languages = LanguageProviderImpl::shared();
  const std::function<StoredLocale(std::string_view)> languageOf = [&](std::string_view id) {
    return StoredLocale{InternedText(id), languages.languageForStoredLocaleId(id)};
  };
  StatusViewModel reviewed;
  reviewed.id = "s1";
  reviewed.name = "Reviewed";
  const std::function<SharedOptional<StatusViewModel>(std::string_view)> statusOf = [&](std::string_view id) {
    // An id other than "s1" gives an empty optional, which stands for a value without a status.
    return id == "s1" ? SharedOptional<StatusViewModel>(reviewed) : SharedOptional<StatusViewModel>();
  };
  auto stored = [](const char* locale, const char* phrase) {
    return docdb::Map{{"localeId", locale}, {"pluralForm", "other"}, {"phrase", phrase},
                      {"creationDate", docdb::Timestamp(1700000000, 5)},
                      {"modifiedDate", docdb::Timestamp(1700000100, 0)}, {"createdBy", "u1"}};
  };
  auto withStatus = stored("fr", "Oui");
  withStatus["statusId"] = "s1";
  auto withIssue = stored("it", "Si");
  withIssue["issues"] = docdb::Array{1};
  // Entries as another writer may leave them, one id out of order.
  const std::vector<std::pair<std::string, docdb::Value>> entries = {
      {"de|~|other", stored("de", "Ja")}, {"en|~|other", "not a map"},          {"fr|~|other", withStatus},
      {"it|~|other", withIssue},          {"ja|~|other", stored("ja", "Hai")}, {"ca|~|other", stored("ca", "Si")},
  };
  std::string bytes;
  // Each entry is encoded by itself and the bytes are joined, so the cursor meets them in the
  // order of the table, with "ca" after "ja".
  for (const auto& [id, value] : entries) bytes += docdb::internal::encodeFields({{id, value}});
  auto values = docdb::internal::fieldCursorOf(bytes);
  ASSERT_TRUE(values.laidOut());

  PackedTranslationValues::Builder run;
  std::size_t place = 0;
  // Packs "de", passes over "en", packs "fr" and stops on "it". That makes three entries counted
  // but two packed, with the cursor left on the one that was refused.
  ASSERT_TRUE(run.addPlainStoredRun(values, place, languageOf, statusOf));
  EXPECT_EQ(values.name(), "it|~|other");  // an issue: not of the usual kind
  EXPECT_EQ(place, 3u);                    // the entry that is no map counted
  EXPECT_EQ(run.size(), 2u);
  // Only the count is moved on here, not the cursor. The next run steps past the refused entry by
  // itself, so a caller that forgot this line would be one place behind.
  ++place;  // the caller's
  ASSERT_TRUE(run.addPlainStoredRun(values, place, languageOf, statusOf));
  EXPECT_EQ(values.name(), "ca|~|other");  // out of order
  // Three from the first run, one for "it" and one for "ja" make five, the index of "ca" in the
  // table.
  EXPECT_EQ(place, 5u);
  ++place;
  // True means that the run stopped on an entry for the caller, false that the entries are used
  // up. The count then equals the six entries of the table.
  EXPECT_FALSE(run.addPlainStoredRun(values, place, languageOf, statusOf));
  EXPECT_EQ(place, 6u);

  PackedTranslationValues::Builder single;
  // The three ids that the runs should have packed, and all of them hold maps, so the result of
  // ifMap() can be followed below.
  for (const auto* id : {"de|~|other", "fr|~|other", "ja|~|other"}) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == id; });
    // Held in a named variable so that the bytes outlive the cursor made from them in the next
    // statement.
    const auto valueBytes = docdb::internal::encodeFields(*it->second.ifMap());
    ASSERT_TRUE(single.addPlainStored(id, docdb::internal::fieldCursorOf(valueBytes), languageOf, statusOf)) << id;
  }
  const TranslationValueMap packed(run.finish()), expected(single.finish());
  ASSERT_EQ(packed.size(), 3u);
  EXPECT_EQ(packed, expected);
  EXPECT_EQ(packed.at("fr|~|other").translationStatus, SharedOptional<StatusViewModel>(reviewed));
  EXPECT_EQ(packed.at("ja|~|other").phrase.string, "Hai");
  EXPECT_EQ(packed.at("ja|~|other").creationDate, docdb::Timestamp(1700000000, 5));
}

}  // namespace value_tests
}  // namespace tavrine
