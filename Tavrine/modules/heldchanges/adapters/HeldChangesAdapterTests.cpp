// The changes asked about as rows: what each row shows, and the answer each
// set of choices gives the store, row by row.
#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"

#include <gtest/gtest.h>

#include "platform/strings/Strings.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrine {
namespace {

using platform::docdb::HeldWriteAnswer;
using platform::docdb::HeldWriteConflict;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using Choice = HeldChangeRow::Choice;

HeldChangeNaming naming() {
  HeldChangeNaming n;
  n.nameOf = [](const std::string& id) { return id == "u2" ? std::string("Grace Hopper") : std::string(); };
  n.dateText = [](const Timestamp& at) { return "at " + std::to_string(at.seconds()); };
  return n;
}

// The rows read as the user knows the change: the key, the language and form,
// both texts, who made theirs and when; never the record's bookkeeping.
TEST(HeldChangeRows, NameTheKeyLanguageBothTextsAndWhoMadeTheirsWhen) {
  const Timestamp at(1767363780, 0);
  HeldWriteConflict stamps{7, {{"projects/p/translationKeys/k1", "modifiedDate", Value(int64_t(1)), Value(int64_t(2))},
                               {"projects/p/translationKeys/k1", "modifiedBy", Value("u1"), Value("u2")},
                               {"projects/p/translationKeys/k1", "translations.de|~|one.createdBy", Value("HmFWx"), Value("u2")}}};
  EXPECT_TRUE(heldChangeRows(stamps, naming()).empty()) << "only who changed it when: nothing to ask";
  const std::string key = "projects/p/translationKeys/welcome.title";
  HeldWriteConflict texts{8, {{key, "translations.de|~|one.phrase", Value("Starten"), Value("Beginnen")},
                              {key, "translations.de|~|one.createdBy", Value("HmFWx"), Value("u2")},
                              {key, "translations.de|~|one.modifiedBy", Value("u1"), Value("u2")},
                              {key, "translations.de|~|one.modifiedDate", Value(at), Value(at)},
                              {key, "translations.de|~|one.providedBy", Value("human"), Value("deepl")},
                              {key, "translations.ru|~|few.phrase", std::nullopt, Value("x")},
                              // A whole value the newer record has not: its text inside it.
                              {key, "translations.fr|~|other", Value(Map{{"phrase", "Commencer"}}), std::nullopt},
                              {"notes/%25d%20done", "text", Value("a"), std::nullopt},
                              {key, "modifiedBy", Value("u1"), Value("u3")}}};
  const auto rows = heldChangeRows(texts, naming());
  ASSERT_EQ(rows.size(), 4u);
  struct Shown {
    std::string key, what, yours, theirs;
  };
  const Shown expected[] = {
      {"welcome.title", "German (one)", "\u201cStarten\u201d", "\u201cBeginnen\u201d, by Grace Hopper, at 1767363780"},
      {"welcome.title", "Russian (few)", "nothing", "\u201cx\u201d"},
      {"welcome.title", "French", "\u201cCommencer\u201d", "nothing"},
      {"%d done", "text", "\u201ca\u201d", "nothing"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].key, expected[i].key);
    EXPECT_EQ(rows[i].what, expected[i].what);
    EXPECT_EQ(rows[i].yours, expected[i].yours);
    EXPECT_EQ(rows[i].theirsLine(), expected[i].theirs);
    EXPECT_EQ(rows[i].change, 8);
    for (const auto& shown : {rows[i].key, rows[i].what, rows[i].yours, rows[i].theirsLine()})
      for (const char* internal : {"createdBy", "HmFW", "translations", "|~|", "u2", "u3", "projects/"})
        EXPECT_EQ(shown.find(internal), std::string::npos) << internal << " in " << shown;
  }
  // The German row answers its value whole, stamps and all.
  EXPECT_EQ(rows[0].places.size(), 5u);
}

