/*
 * Follows a project from a stored dictionary to a record, a view model and back, then through
 * property-list coding, list rows and a provider reading from a test backend. The tests fix the
 * defaults for missing or mistyped fields, the keys that are written, and the difference between
 * transient and stored state. Most of them build their project with one shared helper, which uses
 * a small fixed language table and no file cacher.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/ProjectCoding.h"
#include "Tavrine/projects/ProjectProvider2.h"
#include "Tavrine/projects/ProjectRows.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/projects/testing/TestFileCacher.h"
#include "platform/plist/Coding.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
namespace plist = platform::plist;

// The table is static, so references and pointers to it stay valid between tests; the provider
// test relies on that. A code other than these three, such as "xx_YY", resolves to an unknown
// language.
const FixedLanguageProvider& projectTestLanguages() {
  static const FixedLanguageProvider table({
      {"en", LanguageProviderImpl::makeKnownLanguage("en", SupportedBaseLanguage::English)},
      {"en_US", LanguageProviderImpl::makeKnownLanguage("en_US", SupportedBaseLanguage::English)},
      {"de", LanguageProviderImpl::makeKnownLanguage("de", SupportedBaseLanguage::German)},
  });
  return table;
}

// The null file cacher leaves the local icon URL empty even when the project has an icon path.
ProjectViewModel readProject(const docdb::Map& map) {
  return ProjectDbModel::initFromDictionary(map).toViewModel(projectTestLanguages(), nullptr, LegacyCountryProviderImpl::shared());
}

TEST(ProjectRecordTest, DefaultsForMissingAndMistypedFields) {
  const auto empty = ProjectDbModel::initFromDictionary({});
  EXPECT_EQ(empty.id, "");
  EXPECT_EQ(empty.organizationId, fallbackOrgId);
  EXPECT_EQ(empty.createdBy, fallbackUserId);
  EXPECT_EQ(empty.modifiedBy, fallbackUserId);
  EXPECT_EQ(empty.baseLanguage, "en");
  EXPECT_EQ(empty.keyType, 37);
  EXPECT_EQ(empty.creationDate, referenceDate());
  EXPECT_EQ(empty.modifiedDate, referenceDate());
  EXPECT_FALSE(empty.requiredAttributes);  // absent, not an empty list
  EXPECT_FALSE(empty.referencedExportRules);

  // Each case pairs one odd input with the property the record must keep; the label names the case
  // when it fails.
  struct Case {
    const char* what;
    docdb::Map map;
    std::function<bool(const ProjectDbModel&)> holds;
  };
  // A value of the wrong type is replaced by the default, not converted: the text "20" gives 37,
  // though the integer 20 is a valid key type, and 3.0 does not count as the integer 3. Lists are
  // accepted or rejected as a whole, so one wrong element empties them.
  const std::vector<Case> cases = {
      {"keyType as text", {{"keyType", "20"}}, [](auto& p) { return p.keyType == 37; }},
      {"keysCount as double", {{"keysCount", 3.0}}, [](auto& p) { return p.keysCount == 0; }},
      {"isDeleted as text", {{"isDeleted", "true"}}, [](auto& p) { return !p.isDeleted; }},
      {"date as integer", {{"creationDate", 5}}, [](auto& p) { return p.creationDate == referenceDate(); }},
      {"language list with a number", {{"additionalLanguages", docdb::Array{"de", 3}}},
       [](auto& p) { return p.additionalLanguages.empty(); }},
      {"milestone that is no map", {{"milestoneInfo", docdb::Array{docdb::Map{{"id", "m"}}, "x"}}},
       [](auto& p) { return p.milestoneInfo.empty(); }},
      {"milestone without designation", {{"milestoneInfo", docdb::Array{docdb::Map{{"id", "m"}}}}},
       [](auto& p) {
         // A milestone map with missing fields is still kept and gets defaults, whereas an element
         // that is no map discards the list.
         return p.milestoneInfo.size() == 1 && p.milestoneInfo[0].designation.empty() &&
                p.milestoneInfo[0].createdBy == fallbackUserId;
       }},
      {"empty attribute list read", {{"requiredAttributes", docdb::Array{}}},
       [](auto& p) { return p.requiredAttributes && p.requiredAttributes->empty(); }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds(ProjectDbModel::initFromDictionary(c.map))) << c.what;
}

TEST(ProjectRecordTest, WritesEveryKeyAndOptionalListsOnlyWhenFilled) {
  ProjectDbModel p = ProjectDbModel::initFromDictionary({{"id", "p1"}, {"name", "App"}});
  p.milestoneInfo = {{"m1", "One", "current", docdb::Timestamp(7, 0), "u1"}};
  // The list is present but empty here, and it is not written. The map has 21 keys; filling both
  // optional lists below brings it to 23.
  p.requiredAttributes = std::vector<std::string>{};
  auto map = p.toDictionary();
  EXPECT_EQ(map.size(), 21u);
  EXPECT_FALSE(map.contains("requiredAttributes"));
  EXPECT_EQ(p.countersDictionary().size(), 4u);
  p.requiredAttributes = std::vector<std::string>{"tone"};
  p.referencedExportRules = std::vector<std::string>{"r"};
  map = p.toDictionary();
  EXPECT_EQ(map.size(), 23u);
  // With both optional lists filled, reading the map back must lose nothing.
  EXPECT_EQ(ProjectDbModel::initFromDictionary(map), p);
  // Equal records must have equal hashes, or hashed containers would treat them as different.
  EXPECT_EQ(std::hash<ProjectDbModel>()(ProjectDbModel::initFromDictionary(map)), std::hash<ProjectDbModel>()(p));
  const auto& milestone = map.at("milestoneInfo").ifArray()->at(0).ifMap();
  ASSERT_TRUE(milestone);
  EXPECT_EQ(milestone->size(), 5u);
}

TEST(ProjectViewModelTest, ResolvesLanguagesCountriesMilestonesAndKind) {
  UErrorCode status = U_ZERO_ERROR;
  // Country names come from the process-wide ICU locale, so it is fixed before the project is
  // converted.
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  // The input mixes clean and awkward values: a language code with a hyphen, an unknown language,
  // a repeated country, an unlisted key type and a designation with a capital letter.
  const auto vm = readProject({{"baseLanguage", "en-US"},
                        {"additionalLanguages", docdb::Array{"de", "xx_YY", "_all_"}},
                        {"softwareAvailability", docdb::Array{"DEU", "FRA", "DEU"}},
                        {"keyType", 5},
                        {"milestoneInfo", docdb::Array{docdb::Map{{"id", "a"}, {"designation", "Current"}},
                                                       docdb::Map{{"id", "b"}, {"designation", "current"}},
                                                       docdb::Map{{"id", "c"}, {"designation", "current"}},
                                                       docdb::Map{{"id", "d"}, {"designation", "next"}}}}});
  // The hyphen is normalised to an underscore, which lets the code match the table's "en_US"
  // entry.
  EXPECT_EQ(vm.baseLanguage.localeId, "en_US");
  ASSERT_EQ(vm.additionalLanguages.size(), 3u);
  EXPECT_EQ(vm.additionalLanguages[0].localeId, "de");
  // An unresolved language keeps its place in the list as an unknown entry instead of being
  // dropped.
  EXPECT_TRUE(vm.additionalLanguages[1].isUnknown());
  EXPECT_TRUE(vm.additionalLanguages[2].isAllLanguages());
  // The second DEU is dropped, so three codes give two countries.
  ASSERT_EQ(vm.softwareAvailability.size(), 2u);
  EXPECT_EQ(vm.softwareAvailability[0].alpha3Code, "DEU");
  EXPECT_EQ(vm.softwareAvailability[1].alpha3Code, "FRA");
  EXPECT_EQ(vm.keyType, ProjectKeyType::editableText);
  // "Current" is a current milestone but not the current milestone id.
  EXPECT_EQ(vm.milestoneInfo[0].designation, MilestoneDesignation::current);
  // Milestone "a" is skipped because of its capital letter, "b" is the first exact match, and "c"
  // comes too late to replace it.
  EXPECT_EQ(vm.currentMilestoneId, "b");
  EXPECT_EQ(vm.nextMilestoneId, "d");
  EXPECT_TRUE(vm.requiredAttributes.empty());

  const auto back = vm.toDbModel();
  EXPECT_EQ(back.baseLanguage, "en_US");
  // The key type 5 was resolved to editable text, so 37 is written back and the original number is
  // lost. A recognised value such as 20 survives the round trip.
  EXPECT_EQ(back.keyType, 37);
  // The view model turns an absent list into an empty one, and writing turns it back into an
  // absent one.
  EXPECT_FALSE(back.requiredAttributes);
  // Writing uses the designation's own spelling, so "Current" comes back in lower case.
  EXPECT_EQ(back.milestoneInfo[0].designation, "current");
  EXPECT_EQ(readProject({{"keyType", 20}}).toDbModel().keyType, 20);
}

TEST(ProjectViewModelTest, PlaceholdersCopiesAndIcon) {
  const auto empty = ProjectViewModel::makeEmpty();
  EXPECT_TRUE(empty.isEmpty());
  // Both dates must come from one instant; two separate clock readings could differ.
  EXPECT_EQ(empty.creationDate, empty.modifiedDate);
  EXPECT_TRUE(empty.baseLanguage.isUnknown());
  const auto all = ProjectViewModel::makeAllProjects();
  // The all-projects entry is a real choice in a picker, so it must not be mistaken for the empty
  // placeholder.
  EXPECT_FALSE(all.isEmpty());
  EXPECT_TRUE(all.isAllProjects());
  EXPECT_EQ(all.createdBy, "_all_");
  EXPECT_EQ(all.iconRelativePath, "");

  auto p = readProject({{"id", "p"}, {"iconRelativePath", "projects/p/icon.png"}, {"modifiedBy", "u0"}});
  EXPECT_FALSE(p.iconFullLocalUrl);  // no cacher
  auto cacher = testing::makeTestFileCacher();
  // The same icon path as above now yields a local URL, because a cacher is passed.
  auto withIcon = ProjectDbModel::initFromDictionary({{"iconRelativePath", "projects/p/icon.png"}})
                      .toViewModel(projectTestLanguages(), cacher.get(), LegacyCountryProviderImpl::shared());
  EXPECT_TRUE(withIcon.iconFullLocalUrl);

  const auto deleted = p.markedDeleted("u1");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "u1");
  // A second deletion leaves the project as it was, with "u1" still recorded as the one who
  // changed it.
  EXPECT_EQ(deleted.markedDeleted("u2"), deleted);
  const auto counted = p.withCounts(10, 3);
  EXPECT_EQ(counted.keysCount, 10);
  EXPECT_EQ(counted.blankCount, 3);
  // New counts do not touch the modified date, while a new brief moves it forward and records the
  // user.
  EXPECT_EQ(counted.modifiedDate, p.modifiedDate);
  const auto briefed = p.withBrief("b", "u3");
  EXPECT_EQ(briefed.brief, "b");
  EXPECT_EQ(briefed.modifiedBy, "u3");
  // The project was read without a modified date and so carries the default reference date, which
  // any current time exceeds.
  EXPECT_GT(briefed.modifiedDate, p.modifiedDate);

  auto chosen = p;
  chosen.temporaryIconReference = ImageWrapper{std::make_shared<platform::images::RgbaImage>()};
  EXPECT_NE(chosen, p);  // a transient field counts
  // The chosen image stays out of the record, so picking one does not alter what would be stored.
  EXPECT_EQ(chosen.toDbModel(), p.toDbModel());
}

TEST(ProjectViewModelTest, PropertyListRoundTripAndRequiredKeys) {
  auto p = readProject({{"id", "p1"},
                 {"name", "App"},
                 {"baseLanguage", "de"},
                 {"additionalLanguages", docdb::Array{"en"}},
                 {"softwareAvailability", docdb::Array{"FRA"}},
                 {"creationDate", docdb::Timestamp(100, 5'000'000)},  // binary property-list dates keep about a microsecond
                 {"milestoneInfo", docdb::Array{docdb::Map{{"id", "m"}, {"designation", "next"}}}}});
  // Filled so that the round trip also covers a key that may be absent.
  p.previousIconRelativePath = "old.png";
  const auto back = plist::decode<ProjectViewModel>(plist::encode(p));
  EXPECT_EQ(back, p);

  auto dict = plist::Coding<ProjectViewModel>::encode(p);
  // Works on a copy of the dictionary, so each check misses exactly one key.
  auto without = [&](const char* key) {
    plist::Dictionary d = *dict.asDictionary();
    d.erase(key);
    return plist::Value(std::move(d));
  };
  // The previous icon path is optional when decoding, but a missing label key must throw rather
  // than fall back to a default.
  EXPECT_NO_THROW(plist::Coding<ProjectViewModel>::decode(without("previousIconRelativePath")));
  EXPECT_THROW(plist::Coding<ProjectViewModel>::decode(without("googleCloudLabel")), plist::DecodingError);
}

TEST(ProjectRowsTest, HighlightIconAndHomeCard) {
  ProjectSelectionViewModel row{readProject({{"id", "p"}}), false, true, AttributedText("App"), true};
  auto marked = row;
  marked.highlightedText = AttributedText("App", {{0, 1, "highlight", "1"}});
  // The text is the same and only the highlight differs, yet the rows must be unequal so that a
  // diffable list notices the change.
  EXPECT_NE(row, marked);
  EXPECT_FALSE(row.showsIcon());
  row.project.iconFullLocalUrl = "/tmp/icon.png";
  EXPECT_TRUE(row.showsIcon());
  row.project = ProjectViewModel::makeAllProjects();
  // The URL is set again because the project was replaced. With an icon available, being the
  // all-projects entry is the one reason left to hide it.
  row.project.iconFullLocalUrl = "/tmp/icon.png";
  EXPECT_FALSE(row.showsIcon());

  const auto may = CreateProjectViewModel::forPermission(true);
  EXPECT_EQ(may.createNewProjectImageName, "icon_take_off");
  EXPECT_TRUE(may.shouldShowLetsGo && may.isUserInteractionAllowed);
  const auto mayNot = CreateProjectViewModel::forPermission(false);
  EXPECT_EQ(mayNot.createNewProjectImageName, "icon_not_permitted");
  EXPECT_FALSE(mayNot.shouldShowLetsGo || mayNot.isUserInteractionAllowed);
}

TEST(ProjectProvider2Test, ReadsAnOrganisationsProjectsByCaseInsensitiveName) {
  test::Backend backend;
  auto client = backend.client("alice");
  // Project "p4" goes to organisation "o2", so it must be missing from the result for "o1".
  for (auto [id, name] : {std::pair{"p1", "beta"}, {"p2", "Alpha"}, {"p3", "alpha"}, {"p4", "Other org"}})
    client.db->collection("projects").document(id).setData({{"name", name}, {"organizationId", id == std::string("p4") ? "o2" : "o1"}});
  // The writes have to finish first, or the fetch could read an incomplete set of projects.
  test::waitForPendingWrites(*client.db);
  // The deleter does nothing because the table is a static object that this pointer must not free.
  auto table = std::shared_ptr<const LanguageProvider>(&projectTestLanguages(), [](const LanguageProvider*) {});
  // The provider must be made as a shared pointer, since its conversion locks a weak pointer to
  // itself. The two nulls are the file storage, which it holds without using, and the file cacher,
  // without which icons have no local URL.
  auto provider = std::make_shared<ProjectProvider2>(client.networkQueue, client.networkScheduler,
                                                     client.projects, std::make_shared<test::FakeRemoteSync>(),
                                                     LegacyCountryProviderImpl::shared(), table, nullptr, nullptr);
  EXPECT_EQ(provider->dataEntityType(), DataEntityType::project);
  DbQueryParams org;
  org.orgId = "o1";
  test::Events<std::vector<ProjectViewModel>> read(provider->fetchEntities(org, true));
  ASSERT_TRUE(read.waitForValues(1));
  // A fetch may deliver a cached list before a newer one, so the latest list received is the one
  // checked.
  const auto projects = read.values().back();
  std::vector<std::string> ids;
  for (const auto& p : projects) ids.push_back(p.id);
  // "Alpha" and "alpha" compare as equal and both come before "beta", which puts "p1" last.
  EXPECT_EQ(ids, (std::vector<std::string>{"p2", "p3", "p1"}));  // equal names keep their order
  // With no records the conversion still emits one empty list, so a subscriber learns that there
  // are no projects instead of waiting.
  test::Events<std::vector<ProjectViewModel>> none(provider->convert(ProjectProvider2::DbModels{}));
  ASSERT_TRUE(none.waitForValues(1));
  EXPECT_TRUE(none.values().front().empty());
}

}  // namespace
}  // namespace tavrine
