/*
 * Checks the trip of a milestone between its stored map, MilestoneDbModel and MilestoneViewModel,
 * and what is defaulted or dropped on the way. Most cases build a record with stored(), turn it
 * into a view model with a project from project(), and compare the result or what is written back.
 * The project is needed because the release status comes from its two milestone ids, not from the
 * map. One case switches the process's time zone, since release days depend on it.
 */
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <memory>

#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/projects/ProjectCoding.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
namespace plist = platform::plist;

// Of the project, toViewModel reads the two milestone ids; with both empty no milestone is current
// or next.
ProjectViewModel project(std::string current, std::string next) {
  ProjectViewModel p;
  p.id = "P1";
  p.currentMilestoneId = std::move(current);
  p.nextMilestoneId = std::move(next);
  return p;
}

// Keys left out take the reader's defaults, so a case lists just the fields it is about.
MilestoneDbModel stored(docdb::Map map) { return MilestoneDbModel::initFromDictionary(map); }

// A round trip brings version names to exactly three parts: "3" comes back with two separators
// added, and a fourth part is dropped. Free text is kept as it is, even when it contains the
// separator.
TEST(Milestone, StoredNamesByStyle) {
  struct Case {
    const char* style;
    const char* name;
    const char* shown;
    const char* writtenBack;
  } cases[] = {
      {"majorMinorPatch", "3|~|1|~|2", "3.1.2", "3|~|1|~|2"},
      {"majorMinorPatch", "3|~|1|~|", "3.1", "3|~|1|~|"},
      {"majorMinorPatch", "3", "3.", "3|~||~|"},
      {"majorMinorPatch", "1|~|2|~|3|~|4", "1.2.3", "1|~|2|~|3"},
      {"majorMinorPatch", "", ".", "|~||~|"},
      {"freeFormText", "Code|~|name", "Code|~|name", "Code|~|name"},
      {"MajorMinorPatch", "1|~|2|~|3", "1|~|2|~|3", "1|~|2|~|3"},  // only the exact text is the version style
      {"", "Orion", "Orion", "Orion"},
  };
  for (const auto& c : cases) {
    const auto vm = stored({{"namingStyle", c.style}, {"name", c.name}}).toViewModel(project("", ""));
    EXPECT_EQ(vm.displayName(), c.shown) << c.name;
    EXPECT_EQ(vm.toDbModel().name, c.writtenBack) << c.name;
  }
}

TEST(Milestone, ReaderDefaultsAndReleaseDays) {
  const auto empty = stored({});
  EXPECT_EQ(empty.createdBy, "PKfZ1wXAcPYfdh5IAkiX");
  EXPECT_EQ(empty.modifiedBy, "PKfZ1wXAcPYfdh5IAkiX");
  EXPECT_EQ(empty.creationDate, docdb::Timestamp(978307200, 0));
  EXPECT_FALSE(empty.estimatedReleaseDate);
  EXPECT_FALSE(empty.isDeleted);

  // Null, a string and an integer are not maps, so the reader leaves the day unset instead of
  // failing.
  for (const docdb::Value& day : {docdb::Value(), docdb::Value("2026-01-01"), docdb::Value(int64_t{3})}) {
    EXPECT_FALSE(stored({{"estimatedReleaseDate", day}}).estimatedReleaseDate) << day.toString();
  }
  // A map holding only a year still gives a day, with month and day falling back to 1.
  const auto yearOnly = stored({{"estimatedReleaseDate", docdb::Map{{"year", int64_t{2026}}}}});
  ASSERT_TRUE(yearOnly.estimatedReleaseDate);
  EXPECT_EQ(*yearOnly.estimatedReleaseDate, (TimelessDate{2026, 1, 1}));

  // Without a day the key is still written, as null, so a merge clears it.
  const auto map = empty.toDictionary();
  EXPECT_EQ(map.size(), 10u);
  EXPECT_TRUE(map.at("estimatedReleaseDate").isNull());
  EXPECT_EQ(MilestoneDbModel::initFromDictionary(map), empty);
}

