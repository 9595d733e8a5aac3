#include <gtest/gtest.h>

#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/KeyImportingMerger.h"

namespace tavrine {
namespace key_importing_merger_tests {

using namespace tavrine::test;

TranslationKeyViewModel keyIn(const std::string& name, const std::string& localeId, const std::string& text) {
  const auto context = importContext();
  return KeyFactory{context}.singularKey(name, language(localeId), text);
}

TEST(KeyImportingMerger, FoldsLanguagesAndCountsUpdatesAndInserts) {
  auto existing = keyIn("Title", "en", "Old");
  existing.description = AttributedText("kept");
  existing.setCustomAttributes({{"a", "1"}, {"b", "2"}});
  auto importedEn = keyIn("Title", "en", "");
  importedEn.setCustomAttributes({{"b", "3"}});
  importedEn.basePhrase = AttributedText("");
  const auto importedDe = keyIn("Title", "de", "Titel");
  const auto fresh = keyIn("title", "en", "lower");  // differs only in case: a new key

  const auto stats = KeyImportingMergerImpl().merge({importedEn, importedDe, fresh}, {existing},
                                                    KeyMergingStrategy::mergeWithExistingKeys);
  EXPECT_EQ(stats.numberOfKeysBeforeImport, 1);
  EXPECT_EQ(stats.numberOfKeysThatWillBeUpdated, 1);
  EXPECT_EQ(stats.numberOfKeysThatWillBeInserted, 1);
  ASSERT_EQ(stats.mergedKeys.size(), 2u);
  ASSERT_EQ(stats.allKeysAfterImport.size(), 2u);
  const auto& title = stats.mergedKeys[0];
  EXPECT_EQ(title.translationValues.size(), 2u);
  EXPECT_EQ(title.translationValues.at("de|~|one").phrase.string, "Titel");
  EXPECT_EQ(title.translationValues.at("en|~|one").phrase.string, "");
  EXPECT_EQ(title.bucket, existing.bucket);
  EXPECT_EQ(title.creationDate, existing.creationDate);
  EXPECT_NE(title.secondaryId, existing.secondaryId);  // the duplicate rule draws a new one
  EXPECT_EQ(title.description.string, "kept");
  EXPECT_EQ(title.basePhrase.string, "");
  EXPECT_EQ(title.customAttributes(), (std::map<std::string, std::string>{{"a", "1"}, {"b", "3"}}));
  EXPECT_EQ(stats.allKeysAfterImport[0], title);
}

TEST(KeyImportingMerger, NewKeysNamedOnceAreTakenAsTheyCame) {
  const auto existing = keyIn("old", "en", "o");
  const std::vector<TranslationKeyViewModel> imported{keyIn("b", "en", "1"), keyIn("a", "de", "2"), keyIn("c", "en", "3")};
  const auto stats = KeyImportingMergerImpl().merge(imported, {existing}, KeyMergingStrategy::mergeWithExistingKeys);
  EXPECT_EQ(stats.mergedKeys, imported);
  EXPECT_EQ(stats.numberOfKeysThatWillBeInserted, 3);
  EXPECT_EQ(stats.numberOfKeysThatWillBeUpdated, 0);
  EXPECT_EQ(stats.allKeysAfterImport,
            (std::vector<TranslationKeyViewModel>{existing, imported[0], imported[1], imported[2]}));
}

// Each name of a list repeated on its own: a repeat is found wherever its
// name stands in the look-up table, neighbours and the table's end included.
TEST(KeyImportingMerger, ARepeatedNameIsFoundWhereverItStands) {
  for (const int n : {8, 200}) {
    std::vector<TranslationKeyViewModel> names;
    for (int i = 0; i < n; ++i) names.push_back(keyIn("key." + std::to_string(i), "en", "t"));
    EXPECT_EQ(KeyImportingMergerImpl().merge(names, {}, KeyMergingStrategy::mergeWithExistingKeys).mergedKeys, names);
    for (int repeated = 0; repeated < n; ++repeated) {
      auto withRepeat = names;
      withRepeat.push_back(keyIn("key." + std::to_string(repeated), "de", "u"));
      const auto stats = KeyImportingMergerImpl().merge(withRepeat, {}, KeyMergingStrategy::mergeWithExistingKeys);
      ASSERT_EQ(stats.mergedKeys.size(), names.size()) << n << " " << repeated;
      EXPECT_EQ(stats.mergedKeys[static_cast<std::size_t>(repeated)].translationValues.size(), 2u);
    }
    const auto old = keyIn("key." + std::to_string(n - 1), "en", "o");
    EXPECT_EQ(KeyImportingMergerImpl().merge(names, {old}, KeyMergingStrategy::mergeWithExistingKeys).numberOfKeysThatWillBeUpdated, 1);
  }
}

TEST(KeyImportingMerger, ExistingKeyRuleKeepsTheSecondaryIdAndSpaceDescriptions) {
  auto existing = keyIn("k", "en", "x");
  existing.description = AttributedText(" ");
  existing.isPlural = true;
  const auto stats =
      KeyImportingMergerImpl().merge({keyIn("k", "en", "y")}, {existing}, KeyMergingStrategy::mergeWithExistingKeys);
  EXPECT_EQ(stats.mergedKeys.at(0).secondaryId, existing.secondaryId);
  EXPECT_EQ(stats.mergedKeys.at(0).description.string, " ");
  EXPECT_TRUE(stats.mergedKeys.at(0).isPlural);

  auto described = keyIn("k", "en", "y");
  described.description = AttributedText("new");
  EXPECT_EQ(KeyImportingMergerImpl()
                .merge({described}, {existing}, KeyMergingStrategy::mergeWithExistingKeys)
                .mergedKeys.at(0)
                .description.string,
            "new");
}

TEST(KeyImportingMerger, DuplicateRuleAndStrategies) {
  auto first = keyIn("n", "en", "a");
  first.basePhrase = AttributedText("   ");
  auto second = keyIn("n", "en", "b");
  const auto merged =
      KeyImportingMergerImpl().merge({first, second}, {}, KeyMergingStrategy::mergeWithExistingKeys).mergedKeys;
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].basePhrase.string, "b");
  EXPECT_EQ(merged[0].translationValues.at("en|~|one").phrase.string, "b");  // the later value wins
  EXPECT_EQ(merged[0].bucket, first.bucket);

  const auto existing = keyIn("old", "en", "o");
  const auto updateOnly =
      KeyImportingMergerImpl().merge({keyIn("new", "en", "x")}, {existing}, KeyMergingStrategy::updateExistingKeysOnly);
  EXPECT_TRUE(updateOnly.mergedKeys.empty());
  EXPECT_EQ(updateOnly.numberOfKeysThatWillBeUpdated + updateOnly.numberOfKeysThatWillBeInserted, 0);
  EXPECT_EQ(updateOnly.allKeysAfterImport, std::vector<TranslationKeyViewModel>{existing});
}

}  // namespace key_importing_merger_tests
}  // namespace tavrine
