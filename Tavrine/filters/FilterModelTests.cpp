/*
 * Exercises the filter model alone and through its two encodings: the record map kept in the
 * document store and the keyed JSON form. One sample filter feeds the equality, deletion and
 * round-trip cases, so a field it sets that gets lost on the way shows up as an inequality. The
 * encodings differ in strictness: the record reader replaces missing or mistyped entries with
 * defaults, while the JSON reader throws DecodingError.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/filters/FilterDbModel.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;

// Holds criteria by ids, query, method and date. keyCreationDate has a method but no date, which
// is the one criterion here that the record form does not give back unchanged.
FilterViewModel sampleFilter() {
  FilterViewModel f;
  f.id = "f1";
  f.projectId = "p1";
  f.name = "Open";
  f.technique = FilterTechnique::matchAny;
  f.tag = IdBasedFilter{FilteringMethod::doesHave, {"t1", "t2"}};
  f.key = QueryBasedFilter{FilteringMethod::startsWith, "home_"};
  f.isBlank = MethodBasedFilter{FilteringMethod::is};
  f.translationModifiedDate = DateBasedFilter{FilteringMethod::after, Timestamp(1'700'000'000, 5)};
  f.keyCreationDate = DateBasedFilter{FilteringMethod::before, std::nullopt};
  f.modifiedDate = Timestamp(1'000, 1);
  f.creationDate = Timestamp(900, 0);
  f.createdBy = "u1";
  f.modifiedBy = "u2";
  return f;
}

TEST(FilterModel, CriteriaAndEmptiness) {
  FilterViewModel f = FilterViewModel::makeEmpty();
  EXPECT_TRUE(f.isEmpty());
  EXPECT_TRUE(f.hasNoCriteria());
  f.name = "x";
  f.technique = FilterTechnique::matchAny;
  // A name and a technique select nothing by themselves, so they do not count as criteria.
  EXPECT_TRUE(f.hasNoCriteria());
  f.customAttributes = QueryBasedFilter{FilteringMethod::contains, "a"};
  EXPECT_FALSE(f.hasNoCriteria());
  FilterViewModel saved;
  // An id alone is enough to make a filter non-empty, even with no criteria.
  saved.id = "abc";
  EXPECT_FALSE(saved.isEmpty());
}

TEST(FilterModel, EqualityCoversEveryField) {
  FilterViewModel a = sampleFilter();
  FilterViewModel b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  // How a filter was restored takes part in equality and hash, although the stored record does not
  // carry it.
  b.restorationMethod = FilterRestorationMethod::viaFilterRestorator;
  EXPECT_NE(a, b);
  EXPECT_NE(a.hash(), b.hash());
  b = a;
  // Only the second argument differs from the sample (2 against 1), so a comparison of whole
  // seconds would miss the change.
  b.modifiedDate = Timestamp(1'000, 2);
  EXPECT_NE(a, b);
}

TEST(FilterModel, DeletingTwiceKeepsFirstDeletion) {
  FilterViewModel once = sampleFilter().markedDeleted("u9");
  EXPECT_TRUE(once.isDeleted);
  EXPECT_EQ(once.modifiedBy, "u9");
  EXPECT_EQ(once.createdBy, "u1");
  // Marking a deleted filter again returns it unchanged: modifiedBy stays u9 and u7 is not
  // recorded.
  EXPECT_EQ(once.markedDeleted("u7"), once);
}

TEST(FilterModel, RecordRoundTripDropsRestorationMethod) {
  FilterViewModel f = sampleFilter();
  f.restorationMethod = FilterRestorationMethod::viaFilterRestorator;
  FilterDbModel record = f.toDbModel();
  // The technique is stored as a number, 52 for matchAny; with another number, records already
  // stored would no longer read back as matchAny.
  EXPECT_EQ(record.technique, 52);
  Map map = record.toDictionary();
  EXPECT_FALSE(map.count("projectId"));
  EXPECT_FALSE(map.count("platform"));
  // A date criterion without a date is stored as the empty map and reads back dated 2001-01-01.
  EXPECT_TRUE(map.at("keyCreationDate").mapValue().empty());
  // The reader takes the project from the map, so it has to be added before decoding; otherwise
  // the filter would get the fallback project id.
  map["projectId"] = "p1";
  FilterViewModel back = FilterDbModel::initFromDictionary(map).toViewModel();
  EXPECT_EQ(back.restorationMethod, FilterRestorationMethod::fromDatabase);
  // The method is lost along with the date: "before" without a date comes back as none at
  // 978307200 seconds.
  EXPECT_EQ(back.keyCreationDate, (DateBasedFilter{FilteringMethod::none, Timestamp(978'307'200, 0)}));
  // With the two expected differences put back, the comparison below covers the remaining fields.
  back.keyCreationDate = f.keyCreationDate;
  back.restorationMethod = f.restorationMethod;
  EXPECT_EQ(back, f);

  EXPECT_EQ(record.toDictionaryWithIds().at("projectId").stringValue(), "p1");
}

TEST(FilterModel, RecordReaderDefaults) {
  FilterDbModel r = FilterDbModel::initFromDictionary(
      {{"technique", 7}, {"tag", "not a map"}, {"key", Map{{"method", 5}, {"query", "q"}}}, {"isDeleted", "yes"}});
  EXPECT_EQ(r.id, fallbackEntityId);
  EXPECT_EQ(r.projectId, fallbackProjectId);
  EXPECT_EQ(r.createdBy, fallbackUserId);
  EXPECT_EQ(r.creationDate, Timestamp(978'307'200, 0));
  EXPECT_FALSE(r.tag);
  // A method code that yields none does not discard the criterion; its query is kept.
  EXPECT_EQ(r.key, (QueryBasedFilter{FilteringMethod::none, "q"}));
  EXPECT_FALSE(r.isDeleted);
  EXPECT_EQ(r.toViewModel().technique, FilterTechnique::matchAll);
}

// What the user removed in the editor must not come back: the record's
// document is the whole filter, so a write without merge drops old criteria.
TEST(FilterModel, DocumentHoldsOnlyTheCriteriaThatAreSet) {
  FilterViewModel f = sampleFilter();
  f.tag.reset();
  Map map = f.toDbModel().toDictionary();
  EXPECT_FALSE(map.count("tag"));
  EXPECT_TRUE(map.count("key"));
}

TEST(FilterModel, KeyedCoding) {
  FilterViewModel f = sampleFilter();
  nlohmann::json j = toJson(f);
  FilterViewModel back;
  fromJson(j, back);
  EXPECT_EQ(back, f);

  nlohmann::json bare = toJson(FilterViewModel{});
  // A default filter has no criteria, so these ten keys are its plain fields.
  EXPECT_EQ(bare.size(), 10u);
  for (const char* key : {"id", "technique", "restorationMethod", "isDeleted", "modifiedDate"}) {
    nlohmann::json broken = bare;
    broken.erase(key);
    EXPECT_THROW(fromJson(broken, back), DecodingError) << key;
  }
  nlohmann::json badTechnique = bare;
  // The record reader turned technique 7 into matchAll; the JSON reader refuses a code it does not
  // know.
  badTechnique["technique"] = 5;
  EXPECT_THROW(fromJson(badTechnique, back), DecodingError);
}

}  // namespace
}  // namespace tavrine