TEST(Milestone, ReleaseDayIsTheDayInTheHostZone) {
  const char* previous = std::getenv("TZ");
  // Copied because the setenv below may invalidate the pointer from getenv; later the pointer
  // serves only to tell whether the variable was set.
  const std::string saved = previous ? previous : "";
  ::setenv("TZ", "Asia/Tokyo", 1);
  std::unique_ptr<icu::TimeZone> previousZone(icu::TimeZone::createDefault());
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo"));
  MilestoneViewModel morning = MilestoneViewModel::makeEmpty();
  morning.estimatedReleaseDate = docdb::Timestamp(1777593600, 0);  // 2026-05-01 00:00 UTC, 09:00 in Tokyo
  MilestoneViewModel evening = morning;
  // Twelve hours later is 21:00 in Tokyo, still May 1, so the instants differ while the stored day
  // is the same.
  evening.estimatedReleaseDate = docdb::Timestamp(1777593600 + 12 * 3600, 0);
  EXPECT_NE(morning, evening);
  EXPECT_EQ(morning.toDbModel().estimatedReleaseDate, evening.toDbModel().estimatedReleaseDate);
  EXPECT_EQ(*morning.toDbModel().estimatedReleaseDate, (TimelessDate{2026, 5, 1}));
  // Read back as midnight of that day in Tokyo.
  EXPECT_EQ(morning.toDbModel().toViewModel(project("", "")).estimatedReleaseDate,
            docdb::Timestamp(1777593600 - 9 * 3600, 0));
  // adoptDefault takes ownership, hence release(); with get() the zone would be deleted twice.
  icu::TimeZone::adoptDefault(previousZone.release());
  if (previous) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
}

TEST(Milestone, ReleaseStatusDeletionAndEquality) {
  auto record = stored({{"id", "m1"}});
  EXPECT_EQ(record.toViewModel(project("m1", "m1")).releaseStatus, MilestoneDesignation::current);
  EXPECT_EQ(record.toViewModel(project("x", "m1")).releaseStatus, MilestoneDesignation::next);
  // Both the milestone id and the project ids are empty here, and empty must not count as a match.
  EXPECT_EQ(MilestoneViewModel::makeEmpty().withReleaseStatus(project("", "")).releaseStatus,
            MilestoneDesignation::none);

  const auto vm = record.toViewModel(project("", ""));
  // The status is part of equality and of the hash, so a change in the project alone makes a
  // different value.
  EXPECT_NE(vm, vm.withReleaseStatus(project("m1", "")));
  EXPECT_NE(std::hash<MilestoneViewModel>()(vm), std::hash<MilestoneViewModel>()(vm.withReleaseStatus(project("m1", ""))));

  const auto deleted = vm.markedDeleted("u1");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "u1");
  // Equality includes modifiedBy and modifiedDate, so this shows that a second deletion leaves the
  // first user and time in place.
  EXPECT_EQ(deleted.markedDeleted("u2"), deleted);
}

TEST(Milestone, DesignationsAndTechniques) {
  EXPECT_EQ(identity(MilestoneDesignation::current), "bcb66352-88ef-4749-bde1-b4b9b1cbeacb");
  EXPECT_EQ(fromRaw<MilestoneDesignation>(2), MilestoneDesignation::next);
  EXPECT_FALSE(fromRaw<MilestoneDesignation>(3));
  EXPECT_EQ(identity(MilestoneFilteringTechnique::filterByAnchoring), "116972dc-33d8-40be-a359-0521523af97a");
  EXPECT_EQ(techniqueOf(FilteringMethod::doesNotHave), MilestoneFilteringTechnique::filterBySelection);
  EXPECT_EQ(techniqueOf(FilteringMethod::onOrAfter), MilestoneFilteringTechnique::filterByAnchoring);
  EXPECT_EQ(techniqueOf(FilteringMethod::nextMilestone), MilestoneFilteringTechnique::filterByDesignation);
  EXPECT_FALSE(techniqueOf(FilteringMethod::none));

  // The stored selected project carries designations as raw integers.
  ActiveMilestoneViewModel entry{"m1", "1.0", MilestoneDesignation::next, docdb::Timestamp(5, 0), "u1"};
  auto coded = plist::Coding<ActiveMilestoneViewModel>::encode(entry);
  EXPECT_EQ(plist::Coding<ActiveMilestoneViewModel>::decode(coded), entry);
  // No designation has the raw value 3, and the decoder throws rather than falling back to none.
  coded.asDictionary()->set("designation", plist::Value(int64_t{3}));
  EXPECT_THROW(plist::Coding<ActiveMilestoneViewModel>::decode(coded), plist::DecodingError);
}

}  // namespace
}  // namespace tavrine