// A key without plural forms shows one text, whatever form it is kept
// under; a plural key names each form but "other".
TEST(HeldChangeRows, NameAFormOnlyForAKeyWithPluralForms) {
  const std::string key = "projects/p/translationKeys/k";
  const HeldWriteConflict conflict{9, {{key, "translations.de|~|one.phrase", Value("a"), Value("b")},
                                       {key, "translations.de|~|other|~|ios.phrase", Value("c"), Value("d")}}};
  struct Case {
    const char* name;
    std::optional<HeldChangeKeyState> state;  // none: not known
    std::vector<std::string> what;
  };
  const Case cases[] = {
      {"not plural", HeldChangeKeyState{true, false, false}, {"German", "German (ios)"}},
      {"plural", HeldChangeKeyState{true, true, false}, {"German (one)", "German (ios)"}},
      {"not known yet", std::nullopt, {"German (one)", "German (ios)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = naming();
    n.keyState = [&](const std::string&) { return c.state.value_or(HeldChangeKeyState{}); };
    std::vector<std::string> what;
    for (const auto& row : heldChangeRows(conflict, n)) what.push_back(row.what);
    EXPECT_EQ(what, c.what);
  }
}

// Each set of choices for a change with two texts of one key and one of
// another: what is taken, and the time of the choice on what is kept.
TEST(HeldChangeAnswer, TakesExactlyTheRowsTakenAndDatesWhatIsKeptAtTheChoice) {
  const std::string k1 = "projects/p/translationKeys/k1", k2 = "projects/p/translationKeys/k2";
  HeldWriteConflict conflict{3, {{k1, "translations.de|~|other.phrase", Value("A"), Value("B")},
                                 {k1, "translations.de|~|other.modifiedBy", Value("me"), Value("u2")},
                                 {k1, "translations.fr|~|other.phrase", Value("C"), Value("D")},
                                 {k1, "modifiedBy", Value("me"), Value("u2")},
                                 {k2, "translations.de|~|other.phrase", Value("E"), Value("F")}}};
  const Timestamp now(2000000000, 0);
  using P = HeldWriteAnswer::Place;
  struct Case {
    const char* name;
    std::vector<Choice> choices;  // German k1, French k1, German k2
    std::vector<P> taken;
    std::vector<std::pair<std::string, std::string>> restamped;
  };
  const Case cases[] = {
      {"all kept", {Choice::keepMine, Choice::keepMine, Choice::keepMine}, {},
       {{k1, "translations.de|~|other.modifiedDate"}, {k1, "translations.fr|~|other.modifiedDate"},
        {k2, "translations.de|~|other.modifiedDate"}, {k1, "modifiedDate"}, {k2, "modifiedDate"}}},
      {"all taken",
       {Choice::takeTheirs, Choice::takeTheirs, Choice::takeTheirs},
       {{k1, "translations.de|~|other.phrase"}, {k1, "translations.de|~|other.modifiedBy"},
        {k1, "translations.fr|~|other.phrase"}, {k2, "translations.de|~|other.phrase"}, {k1, "modifiedBy"}},
       {}},
      {"one of a key taken",
       {Choice::takeTheirs, Choice::keepMine, Choice::keepMine},
       {{k1, "translations.de|~|other.phrase"}, {k1, "translations.de|~|other.modifiedBy"}},
       {{k1, "translations.fr|~|other.modifiedDate"}, {k2, "translations.de|~|other.modifiedDate"},
        {k1, "modifiedDate"}, {k2, "modifiedDate"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = heldChangeRows(conflict, naming());
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) rows[i].choice = c.choices[i];
    const auto answer = heldChangeAnswer(conflict, rows, now);
    EXPECT_EQ(answer.taken, c.taken);
    std::vector<std::pair<std::string, std::string>> restamped;
    for (const auto& r : answer.restamped) {
      restamped.emplace_back(r.document, r.field);
      EXPECT_EQ(r.mine, Value(now));
    }
    EXPECT_EQ(restamped, c.restamped);
  }
}

// A key new to an import that a colleague added meanwhile: Keep mine keeps
// the text, and who made the key and its value, and when, stay theirs; taken,
// the value is theirs whole anyway.
TEST(HeldChangeAnswer, KeepMineOverARecordMadeMeanwhileLeavesItsMakerTheirs) {
  const std::string k = "projects/p/translationKeys/k";
  const Value made(Timestamp(1000, 0)), mineMade(Timestamp(2000, 0));
  HeldWriteConflict conflict{5, {{k, "translations.de|~|other.phrase", Value("Mein"), Value("Ihrs")},
                                 {k, "translations.de|~|other.createdBy", Value("me"), Value("grace")},
                                 {k, "createdBy", Value("me"), Value("grace")},
                                 {k, "creationDate", mineMade, made}}};
  auto rows = heldChangeRows(conflict, naming());
  ASSERT_EQ(rows.size(), 1u);
  const Timestamp now(2000000000, 0);
  std::map<std::string, Value> put;
  for (const auto& r : heldChangeAnswer(conflict, rows, now).restamped)
    if (r.mine) put[r.field] = *r.mine;
  EXPECT_EQ(put["createdBy"], Value("grace"));
  EXPECT_EQ(put["creationDate"], made);
  EXPECT_EQ(put["translations.de|~|other.createdBy"], Value("grace"));
  EXPECT_EQ(put["modifiedDate"], Value(now)) << "the record's change is the keeper's";
  rows[0].choice = Choice::takeTheirs;
  for (const auto& r : heldChangeAnswer(conflict, rows, now).restamped) ADD_FAILURE() << "restamped " << r.field;
}

// The adapter applies a change once every row of it has a choice, each
// answer to its own change; asked again, a change keeps the choices made.
TEST(HeldChangesAdapter, AppliesEachChangeOnceAllItsRowsAreAnswered) {
  std::map<int64_t, HeldWriteAnswer> applied;
  bool storeHolds = true;
  HeldChangesAdapter adapter(naming(), [&](int64_t id, const HeldWriteAnswer& a, HeldChangesAdapter::Sent) {
    applied[id] = a;
    return storeHolds;
  });
  auto change = [](int64_t id, const std::string& key, int texts) {
    HeldWriteConflict c{id, {}};
    for (int i = 0; i < texts; ++i)
      c.fields.push_back({"projects/p/translationKeys/" + key, std::string("translations.") + (i ? "fr" : "de") +
                                                                  "|~|other.phrase",
                          Value("mine"), Value("theirs")});
    return c;
  };
  EXPECT_TRUE(adapter.add(change(1, "a", 2)));
  EXPECT_TRUE(adapter.add(change(2, "b", 1)));
  EXPECT_TRUE(adapter.add(change(3, "c", 1)));
  EXPECT_FALSE(adapter.add(HeldWriteConflict{4, {{"k/x", "modifiedBy", Value("me"), Value("u2")}}}))
      << "only stamps: kept at once";
  EXPECT_TRUE(applied.count(4) && applied[4].taken.empty());
  ASSERT_EQ(adapter.rows().size(), 4u);
  EXPECT_EQ(adapter.title(), "4 of your changes meet newer ones");

  // An answer leaves the rows to answer at once; its change waits for the rest of its rows.
  const uint64_t french = adapter.rows()[1].serial;
  EXPECT_EQ(adapter.choose(0, Choice::takeTheirs), 1u);
  EXPECT_FALSE(applied.count(1)) << "change 1 has a row unanswered";
  ASSERT_EQ(adapter.rows().size(), 3u);
  EXPECT_EQ(adapter.rows()[0].change, 1);
  EXPECT_EQ(adapter.title(), "3 of your changes meet newer ones");
  adapter.add(change(1, "a", 2));  // asked again: the answer stands, the row left shows as it did
  ASSERT_EQ(adapter.rows().size(), 3u);
  EXPECT_EQ(adapter.rows()[0].serial, french);
  // Asked again with a newer theirs: the choice made over the older one is gone, the row is back in its place.
  auto newer = change(1, "a", 2);
  newer.fields[0].theirs = Value("newer");
  adapter.add(newer);
  ASSERT_EQ(adapter.rows().size(), 4u);
  EXPECT_EQ(adapter.rows()[0].choice, Choice::none);
  EXPECT_EQ(adapter.rows()[0].theirs, "\u201cnewer\u201d");
  EXPECT_EQ(adapter.rows()[1].serial, french);
  const uint64_t germanNewer = adapter.rows()[0].serial;
  adapter.add(change(1, "a", 2));
  EXPECT_NE(adapter.rows()[0].serial, germanNewer) << "shown otherwise: another serial";
  EXPECT_EQ(adapter.rows()[1].serial, french) << "shown as before: the same";
  EXPECT_EQ(adapter.choose(0, Choice::takeTheirs), 1u);
  EXPECT_EQ(adapter.choose(std::vector<size_t>{0, 1}, Choice::keepMine), 2u) << "changes 1 and 2 applied";
  ASSERT_TRUE(applied.count(1) && applied.count(2));
  EXPECT_EQ(applied[1].taken.size(), 1u) << "German taken, French kept";
  EXPECT_TRUE(applied[2].taken.empty());
  ASSERT_EQ(adapter.rows().size(), 1u);
  EXPECT_EQ(adapter.rows()[0].change, 3);
  EXPECT_EQ(adapter.title(), "1 of your changes meets a newer one");
  // While more may come, the count is one so far.
  adapter.setGathering(true);
  EXPECT_EQ(adapter.title(), "1 of your changes meets a newer one so far; the rest are still being checked...");
  adapter.setGathering(false);
  storeHolds = false;
  EXPECT_EQ(adapter.chooseAll(Choice::takeTheirs), 1u);
  EXPECT_EQ(applied[3].taken.size(), 1u);
  EXPECT_EQ(adapter.takeUnapplied(), 1u) << "the store no longer held it";
  EXPECT_EQ(adapter.takeUnapplied(), 0u);
  EXPECT_TRUE(adapter.rows().empty());
}

// Keep all mine and Take all theirs answer the rows still to answer: a
// range taken theirs first keeps that answer, whichever comes after.
TEST(HeldChangesAdapter, AnAnswerForAllLeavesTheRowsAnsweredBeforeAsTheyWere) {
  for (const Choice all : {Choice::keepMine, Choice::takeTheirs}) {
    std::map<int64_t, HeldWriteAnswer> applied;
    HeldChangesAdapter adapter(naming(), [&](int64_t id, const HeldWriteAnswer& a, HeldChangesAdapter::Sent) {
      applied[id] = a;
      return true;
    });
    // One change of ten keys, as an import's batch.
    HeldWriteConflict c{1, {}};
    for (int i = 0; i < 10; ++i)
      c.fields.push_back({"projects/p/translationKeys/k" + std::to_string(i), "translations.de|~|other.phrase",
                          Value("mine"), Value("theirs")});
    ASSERT_TRUE(adapter.add(c));
    EXPECT_EQ(adapter.choose(std::vector<size_t>{2, 3, 4}, Choice::keepMine), 3u);
    EXPECT_EQ(adapter.choose(std::vector<size_t>{0, 1}, Choice::takeTheirs), 2u);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(adapter.chooseAll(all), 5u) << "only the five still to answer";
    ASSERT_TRUE(applied.count(1));
    std::set<std::string> taken;
    for (const auto& place : applied[1].taken) taken.insert(place.document.substr(place.document.rfind('/') + 1));
    std::set<std::string> expected{"k0", "k1"};
    if (all == Choice::takeTheirs)
      for (const char* k : {"k5", "k6", "k7", "k8", "k9"}) expected.insert(k);
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(adapter.rows().empty());
  }
}

// A member whose role was narrowed since: what they may no longer write is
// said so and cannot be kept (it would be refused), only theirs taken; the
// rows follow the role as it changes.
TEST(HeldChangesAdapter, KeepsMineOnlyWhereThePresentRoleMayStillWriteIt) {
  std::map<int64_t, HeldWriteAnswer> applied;
  std::set<std::string> writable{"de|~|other"};
  auto n = naming();
  n.mayWrite = [&](const std::string&, const std::string& valueId) { return writable.count(valueId) > 0; };
  HeldChangesAdapter adapter(n, [&](int64_t id, const HeldWriteAnswer& a, HeldChangesAdapter::Sent) {
    applied[id] = a;
    return true;
  });
  HeldWriteConflict c{1, {}};
  for (const char* language : {"de", "fr"})
    c.fields.push_back({"projects/p/translationKeys/k", std::string("translations.") + language + "|~|other.phrase",
                        Value("mine"), Value("theirs")});
  ASSERT_TRUE(adapter.add(c));
  ASSERT_EQ(adapter.rows().size(), 2u);
  EXPECT_TRUE(adapter.rows()[0].writable);
  EXPECT_FALSE(adapter.rows()[1].writable) << "French is no longer the member's";
  EXPECT_EQ(adapter.chooseAll(Choice::keepMine), 1u) << "German kept; the French row keeps no choice";
  ASSERT_EQ(adapter.rows().size(), 1u);
  EXPECT_EQ(adapter.rows()[0].what, "French");
  EXPECT_EQ(adapter.rows()[0].choice, Choice::none);
  EXPECT_TRUE(applied.empty());
  // The role narrowed further: German is not kept either, and is back to answer in its place.
  writable.clear();
  int told = 0;
  adapter.changed = [&] { ++told; };
  adapter.refreshWritable();
  EXPECT_GT(told, 0);
  ASSERT_EQ(adapter.rows().size(), 2u);
  EXPECT_EQ(adapter.rows()[0].what, "German");
  EXPECT_FALSE(adapter.rows()[0].writable);
  EXPECT_EQ(adapter.rows()[0].choice, Choice::none);
  EXPECT_EQ(adapter.choose(0, Choice::keepMine), 0u);
  EXPECT_EQ(adapter.chooseAll(Choice::takeTheirs), 2u) << "theirs is taken for both";
  ASSERT_TRUE(applied.count(1));
  EXPECT_EQ(applied[1].taken.size(), 2u);
}

// A project deleted while its changes wait: nothing of it can be saved any
// more, so its rows go as answered with theirs, and so does what was kept of
// it and not sent yet; the rows of another project stay to answer, and the
// drop is told once.
TEST(HeldChangesAdapter, DropsTheRowsOfADeletedProjectAndSaysSoOnce) {
  std::map<int64_t, HeldWriteAnswer> applied;
  HeldChangesAdapter adapter(naming(), [&](int64_t id, const HeldWriteAnswer& a, HeldChangesAdapter::Sent) {
    applied[id] = a;
    return true;
  });
  const std::string gone = "projects/gone/translationKeys/", kept = "projects/gone2/translationKeys/";
  // One change over both projects (kept: a project whose id starts like the deleted one's), one of the deleted alone.
  HeldWriteConflict both{1, {{gone + "a", "translations.de|~|other.phrase", Value("mine"), Value("theirs")},
                             {gone + "b", "translations.de|~|other.phrase", Value("mine"), Value("theirs")},
                             {kept + "c", "translations.de|~|other.phrase", Value("mine"), Value("theirs")}}};
  HeldWriteConflict alone{2, {{gone + "d", "translations.fr|~|other.phrase", Value("mine"), Value("theirs")}}};
  ASSERT_TRUE(adapter.add(both));
  ASSERT_TRUE(adapter.add(alone));
  EXPECT_EQ(adapter.choose(0, Choice::keepMine), 1u) << "a kept, waiting for the rest of change 1";
  EXPECT_EQ(adapter.dropDeletedProject("", "x"), 0u);
  EXPECT_EQ(adapter.dropDeletedProject("gone", "Webshop"), 3u) << "a (kept before), b and d";
  ASSERT_TRUE(applied.count(2));
  EXPECT_EQ(applied[2].taken.size(), 1u) << "d dropped: theirs taken";
  EXPECT_FALSE(applied.count(1)) << "change 1 still has c to answer";
  ASSERT_EQ(adapter.rows().size(), 1u);
  EXPECT_EQ(adapter.rows()[0].document, kept + "c");
  auto said = adapter.takeDropped();
  EXPECT_EQ(said.rows, 3u);
  EXPECT_EQ(said.projectName, "Webshop");
  EXPECT_EQ(adapter.takeDropped().rows, 0u) << "told once";
  EXPECT_EQ(heldChangesDroppedText(said.rows, said.projectName),
            "3 of your changes that met newer ones were to \u201cWebshop\u201d, which has been deleted: nothing more "
            "can be saved there, so they were dropped.");
  EXPECT_EQ(adapter.chooseAll(Choice::keepMine), 1u);
  ASSERT_TRUE(applied.count(1));
  std::set<std::string> taken;
  for (const auto& place : applied[1].taken) taken.insert(place.document);
  EXPECT_EQ(taken, (std::set<std::string>{gone + "a", gone + "b"})) << "the deleted project's rows take theirs, c is kept";
  EXPECT_EQ(adapter.dropDeletedProject("gone", "Webshop"), 0u) << "nothing of it is left";
}

// The banner and the sign-out question count the changes in the forms of the text table.
TEST(HeldChangesTexts, OneChangeAndManyTakeTheirOwnForms) {
  using platform::strings::localizedFormat;
  EXPECT_EQ(localizedFormat("held_changes_banner", {size_t(1)}), "1 of your changes meets a newer one and waits for your answer.");
  EXPECT_EQ(localizedFormat("held_changes_banner", {size_t(3)}), "3 of your changes meet newer ones and wait for your answer.");
  const std::string one = localizedFormat("sign_out_held_changes", {size_t(1)});
  EXPECT_EQ(one.rfind("1 of your changes meets a newer one and waits for your answer: it stays on this computer", 0), 0u) << one;
  const std::string many = localizedFormat("sign_out_held_changes", {size_t(2)});
  EXPECT_EQ(many.rfind("2 of your changes meet newer ones and wait for your answer: they stay on this computer", 0), 0u) << many;
}

}  // namespace
}  // namespace tavrine
