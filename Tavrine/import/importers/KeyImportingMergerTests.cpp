/*
 * Checks the merge of imported keys into a project's keys, first as one call over whole lists,
 * then as keys that arrive in runs. The first group spells out the expected folds, counts and
 * order by hand. The second feeds entries to an ArrivingMerge through arrive() and takes the
 * one-call merge as its reference, so a change of the folding rules shows in the first group and a
 * difference between the two ways in the second. A streamed merge is driven in a fixed order:
 * expect, the runs, finish, and then the statistics and the keys.
 */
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
  // Attribute b stands on both sides and a only on the existing key: the merged key ends with a=1
  // and b=3, so the import overrides by name and removes nothing.
  importedEn.setCustomAttributes({{"b", "3"}});
  importedEn.basePhrase = AttributedText("");
  const auto importedDe = keyIn("Title", "de", "Titel");
  const auto fresh = keyIn("title", "en", "lower");  // differs only in case: a new key

  // Three entries but two names: both Title entries fold into the one existing key and count as
  // one update, not two, and title is the one insert.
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
  // An empty imported text is still a value: it replaces "Old" instead of being passed over as
  // missing.
  EXPECT_EQ(title.translationValues.at("en|~|one").phrase.string, "");
  EXPECT_EQ(title.bucket, existing.bucket);
  EXPECT_EQ(title.creationDate, existing.creationDate);
  EXPECT_NE(title.secondaryId, existing.secondaryId);  // the duplicate rule draws a new one
  EXPECT_EQ(title.description.string, "kept");
  EXPECT_EQ(title.basePhrase.string, "");
  EXPECT_EQ(title.customAttributes(), (std::map<std::string, std::string>{{"a", "1"}, {"b", "3"}}));
  // The merged key stands at its existing key's index, with the new key after it.
  EXPECT_EQ(stats.allKeysAfterImport[0], title);
}

TEST(KeyImportingMerger, NewKeysNamedOnceAreTakenAsTheyCame) {
  const auto existing = keyIn("old", "en", "o");
  const std::vector<TranslationKeyViewModel> imported{keyIn("b", "en", "1"), keyIn("a", "de", "2"), keyIn("c", "en", "3")};
  const auto stats = KeyImportingMergerImpl().merge(imported, {existing}, KeyMergingStrategy::mergeWithExistingKeys);
  // Equality covers the secondary id, which is why comparable() further down blanks it; a key met
  // once must therefore come through without a fold.
  EXPECT_EQ(stats.mergedKeys, imported);
  EXPECT_EQ(stats.numberOfKeysThatWillBeInserted, 3);
  EXPECT_EQ(stats.numberOfKeysThatWillBeUpdated, 0);
  // New keys follow in the order of the import, b, a, c, and are not sorted.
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
      // The repeat is in another language, so a fold shows as two values under one key; in the
      // same language the later text would replace the earlier and leave one.
      withRepeat.push_back(keyIn("key." + std::to_string(repeated), "de", "u"));
      const auto stats = KeyImportingMergerImpl().merge(withRepeat, {}, KeyMergingStrategy::mergeWithExistingKeys);
      ASSERT_EQ(stats.mergedKeys.size(), names.size()) << n << " " << repeated;
      // The folded key keeps the index of its first entry, although the repeat came last.
      EXPECT_EQ(stats.mergedKeys[static_cast<std::size_t>(repeated)].translationValues.size(), 2u);
    }
    // Only the last name is known to the project, so exactly one of the n keys counts as an
    // update.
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
  // One imported entry on one existing key keeps the secondary id, unlike the first test, where
  // two entries of the name were folded before they met it.
  EXPECT_EQ(stats.mergedKeys.at(0).secondaryId, existing.secondaryId);
  // A description of a single space is not taken for an empty one, and an import without a
  // description leaves it alone.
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
  // A base phrase of spaces alone counts as blank in this rule, so the later entry's "b" is taken.
  first.basePhrase = AttributedText("   ");
  auto second = keyIn("n", "en", "b");
  const auto merged =
      KeyImportingMergerImpl().merge({first, second}, {}, KeyMergingStrategy::mergeWithExistingKeys).mergedKeys;
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].basePhrase.string, "b");
  EXPECT_EQ(merged[0].translationValues.at("en|~|one").phrase.string, "b");  // the later value wins
  EXPECT_EQ(merged[0].bucket, first.bucket);

  // Under update-only a name the project lacks is dropped before it is counted: both counts stay 0
  // and the project's keys come out unchanged.
  const auto existing = keyIn("old", "en", "o");
  const auto updateOnly =
      KeyImportingMergerImpl().merge({keyIn("new", "en", "x")}, {existing}, KeyMergingStrategy::updateExistingKeysOnly);
  EXPECT_TRUE(updateOnly.mergedKeys.empty());
  EXPECT_EQ(updateOnly.numberOfKeysThatWillBeUpdated + updateOnly.numberOfKeysThatWillBeInserted, 0);
  EXPECT_EQ(updateOnly.allKeysAfterImport, std::vector<TranslationKeyViewModel>{existing});
}

}  // namespace key_importing_merger_tests
}  // namespace tavrine

