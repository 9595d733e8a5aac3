/*
 * Checks a translation key as it passes between its forms: the stored map, the record model, the
 * view model, the encoded import fields and the order snapshot. Most tests build a key, convert it
 * one way or there and back, and compare the result with the expected fields or with a second
 * route to the same data. The record tests start from sampleKey, whose values several expectations
 * repeat, so a change there reaches many of them. The later tests cover the view model's value
 * semantics, the snapshot's fallbacks and the reduction of plural values to one form per language.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/KeyImportDocument.h"
#include "Tavrine/translations/keys/KeySnapshot.h"
#include "Tavrine/translations/keys/SingularValueReduction.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/Constants.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/WireFormat.h"

namespace tavrine {
namespace key_tests {

namespace docdb = platform::docdb;

// Matches generated ids by shape only, since their content differs on each call: a string of
// exactly 20 letters or digits. A value that is not a string gives a null pointer and so returns
// false.
bool isDocumentId(const docdb::Value& v) {
  const auto* s = v.ifString();
  if (!s || s->size() != 20) return false;
  for (char c : *s) {
    // The cast matters because isalnum has undefined behaviour for a negative char, which a
    // non-ASCII byte can be.
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Sets the fields the record tests look at and leaves the rest at their defaults. The secondary id
// must not be blank, or each conversion to a map would produce a new one and the round trip would
// no longer compare equal.
TranslationKeyDbModel sampleKey() {
  TranslationKeyDbModel k;
  k.id = "greeting";
  k.projectId = "P1";
  k.secondaryId = "ABC";
  k.basePhrase = "Hello";
  k.description = "Shown at start";
  TranslationValueDbModel v;
  v.localeId = "fr";
  v.pluralForm = "one";
  v.phrase = "Bonjour";
  v.statusId = "s1";
  // The entry goes in under the value's own id, here "fr|~|one", so locale and plural form have to
  // be set first.
  k.translations.emplace(v.id(), v);
  k.platforms = {"a", "b"};
  k.bucket = 7;
  // The record keeps 99 as a raw number through a map round trip, while the view model turns it
  // into the original option.
  k.capitalization = 99;
  k.customAttributes = {{"table_name", "Main"}};
  return k;
}

TEST(TranslationKeyDbModelTest, FullMapRules) {
  auto k = sampleKey();
  auto full = k.toDictionary();
  EXPECT_EQ(full.size(), 21u);
  EXPECT_EQ(full.at("secondaryId"), docdb::Value("ABC"));
  // A secondary id of whitespace alone counts as missing. The replacement is made during the
  // conversion and not saved in the key, so two calls on the same key give two different ids.
  k.secondaryId = " \n";
  auto first = k.toDictionary().at("secondaryId");
  EXPECT_TRUE(isDocumentId(first));
  EXPECT_NE(first, k.toDictionary().at("secondaryId"));

  // One value with localizable content is enough to leave the four text-related fields out of the
  // whole key's map. Reading that map back gives their defaults, so the base phrase "Hello"
  // becomes empty and capitalization 99 becomes 37, while the bucket stays 7.
  k.translations.begin()->second.localizableContent = LocalizableContentDbModel{"f/a.png", "a.png", 21};
  full = k.toDictionary();
  for (auto key : {"basePhrase", "charLimit", "isPlural", "capitalization"}) EXPECT_FALSE(full.contains(key)) << key;
  auto back = TranslationKeyDbModel::initFromDictionary(full);
  EXPECT_EQ(back.basePhrase, "");
  EXPECT_EQ(back.capitalization, 37);
  EXPECT_EQ(back.bucket, 7);

  // Read from a map of its own (texts moved out), the key is the same, a
  // malformed value entry beside the good ones included.
  full["translations"] = [&] {
    // Works on a copy of the nested map and assigns it back afterwards, so the outer map is not
    // changed while it is being read.
    auto values = *full.at("translations").ifMap();
    values["xx|~|other"] = "not a map";
    return values;
  }();
  // The first call gets a temporary copy, so its texts can be moved out while the full map stays
  // intact for the second call.
  EXPECT_EQ(TranslationKeyDbModel::initFromDictionary(docdb::Map(full)), TranslationKeyDbModel::initFromDictionary(full));
}

TEST(TranslationKeyDbModelTest, ImportMapRules) {
  auto k = sampleKey();
  k.isDeleted = true;
  // Base phrase and description treat blanks differently: a single space is kept as a base phrase
  // but drops the description. Only an empty base phrase is left out.
  k.basePhrase = " ";
  k.description = " ";
  auto import = k.toImportDictionary();
  // The import writes the key as not deleted even though the record is marked deleted.
  EXPECT_EQ(import.at("isDeleted"), docdb::Value(false));
  EXPECT_EQ(import.at("basePhrase"), docdb::Value(" "));
  EXPECT_FALSE(import.contains("description"));
  for (auto key : {"id", "projectId", "platforms", "tags", "charLimit", "features", "milestones", "hasScreenshots",
                   "capitalization"}) {
    EXPECT_FALSE(import.contains(key)) << key;
  }
  const auto& value = import.at("translations").mapValue().at("fr|~|one").mapValue();
  EXPECT_FALSE(value.contains("statusId"));
  k.basePhrase = "";
  EXPECT_FALSE(k.toImportDictionary().contains("basePhrase"));
}

// The import's fields encoded straight from a key are those of the map its
// stored record gives, byte for byte.
TEST(TranslationKeyDbModelTest, ImportDocumentOfAKeyIsItsRecordsImportMap) {
  const auto& languages = LanguageProviderImpl::shared().allKnownLanguages();
  const auto value = [&](const char* locale, PluralForm form, std::string text, std::string variant = {}) {
    TranslationValueViewModel v;
    v.localeId = locale;
    v.language = languages.at(locale);
    v.pluralForm = form;
    v.phrase = AttributedText(std::move(text));
    v.variant = variant;
    v.providedBy = TranslationProvidedBy::deeplBot;
    v.isBaseValue = std::string_view(locale) == "en";
    v.createdBy = "u1";
    v.modifiedBy = "u2";
    v.creationDate = docdb::Timestamp(100, 5);
    v.modifiedDate = docdb::Timestamp(200, 6);
    return v;
  };
  TranslationKeyViewModel plain;
  plain.id = "greeting";
  plain.projectId = "P1";
  plain.secondaryId = "ABC";
  plain.basePhrase = AttributedText("Hello");
  plain.description = AttributedText("Shown at start");
  plain.bucket = 7;
  plain.createdBy = "u1";
  plain.modifiedBy = "u2";
  plain.creationDate = docdb::Timestamp(10, 1);
  plain.modifiedDate = docdb::Timestamp(20, 2);
  plain.isDeleted = true;
  auto v = value("en", PluralForm::one, "Hello");
  plain.translationValues.emplace(v.id(), v);

  auto plural = plain;
  plural.isPlural = true;
  plural.basePhrase = AttributedText("");
  plural.description = AttributedText(" ");
  // These setters and fields give the second key the cases the plain one lacks: plural, empty base
  // phrase, blank description and custom attributes.
  plural.setCustomAttributes({{"table_name", "Main"}, {"cdata", "true"}});
  for (auto w : {value("de", PluralForm::one, "Hallo"), value("de", PluralForm::other, "Hallo alle"),
                 value("de", PluralForm::other, "%d Sachen", "substitution:count")}) {
    // Only the third value has a variant, so it alone is marked deleted; the two plain German
    // forms stay live.
    w.isDeleted = w.variant.str().empty() ? false : true;
    plural.translationValues.emplace(w.id(), w);
  }
  auto bare = plain;
  bare.translationValues = {};
  bare.description = AttributedText("");

  for (const auto* key : {&plain, &plural, &bare}) {
    // Byte equality is possible only because all three keys carry the secondary id "ABC". A blank
    // one would be generated separately on each side and differ.
    EXPECT_EQ(keyImportFields(*key).bytes(), docdb::internal::encodeFields(key->toDbModel().toImportDictionary()))
        << key->id;
  }
  // A key without a secondary id is given a fresh one, as its record would be.
  bare.secondaryId = "";
  // With a generated id there are no fixed bytes to compare, so the fields are decoded and only
  // the id's shape is checked.
  docdb::Map stored;
  ASSERT_TRUE(docdb::internal::decodeFields(keyImportFields(bare).bytes(), stored));
  EXPECT_TRUE(isDocumentId(stored.at("secondaryId")));
  // A text the store cannot hold fails the key alone; the next one encodes.
  auto broken = plain;
  // The bytes ff fe are never valid UTF-8.
  broken.basePhrase = AttributedText(std::string("\xff\xfe"));
  EXPECT_THROW(keyImportFields(broken), docdb::DocdbError);
  EXPECT_EQ(keyImportFields(plain).bytes(), docdb::internal::encodeFields(plain.toDbModel().toImportDictionary()));
}

TEST(TranslationKeyDbModelTest, ReaderDefaultsAndMalformedEntries) {
  // Each entry here is wrong in its own way and is handled alone: the text "40" does not count as
  // a number and gives limit 0, the number 3 and the repeated "a" vanish from the platforms, and
  // the value that is not a map and the numeric attribute are skipped while their neighbours
  // survive.
  auto k = TranslationKeyDbModel::initFromDictionary(
      {{"charLimit", "40"},
       {"capitalization", 99},
       {"platforms", docdb::Array{"a", 3, "a", "b"}},
       {"translations", docdb::Map{{"fr|~|one", docdb::Map{{"phrase", "x"}}}, {"bad", "text"}}},
       {"customAttributes", docdb::Map{{"x", "1"}, {"y", 2}}}});
  EXPECT_EQ(k.id, fallbackEntityId);
  EXPECT_EQ(k.projectId, fallbackProjectId);
  EXPECT_EQ(k.charLimit, 0);
  EXPECT_EQ(k.capitalization, 99);
  EXPECT_EQ(k.platforms, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(k.translations.size(), 1u);
  EXPECT_EQ(k.customAttributes, (std::map<std::string, std::string>{{"x", "1"}}));
  EXPECT_EQ(k.creationDate, docdb::Timestamp(978307200, 0));
  EXPECT_EQ(k.createdBy, fallbackUserId);
  // Only the range is checked, 0 to 23 inclusive, because the bucket is absent from the map and
  // its value is not pinned down here.
  EXPECT_GE(k.bucket, 0);
  EXPECT_LE(k.bucket, 23);
  auto roundTrip = sampleKey();
  auto read = TranslationKeyDbModel::initFromDictionary(roundTrip.toDictionary());
  EXPECT_EQ(read, roundTrip);
}

TEST(TranslationKeyDbModelTest, ConvertsToViewModelAndBack) {
  auto k = sampleKey();
  KeyConversionContext context;
  context.languageProvider = &LanguageProviderImpl::shared();
  StatusViewModel done;
  done.id = "s1";
  done.name = "Done";
  // The context resolves stored ids to objects. It knows status "s1" and platform "a" but not "b",
  // so the view model ends up with one platform, and converting back does not restore "b".
  context.statuses = {{"s1", done}};
  PlatformViewModel a;
  a.id = "a";
  context.platforms = {{"a", a}};
  auto vm = k.toViewModel(context);
  EXPECT_EQ(vm.key, AttributedText("greeting"));
  EXPECT_EQ(vm.platforms().size(), 1u);
  EXPECT_EQ(vm.capitalizationPreference, CapitalizationOption::original);
  ASSERT_EQ(vm.translationValues.count("fr|~|one"), 1u);
  EXPECT_EQ(vm.translationValues.at("fr|~|one").translationStatus->name, "Done");
  EXPECT_TRUE(vm.warnings().empty());

  // The view model's list now holds "a" twice; the record's set folds it back to one.
  vm.mutablePlatforms().push_back(a);
  vm.capitalizationPreference = CapitalizationOption::upperCase;
  auto db = vm.toDbModel();
  EXPECT_EQ(db.platforms, std::set<std::string>{"a"});
  EXPECT_EQ(db.capitalization, 68);
  EXPECT_EQ(db.translations.at("fr|~|one").statusId, "s1");
}

// Builds a value from the blank one. Locale and plural form must be final before the caller uses
// id() as the map key.
TranslationValueViewModel value(const std::string& localeId, SupportedBaseLanguage base, PluralForm form,
                                std::string text) {
  auto v = TranslationValueViewModel::blank();
  v.localeId = localeId;
  v.language = LanguageProviderImpl::makeKnownLanguage(localeId, base);
  v.pluralForm = form;
  v.phrase = std::move(text);
  return v;
}

TEST(TranslationKeyViewModelTest, SingularValuesAndSnapshot) {
  auto en = LanguageProviderImpl::makeKnownLanguage("en", SupportedBaseLanguage::English);
  auto ja = LanguageProviderImpl::makeKnownLanguage("ja", SupportedBaseLanguage::Japanese);
  auto key = TranslationKeyViewModel::makeEmpty();
  key.id = "items";
  key.isPlural = true;
  for (const auto& v : {value("en", SupportedBaseLanguage::English, PluralForm::one, "1 item"),
                        value("en", SupportedBaseLanguage::English, PluralForm::other, "%d items"),
                        value("ja", SupportedBaseLanguage::Japanese, PluralForm::other, "項目")}) {
    key.translationValues.emplace(v.id(), v);
  }
  // The base text follows the language: English has a "one" form and gives "1 item", Japanese
  // falls to its "other" form, and German, with no value at all, gives an empty text.
  EXPECT_EQ(key.baseValueText(en), "1 item");
  EXPECT_EQ(key.baseValueText(ja), "項目");
  EXPECT_EQ(key.baseValueText(LanguageProviderImpl::makeKnownLanguage("de", SupportedBaseLanguage::German)), "");

  auto snapshot = key.orderKeySnapshot(en);
  EXPECT_EQ(snapshot.basePhrase, "1 item");
  EXPECT_EQ(snapshot.basePhraseOther, "%d items");
  // The second phrase appears only when it adds something. Japanese already uses "other" as its
  // base phrase, a key that is not plural has no second form, and a whitespace-only text counts as
  // none.
  EXPECT_FALSE(key.orderKeySnapshot(ja).basePhraseOther);
  auto singular = key;
  singular.isPlural = false;
  EXPECT_FALSE(singular.orderKeySnapshot(en).basePhraseOther);
  auto blankOther = key;
  blankOther.translationValues.at("en|~|other").phrase = " \n";
  EXPECT_FALSE(blankOther.orderKeySnapshot(en).basePhraseOther);
}

TEST(TranslationKeyViewModelTest, BlankKeyHoldsAndCopies) {
  auto blank = TranslationKeyViewModel::makeEmpty();
  EXPECT_TRUE(blank.isEmpty());
  EXPECT_EQ(blank.creationDate, blank.modifiedDate);
  EXPECT_EQ(blank.createdBy, fallbackUserId);
  EXPECT_FALSE(blank.isHeldByOrderOrTask());
  auto named = blank;
  named.id = "k";
  EXPECT_FALSE(named.isEmpty());

  auto v = TranslationValueViewModel::blank();
  v.localeId = "fr";
  // Being set is what counts: even an empty task id marks the key as held.
  v.associatedTaskId = "";
  named.translationValues.emplace(v.id(), v);
  EXPECT_TRUE(named.isHeldByOrderOrTask());

  auto shots = named.withScreenshots({});
  // Loaded and present are separate facts: an empty list means the screenshots were fetched and
  // there are none.
  EXPECT_TRUE(shots.areScreenshotsLoaded);
  EXPECT_FALSE(shots.hasScreenshots);
  auto highlighted = named.withHighlightedTexts(AttributedText("k", {{0, 1, "highlight", "yes"}}), named.basePhrase);
  EXPECT_NE(highlighted, named);
  EXPECT_NE(std::hash<TranslationKeyViewModel>{}(highlighted), std::hash<TranslationKeyViewModel>{}(named));

  // An early fixed date makes the later comparison certain to see the date move forward. Deleting
  // again, even as another user, returns an equal key, so the first deletion stands.
  named.modifiedDate = docdb::Timestamp(5, 0);
  auto deleted = named.markedDeleted("u1");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_GT(deleted.modifiedDate, named.modifiedDate);
  EXPECT_EQ(deleted.markedDeleted("u2"), deleted);
}

// The lists sit apart from the rest of a key: a key with none of them and
// keys with each of them compare, hash, copy and convert as whole values.
TEST(TranslationKeyViewModelTest, KeysWithAndWithoutListsBehaveAsValues) {
  KeyConversionContext context;
  context.languageProvider = &LanguageProviderImpl::shared();
  PlatformViewModel ios;
  ios.id = "ios";
  TagViewModel tag;
  tag.id = "t1";
  FeatureViewModel feature;
  feature.id = "f1";
  MilestoneViewModel milestone;
  milestone.id = "m1";
  context.platforms = {{"ios", ios}};
  context.tags = {{"t1", tag}};
  context.features = {{"f1", feature}};
  context.milestones = {{"m1", milestone}};

  auto bare = sampleKey();
  // The sample has platforms and custom attributes, and both must go for the base key to hold no
  // lists.
  bare.platforms.clear();
  bare.customAttributes.clear();
  const auto base = bare.toViewModel(context);
  EXPECT_FALSE(base.lists.allocated());  // a loaded key without lists holds none

  using Edit = std::function<void(TranslationKeyViewModel&)>;
  const std::vector<std::pair<const char*, Edit>> cases = {
      {"platforms", [&](auto& k) { k.setPlatforms({ios}); }},
      {"screenshots", [&](auto& k) { k.setScreenshots({ScreenshotViewModel{}}); }},
      {"tags", [&](auto& k) { k.setTags({tag}); }},
      {"features", [&](auto& k) { k.setFeatures({feature}); }},
      {"milestones", [&](auto& k) { k.setMilestones({milestone}); }},
      {"custom attributes", [&](auto& k) { k.mutableCustomAttributes()["table_name"] = "Main"; }},
      {"warnings", [&](auto& k) { k.setWarnings({Warning::partOfTask}); }},
      {"all", [&](auto& k) {
         // Sets everything except screenshots, which have a case of their own.
         k.setPlatforms({ios});
         k.setTags({tag});
         k.setFeatures({feature});
         k.setMilestones({milestone});
         k.setCustomAttributes({{"table_name", "Main"}});
         k.setWarnings({Warning::requiresTranslation});
       }},
  };
  const std::hash<TranslationKeyViewModel> hash;
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    auto key = base;
    edit(key);
    EXPECT_TRUE(key.lists.allocated());
    EXPECT_NE(key, base);
    EXPECT_NE(hash(key), hash(base));

    // A copy is equal and hashes alike, and editing it leaves the original.
    auto copy = key;
    EXPECT_EQ(copy, key);
    EXPECT_EQ(hash(copy), hash(key));
    // In the warnings case the copy goes from one entry to two, in the others from none to one;
    // either way the original must not see it.
    copy.mutableWarnings().push_back(Warning::pendingTranslationOrder);
    EXPECT_NE(copy, key);
    // Starts from a key without lists, so the assignment has to create them in the target.
    auto assigned = base;
    assigned = key;
    EXPECT_EQ(assigned, key);
    auto moved = std::move(assigned);
    EXPECT_EQ(moved, key);

    // The stored record keeps the lists it stores, and reads back to the same.
    const auto stored = key.toDbModel();
    // Compares records, not view models, as warnings are not among the stored lists. It relies on
    // the context knowing the ids used above, since an unknown platform id would be dropped.
    EXPECT_EQ(stored.toViewModel(context).toDbModel(), stored);
  }

  // Lists emptied again are no lists: equal, same hash, and set empty on a
  // key without lists they allocate nothing.
  auto emptied = base;
  // Clearing through the mutable accessor keeps the allocation, so equality and hash must treat
  // allocated but empty lists as none. Setting an empty list instead releases the storage once
  // nothing else is in it.
  emptied.mutableTags().push_back(tag);
  emptied.mutableTags().clear();
  EXPECT_TRUE(emptied.lists.allocated());
  EXPECT_EQ(emptied, base);
  EXPECT_EQ(hash(emptied), hash(base));
  auto reset = base;
  reset.setTags({tag});
  reset.setTags({});
  EXPECT_FALSE(reset.lists.allocated());
  reset.setPlatforms({});
  EXPECT_FALSE(reset.lists.allocated());
  EXPECT_EQ(reset, base);
}

TEST(KeySnapshotTest, StoredElementFallsBackFieldByField) {
  const auto empty = KeySnapshot::fromDictionary({});
  // Even an empty map gives a complete snapshot, with a fixed id and key text in place of the
  // missing ones.
  EXPECT_EQ(empty.id, "ZfqnD2ICgdroGkSn4tQD");
  EXPECT_EQ(empty.key, "Missing translation key");
  EXPECT_EQ(empty.basePhrase, "");
  EXPECT_FALSE(empty.basePhraseOther);
  EXPECT_FALSE(empty.isPlural);
  EXPECT_EQ(empty.charLimit, 0);

  // Mistyped values fall back as if missing; a plural base phrase is kept as given.
  const auto mixed = KeySnapshot::fromDictionary({{"id", "k1"},
                                                  {"key", std::int64_t{7}},
                                                  {"isPlural", "true"},
                                                  {"charLimit", std::int64_t{40}},
                                                  {"basePhraseOther", ""},
                                                  {"description", "Shown at start"},
                                                  {"extra", true}});
  EXPECT_EQ(mixed.id, "k1");
  EXPECT_EQ(mixed.key, "Missing translation key");
  EXPECT_FALSE(mixed.isPlural);
  EXPECT_EQ(mixed.charLimit, 40);
  // The reader keeps an empty second phrase as present, and does so even with isPlural false,
  // whereas orderKeySnapshot leaves a blank one out.
  ASSERT_TRUE(mixed.basePhraseOther);
  EXPECT_EQ(*mixed.basePhraseOther, "");
  EXPECT_EQ(mixed.description, "Shown at start");
}

TEST(SingularValueReductionTest, KeepsTheRepresentativeFormOfEachLanguage) {
  auto value = [](const char* locale, PluralForm form) {
    TranslationValueViewModel v;
    v.localeId = locale;
    v.language = LanguageProviderImpl::makeKnownLanguage(locale, LanguageProviderImpl::resolveBaseLanguage(locale));
    v.pluralForm = form;
    return v;
  };
  // The two states set different flags, so the result shows which of them was kept for an id.
  UiState selected;
  selected.selected = true;
  UiState later;
  later.displayTagColor = true;
  const std::vector<TranslationAndItsState> input = {
      {value("en", PluralForm::other), {}},      // English has "one": dropped
      {value("en", PluralForm::one), selected},  // kept
      {value("ja", PluralForm::other), {}},      // Japanese has only "other": kept
      {value("ru", PluralForm::many), {}},       // Russian, no "one" value here: nothing kept
      {value("ja", PluralForm::other), later},   // same id again: both listed, the later state wins
  };
  const auto out = reduceToSingularValues(input);
  // Values keep their input order and repeats, giving en, ja, ja. States are keyed by value id, so
  // the two Japanese entries share one and only two remain.
  ASSERT_EQ(out.values.size(), 3u);
  EXPECT_EQ(out.values[0].localeId, "en");
  EXPECT_EQ(out.values[0].pluralForm, PluralForm::one);
  EXPECT_EQ(out.values[1].localeId, "ja");
  EXPECT_EQ(out.values[2].localeId, "ja");
  ASSERT_EQ(out.states.size(), 2u);
  EXPECT_TRUE(out.states.at(input[1].translation.id()).selected);
  EXPECT_TRUE(out.states.at(input[4].translation.id()).displayTagColor);
  EXPECT_TRUE(reduceToSingularValues({}).values.empty());
}

}  // namespace key_tests
}  // namespace tavrine
