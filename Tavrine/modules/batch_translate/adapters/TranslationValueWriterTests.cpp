/*
 * Runs the writer against an embedded document database and checks both the outcomes it returns
 * and the keys as stored afterwards. Tests store keys through the fixture, await a write and read
 * the keys back; some first put in a writer of their own, with a task reader or a counting batch
 * provider. Stored data starts with the date 1600000000 and writes carry 1700000000, so a date
 * tells whether a write reached the key.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Tavrine/modules/batch_translate/adapters/TranslationValueWriter.h"
#include "Tavrine/modules/batch_translate/adapters/tests/KeyStoreFixture.h"
#include "Tavrine/shared/TavrineError.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
using namespace tavrine::test;
using Ids = std::vector<std::string>;

// Makes a translated copy of a value by changing just the four fields that the writer merges onto
// a stored value. Locale and plural form stay, and with them the id by which the writer finds the
// value.
TranslationValueViewModel byBot(TranslationValueViewModel v, const std::string& text, docdb::Timestamp when) {
  v.phrase = text;
  v.providedBy = TranslationProvidedBy::deeplBot;
  v.modifiedBy = "U1";
  v.modifiedDate = when;
  return v;
}

// Passes each request on to the real provider and counts it, which shows into how many write
// batches a write was split.
class CountingBatches : public BatchWriteProvider {
 public:
  explicit CountingBatches(std::shared_ptr<const BatchWriteProvider> inner) : inner_(std::move(inner)) {}
  docdb::WriteBatch writeBatch() const override {
    ++count;
    return inner_->writeBatch();
  }
  // Mutable because writeBatch is const, atomic because batches are made on the network scheduler
  // while the test reads the count from its own thread.
  mutable std::atomic<int> count = 0;

 private:
  std::shared_ptr<const BatchWriteProvider> inner_;
};

using WriterTest = KeyStoreFixture;

// Takes three values through the three ways of fillBlanks: German is stored blank and gets the
// changed fields, French was filled in meanwhile and is kept, Italian is not stored and is written
// whole.
TEST_F(WriterTest, FillingBlanksWritesOnlyTheGivenValuesOntoTheKeyAsItIsNow) {
  const auto de = value("de", PluralForm::one, "");
  const auto fr = value("fr", PluralForm::one, "");
  const auto it = value("it", PluralForm::one, "");
  auto atStart = key("k1", {value("en", PluralForm::one, "Hello"), de, fr});
  store(atStart);

  // While the job runs someone edits the description, fills in French and adds Japanese.
  auto edited = atStart;
  edited.description = "edited meanwhile";
  // Values are found by an id made of locale and plural form, here "fr" and "one".
  edited.translationValues["fr|~|one"].phrase = "Bonjour";
  edited.translationValues["ja|~|other"] = value("ja", PluralForm::other, "konnichiwa");
  store(edited);

  // The second part is not zero, so the date comparisons below also show that it survives storing.
  const docdb::Timestamp when(1700000000, 5);
  auto outcomes = await(writer->write(
      {{"P", "k1", {byBot(de, "Hallo", when), byBot(fr, "Salut", when), byBot(it, "Ciao", when)}, when}},
      ValueWriteMode::fillBlanks));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].keyExists);
  EXPECT_EQ(outcomes[0].written, (Ids{"de|~|one", "it|~|one"}));
  EXPECT_EQ(outcomes[0].kept, Ids{"fr|~|one"});

  auto record = stored("k1");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->description, "edited meanwhile");
  EXPECT_EQ(record->modifiedDate, when);
  // On the key itself only the date is merged; "U1" goes into the written value alone.
  EXPECT_EQ(record->modifiedBy, "author");
  EXPECT_EQ(record->translations.at("fr|~|one").phrase, "Bonjour");
  EXPECT_EQ(record->translations.at("ja|~|other").phrase, "konnichiwa");
  EXPECT_EQ(record->translations.at("en|~|one").phrase, "Hello");
  const auto& german = record->translations.at("de|~|one");
  EXPECT_EQ(german.phrase, "Hallo");
  // The stored number of deeplBot, which byBot has set.
  EXPECT_EQ(german.providedBy, 2);
  EXPECT_EQ(german.modifiedBy, "U1");
  EXPECT_EQ(german.modifiedDate, when);
  // Creator and creation date are not part of the entry merged onto a stored value, so the first
  // author remains.
  EXPECT_EQ(german.createdBy, "author");
  EXPECT_EQ(german.creationDate, docdb::Timestamp(1600000000, 0));
  // A value the key did not store is written whole.
  const auto& italian = record->translations.at("it|~|one");
  EXPECT_EQ(italian.phrase, "Ciao");
  EXPECT_EQ(italian.localeId, "it");
  EXPECT_EQ(italian.pluralForm, "one");
}

// Covers a blank value marked with a task id, a key never stored and a soft-deleted key. None of
// them gives a value to write, so the batch stays empty and no commit is made.
TEST_F(WriterTest, HeldValuesAndVanishedKeysAreLeftAlone) {
  auto held = key("held", {value("de", PluralForm::one, "")});
  held.translationValues["de|~|one"].associatedTaskId = "T1";
  store(held);
  auto gone = key("softDeleted", {value("de", PluralForm::one, "")});
  gone.isDeleted = true;
  store(gone);

  const docdb::Timestamp when(1700000000, 0);
  const auto de = byBot(value("de", PluralForm::one, ""), "Hallo", when);
  auto outcomes = await(writer->write({{"P", "held", {de}, when}, {"P", "missing", {de}, when}, {"P", "softDeleted", {de}, when}},
                                      ValueWriteMode::fillBlanks));
  ASSERT_EQ(outcomes.size(), 3u);
  // The fields are key id, whether the key exists, ids written and ids kept.
  EXPECT_EQ(outcomes[0], (KeyWriteOutcome{"held", true, {}, {"de|~|one"}}));
  EXPECT_EQ(outcomes[1], (KeyWriteOutcome{"missing", false, {}, {"de|~|one"}}));
  EXPECT_EQ(outcomes[2], (KeyWriteOutcome{"softDeleted", false, {}, {"de|~|one"}}));
  // Untouched: no new date, and no document made for the missing key.
  EXPECT_EQ(stored("held")->modifiedDate, docdb::Timestamp(1600000000, 0));
  EXPECT_EQ(phrase("held", "de|~|one"), "");
  EXPECT_FALSE(stored("missing"));
  EXPECT_EQ(phrase("softDeleted", "de|~|one"), "");
}

// A task holds values through its jobs, not a mark in the key: the tasks
// are asked as the values are written, and what they hold is kept.
TEST_F(WriterTest, AValueATaskHoldsWhenTheValuesAreWrittenIsKeptStoredOrNot) {
  // German is stored blank and French is not stored at all; the reader below reports both as held,
  // which leaves only Italian to write.
  store(key("k1", {value("en", PluralForm::one, "Hello"), value("de", PluralForm::one, "")}));
  std::vector<std::string> asked;
  // The fixture's writer has no task reader, so it is replaced by one that has. The lambda refers
  // to the local list asked, which is fine as long as the write is awaited within this test.
  writer = std::make_shared<TranslationValueWriterImpl>(
      keyReader, projects, ref->batchWriteProvider, networkScheduler, nullptr, [&asked](const std::string& projectId) {
        asked.push_back(projectId);
        return platform::rx::Single<TaskHeldValueIds>::just({{"k1", {"de|~|one", "fr|~|one"}}});
      });
  const docdb::Timestamp when(1700000000, 0);
  const auto de = byBot(value("de", PluralForm::one, ""), "Hallo", when);
  const auto fr = byBot(value("fr", PluralForm::one, ""), "Salut", when);
  const auto it = byBot(value("it", PluralForm::one, ""), "Ciao", when);
  auto outcomes = await(writer->write({{"P", "k1", {de, fr, it}, when}}, ValueWriteMode::fillBlanks));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0], (KeyWriteOutcome{"k1", true, {"it|~|one"}, {"de|~|one", "fr|~|one"}}));
  // Asked once for the chunk, not once for each of the three values.
  EXPECT_EQ(asked, Ids{"P"});
  EXPECT_EQ(phrase("k1", "de|~|one"), "");
  EXPECT_FALSE(stored("k1")->translations.count("fr|~|one"));
  EXPECT_EQ(phrase("k1", "it|~|one"), "Ciao");
}

// k1 is given German, which it stores, and French, which it does not; k2 is given no values and
// still gets the new date.
TEST_F(WriterTest, OverwritingErasesStoredValuesAndDatesEveryKey) {
  store(key("k1", {value("de", PluralForm::one, "Hallo"), value("it", PluralForm::one, "Ciao")}));
  store(key("k2", {value("it", PluralForm::one, "Ciao")}));
  const docdb::Timestamp when(1700000000, 0);
  // An emptied value: blank phrase, marked as human work and dated with the write.
  auto erased = [&](const std::string& locale) {
    auto v = value(locale, PluralForm::one, "");
    v.providedBy = TranslationProvidedBy::human;
    v.modifiedBy = "U1";
    v.modifiedDate = when;
    return v;
  };
  auto outcomes = await(writer->write({{"P", "k1", {erased("de"), erased("fr")}, when}, {"P", "k2", {}, when}},
                                      ValueWriteMode::overwrite));
  EXPECT_EQ(outcomes[0].written, Ids{"de|~|one"});
  EXPECT_TRUE(outcomes[1].written.empty());
  EXPECT_EQ(phrase("k1", "de|~|one"), "");
  // The fixture's text for a value absent from the key: French was skipped, not created empty.
  EXPECT_EQ(phrase("k1", "fr|~|one"), "<no value>");
  EXPECT_EQ(phrase("k1", "it|~|one"), "Ciao");
  EXPECT_EQ(stored("k1")->translations.at("de|~|one").providedBy, 0);
  EXPECT_EQ(stored("k2")->modifiedDate, when);
}

// 1001 is the smallest number of keys that needs three batches: 500, 500 and 1.
TEST_F(WriterTest, KeysGoInWriteBatchesOfFiveHundred) {
  auto counting = std::make_shared<CountingBatches>(ref->batchWriteProvider);
  writer = std::make_shared<TranslationValueWriterImpl>(keyReader, projects, counting, networkScheduler, nullptr);
  const docdb::Timestamp when(1700000000, 0);
  std::vector<KeyValueChanges> changes;
  // Taken from the real provider, so that storing the keys does not add to the count.
  auto batch = ref->batchWriteProvider->writeBatch();
  for (int i = 0; i < 1001; ++i) {
    const auto id = "k" + std::to_string(i);
    batch.setData(document(id), key(id, {}).toDbModel().toDictionary());
    changes.push_back({"P", id, {byBot(value("de", PluralForm::one, ""), "Hallo " + std::to_string(i), when)}, when});
  }
  batch.commit();
  auto outcomes = await(writer->write(changes, ValueWriteMode::fillBlanks));
  ASSERT_EQ(outcomes.size(), 1001u);
  // The last key comes from the third chunk, so its place shows that the outcomes were joined in
  // input order.
  EXPECT_EQ(outcomes[1000].keyId, "k1000");
  EXPECT_EQ(counting->count, 3);
  EXPECT_EQ(phrase("k0", "de|~|one"), "Hallo 0");
  EXPECT_EQ(phrase("k1000", "de|~|one"), "Hallo 1000");
}

TEST_F(WriterTest, ARefusedCommitFailsTheWrite) {
  // Stored before the backend starts to refuse writes, so that only the writer's commit is turned
  // down.
  store(key("k1", {}));
  backend->setRejectWrites(true);
  const docdb::Timestamp when(1700000000, 0);
  try {
    await(writer->write({{"P", "k1", {byBot(value("de", PluralForm::one, ""), "Hallo", when)}, when}},
                        ValueWriteMode::fillBlanks));
    // FAIL records the failure and returns from the test; it does not throw, so the catch below is
    // not involved.
    FAIL() << "the write succeeded";
  } catch (const TavrineError& e) {
    EXPECT_EQ(e.errorCase(), TavrineError::Case::cannotCreateOrUpdateTranslationKey);
  }
  backend->setRejectWrites(false);
  // The key is there but without the value; a missing key would read "<no key>".
  EXPECT_EQ(phrase("k1", "de|~|one"), "<no value>");  // rolled back
}

}  // namespace
}  // namespace tavrine