namespace tavrine {
namespace arriving_merge_tests {

using namespace tavrine::test;
using Keys = std::vector<TranslationKeyViewModel>;

// What a test compares of two merges: the random secondary id a fold draws aside.
Keys comparable(Keys keys) {
  for (auto& key : keys) key.secondaryId.clear();
  return keys;
}

struct Arrival {
  Keys merged;
  ImportKeyStatistics statistics;
  // A key as it was first published, and as it ended: a published key must not change.
  std::size_t changedAfterPublishing = 0;
};

// Hands `entries` to an ArrivingMerge in runs of `run` entries, entry i giving no key where `dropped` says so.
Arrival arrive(const Keys& entries, const Keys& existing, KeyMergingStrategy strategy, std::size_t run,
               const std::vector<bool>& dropped = {}) {
  auto incoming = std::make_shared<IncomingKeys>();
  ArrivingMerge merge(incoming, std::make_shared<const Keys>(existing), strategy);
  std::vector<std::string_view> ids;
  // The ids are views into the strings of `entries`, which the caller keeps alive and unchanged
  // for the whole call.
  for (const auto& key : entries) ids.emplace_back(key.id);
  // Ids of dropped entries are announced too: the merge learns here which entry is the last of
  // each name, before it sees a key.
  merge.expect(ids);
  Keys seen;
  for (std::size_t first = 0; first < entries.size(); first += run) {
    // The last run may be short: 3000 entries in runs of 512 make five full runs and one of 440,
    // since min(3000, 2560 + 512) is 3000.
    const std::size_t last = std::min(entries.size(), first + run);
    Keys keys;
    std::vector<std::uint32_t> at;
    for (std::size_t i = first; i < last; ++i) {
      // A dropped entry still counts towards `last`, so `at` skips its index while the run goes
      // past it.
      if (!dropped.empty() && dropped[i]) continue;
      keys.push_back(entries[i]);
      at.push_back(static_cast<std::uint32_t>(i));
    }
    merge.run(last, keys, at);
    const auto ready = incoming->now();
    // Copies just the keys published since the previous run, as they look now; index k in `seen`
    // is index k in the final list, which the comparison at the end relies on.
    for (std::size_t k = seen.size(); k < ready.count; ++k) seen.push_back(ready.keys[k]);
  }
  // Every key went through run(), so finish() gets an empty list and merely closes the merge.
  Keys none;
  merge.finish(none);
  Arrival arrival;
  arrival.statistics = merge.statistics();
  arrival.merged = incoming->takeAll();
  for (std::size_t k = 0; k < seen.size(); ++k)
    if (!(seen[k] == arrival.merged[k])) ++arrival.changedAfterPublishing;
  return arrival;
}

// The text carries the entry's index, so a fold that kept the wrong entry's value shows in the
// comparison.
TranslationKeyViewModel entry(const std::string& name, const std::string& localeId, std::size_t i) {
  const auto context = importContext();
  return KeyFactory{context}.singularKey(name, language(localeId), "text " + std::to_string(i));
}

TEST(ArrivingMerge, MergesAsMergeKeysDoesPublishingOnlyKeysThatNoLaterEntryChanges) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> repeats;  // entry j names the key of entry i
    KeyMergingStrategy strategy = KeyMergingStrategy::mergeWithExistingKeys;
    bool withExisting = false;
  };
  // With runs of 512, entry 511 ends the first run and 512 opens the second, so that pair is
  // folded across the boundary. In the update-only case key3 is known to the project and its
  // repeat is folded, while key10 is unknown and both its entries are dropped.
  const Case cases[] = {
      {"every name once", {}},
      {"a name repeated far apart, across runs", {{0, 2900}, {7, 2999}}},
      {"a fold across a run boundary", {{511, 512}, {1023, 1024}, {1024, 1536}}},
      {"repeats and the project's own keys", {{3, 1500}}, KeyMergingStrategy::mergeWithExistingKeys, true},
      {"update only", {{3, 1500}, {10, 20}}, KeyMergingStrategy::updateExistingKeysOnly, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Keys entries;
    for (std::size_t i = 0; i < 3000; ++i) entries.push_back(entry("key" + std::to_string(i), i % 2 ? "de" : "en", i));
    // Repeats apply in order, so they can chain: 1024 takes the name of 1023, then 1536 takes the
    // name 1024 has by now, which puts three entries under key1023.
    for (const auto& [i, j] : c.repeats) entries[j].id = entries[i].id, entries[j].key = entries[i].key;
    Keys existing;
    // Every third name is the project's own, 1000 in all, so one import holds updates and inserts
    // side by side.
    if (c.withExisting)
      for (std::size_t i = 0; i < 3000; i += 3) existing.push_back(entry("key" + std::to_string(i), "en", 0));
    const auto want = KeyImportingMergerImpl().mergeKeys(entries, existing, c.strategy);
    // The run length must not affect the result: 100 makes many small runs, and 3000 hands over
    // everything in one.
    for (const std::size_t run : {512u, 100u, 3000u}) {
      SCOPED_TRACE(run);
      const auto got = arrive(entries, existing, c.strategy, run);
      EXPECT_EQ(got.changedAfterPublishing, 0u);
      EXPECT_EQ(got.statistics.numberOfKeysThatWillBeInserted, want.numberOfKeysThatWillBeInserted);
      EXPECT_EQ(got.statistics.numberOfKeysThatWillBeUpdated, want.numberOfKeysThatWillBeUpdated);
      EXPECT_EQ(got.statistics.numberOfKeysBeforeImport, want.numberOfKeysBeforeImport);
      EXPECT_TRUE(comparable(got.merged) == comparable(want.mergedKeys));
    }
  }
}

TEST(ArrivingMerge, AnEntryThatGivesNoKeyLeavesTheNextOfItsNameToStandForIt) {
  Keys entries;
  for (std::size_t i = 0; i < 1200; ++i) entries.push_back(entry("key" + std::to_string(i), "en", i));
  // Entry 5 falls in the first run and entry 900 in the second, so the name's first key arrives a
  // run later than its first entry.
  entries[900].id = entries[5].id;  // the first of the name gives no key
  std::vector<bool> dropped(entries.size(), false);
  dropped[5] = true;
  Keys given;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!dropped[i]) given.push_back(entries[i]);
  // The reference never sees entry 5, so key5 is expected where entry 900 stands, at index 899,
  // and not at the front.
  const auto want = KeyImportingMergerImpl().mergeKeys(given, {}, KeyMergingStrategy::mergeWithExistingKeys);
  const auto got = arrive(entries, {}, KeyMergingStrategy::mergeWithExistingKeys, 512, dropped);
  EXPECT_EQ(got.changedAfterPublishing, 0u);
  EXPECT_TRUE(comparable(got.merged) == comparable(want.mergedKeys));
}

TEST(ArrivingMerge, AKeyUnderAnIdNotGivenBeforeIsRefused) {
  auto incoming = std::make_shared<IncomingKeys>();
  // A null list of existing keys is accepted and stands for a project without keys.
  ArrivingMerge merge(incoming, nullptr, KeyMergingStrategy::mergeWithExistingKeys);
  merge.expect({"a", "b"});
  Keys keys{entry("a", "en", 0), entry("c", "en", 1)};
  // Entry 1 was announced as "b" but brings "c"; the merge plans its folds from the announced ids,
  // so it throws instead of filing the key under the wrong name.
  EXPECT_THROW(merge.run(2, keys, {0, 1}), std::logic_error);
}

}  // namespace arriving_merge_tests
}  // namespace tavrine
