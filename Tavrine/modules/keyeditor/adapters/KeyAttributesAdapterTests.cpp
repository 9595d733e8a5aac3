/*
 * Drives a KeyAttributesAdapter through the calls its screen and cells make, and checks the form,
 * the criteria built from it, the rows and the events it relays. The fixture runs the adapter on
 * an immediate scheduler and feeds it member lists through subjects, so each effect can be checked
 * on the line after its call. Relay events are collected in vectors and counters, which a test
 * empties before the step it wants to measure. Member lists have to be sent after `loadData`,
 * because that is when the adapter asks for its stream. The last test covers KeyParentAdapter on
 * its own, without the fixture.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/keyeditor/adapters/KeyAttributesAdapter.h"
#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/adapters/KeyParentAdapter.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"

namespace tavrine::keyeditor_test::attributes {
namespace {

using S = KeyAttributesSection;
using On = ApplyFilteringOn;
using M = FilteringMethod;
using Path = KeyAttributesIndexPath;
using platform::docdb::Timestamp;

// The member id and the user id differ on purpose: "u9" gives id "m-u9". Rows and restored
// selections are matched by user id, so a mix-up of the two would show, as in the check that a
// row's id is "u9".
ProjectMemberViewModel member(const char* userId, const char* first) {
  ProjectMemberViewModel m;
  m.id = std::string("m-") + userId;
  m.userId = userId;
  m.firstName = first;
  m.lastName = "Berg";
  return m;
}

// Holds one adapter and a record of what it relays. In `selections` the bool tells whether the row
// at that path is to be selected (true) or deselected (false), and the order of the entries is the
// order of emission, which the tests compare exactly.
struct KeyAttributesTest : ::testing::Test {
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  // One subject per project id, made when the adapter first asks for that project. A publish
  // subject does not replay, so a list sent before the adapter subscribes is lost to it.
  std::map<std::string, std::shared_ptr<rx::PublishSubject<std::vector<ProjectMemberViewModel>>>> membersByProject;
  std::shared_ptr<KeyAttributesAdapter> adapter;
  std::vector<std::pair<Path, bool>> selections;
  std::vector<std::vector<S>> cleared;
  std::vector<Path> restored;
  std::vector<std::string> dates;
  // Counts the requests to apply the filter, so a test can tell an action that changed something
  // from one that was ignored.
  int applied = 0;
  int reloads = 0;

  // Some tests also call this in mid-test to get an adapter with a fresh form. It replaces the
  // adapter and subscribes again, while the settings, the subjects and the events recorded so far
  // stay as they are.
  void SetUp() override {
    // Stands in for both the serial and the network scheduler. Work runs inside the call that
    // schedules it, so the tests need no waiting; with a real queue the checks would run too
    // early.
    auto immediate = rx::ImmediateScheduler::instance();
    adapter = std::make_shared<KeyAttributesAdapter>(
        immediate, immediate, settings, [this](const std::string& projectId, const std::string&) {
          // The reference points into the map, so filling an empty slot stores the subject there.
          // A later request for the same project, also from a second adapter, gets the same
          // subject.
          auto& subject = membersByProject[projectId];
          if (!subject) subject = std::make_shared<rx::PublishSubject<std::vector<ProjectMemberViewModel>>>();
          return subject->asObservable();
        });
    // Member taps depend on the workflow: under `manageEntity` a tap changes nothing, as the
    // member test checks, so the fixture picks one in which taps count.
    adapter->setWorkflow(ViewWorkflow::filterCreation);
    adapter->cellSelectionRelay.asObservable().subscribe([this](const auto& e) { selections.push_back(e); }).disposed(bag);
    adapter->clearSectionsRelay.asObservable().subscribe([this](const auto& e) { cleared.push_back(e); }).disposed(bag);
    adapter->restoreInitialSelections.asObservable().subscribe([this](const Path& p) { restored.push_back(p); }).disposed(bag);
    // Keeps just the second half of the event, the date text, which is compared with the value
    // shown in the dropdown row.
    adapter->updateSelectedDateRelay.asObservable()
        .subscribe([this](const auto& e) { dates.push_back(e.second); })
        .disposed(bag);
    adapter->autoApplyFilter.asObservable().subscribe([this](bool) { ++applied; }).disposed(bag);
    adapter->reloadMainView.asObservable().subscribe([this](bool) { ++reloads; }).disposed(bag);
  }

  // Throws through `at` if the adapter has not yet asked for this project, so call `loadData`
  // first, and for another project switch the settings to it before sending.
  void sendMembers(const std::string& projectId, std::vector<ProjectMemberViewModel> members) {
    membersByProject.at(projectId)->onNext(members);
  }
  // Forgets the recorded events but leaves the form alone, so choices made earlier in a test still
  // influence what follows.
  void clearEvents() {
    selections.clear();
    cleared.clear();
    restored.clear();
    dates.clear();
    applied = 0;
    reloads = 0;
  }
  // Declared last so that it is destroyed first: the subscriptions end before the vectors and
  // counters their callbacks write to are gone.
  rx::DisposeBag bag;
};

// A comparison and its text count together. Choosing `contains` with no text leaves the method in
// the form, yet the criteria report `none`, so a half-filled section does not narrow the result.
TEST_F(KeyAttributesTest, FreshAndEmptyFormsGiveNoCriteria) {
  const KeyAttributesFiltering fresh = adapter->currentSelections();
  EXPECT_EQ(fresh, KeyAttributesFiltering{});
  adapter->restoreSelections(std::nullopt);
  EXPECT_EQ(adapter->currentSelections(), KeyAttributesFiltering{});

  // A method without its text filters nothing; a restored text with `none` keeps its text.
  for (auto [method, subject] : {std::pair{M::contains, On::translationKey}, std::pair{M::contains, On::descriptionText},
                                 std::pair{M::doesNotContain, On::customAttributes}})
    adapter->didChooseMethod(method, subject);
  const auto empty = adapter->currentSelections();
  for (const auto* c : {&empty.keySearchCriteria, &empty.descriptionSearchCriteria, &empty.customAttributesCriteria}) {
    EXPECT_EQ(c->filteringMethod, M::none);
    EXPECT_EQ(c->searchQuery, "");
  }
  // Restoring differs from typing: typed text would pick the first offered method, while restored
  // text keeps the method it came with, here `none`. The trailing space must also survive.
  KeyAttributesFiltering withText;
  withText.keySearchCriteria = {"Welcome ", M::none};
  adapter->restoreSelections(withText);
  EXPECT_EQ(adapter->currentSelections().keySearchCriteria.searchQuery, "Welcome ") << "not trimmed";
  EXPECT_EQ(adapter->currentSelections().keySearchCriteria.filteringMethod, M::none);
}

// Round trip of all nine attributes. Typing, tapping a member and picking a date each choose a
// default method, so where the test wants another one it chooses it afterwards: "btn_" first gets
// `equals`, then `startsWith`. "menu" and "team=ui" keep the default `contains`.
TEST_F(KeyAttributesTest, CriteriaSurviveARestoreIntoAFreshForm) {
  adapter->loadData();
  sendMembers("p1", {member("u1", "Anna"), member("u2", "Ben"), member("u3", "Cleo")});
  adapter->didChangeQuery("btn_", TextFieldPurpose::keySearchQuery);
  adapter->didChooseMethod(M::startsWith, On::translationKey);
  adapter->didChooseMethod(M::doesHave, On::description);
  adapter->didChangeQuery("menu", TextFieldPurpose::descriptionSearchQuery);
  adapter->didChooseMethod(M::doesNotHave, On::screenshot);
  adapter->didChooseMethod(M::isNot, On::pluralSetting);
  adapter->didChooseMethod(M::doesHave, On::characterLimit);
  adapter->didChangeQuery("team=ui", TextFieldPurpose::customAttributesSearchQuery);
  adapter->didTapMember(adapter->projectMembers()[1], EntityType::projectMember);
  adapter->didChooseMethod(M::doesNotEqual, On::keyModifiedBy);
  adapter->didChooseDate(Timestamp(1700000000, 0));
  adapter->didChooseMethod(M::after, On::keyModifiedDate);
  const KeyAttributesFiltering criteria = adapter->currentSelections();
  EXPECT_EQ(criteria.keySearchCriteria, (StringFilteringSubject{"btn_", M::startsWith}));
  EXPECT_EQ(criteria.modifiedByCriteria.selectedMembers.size(), 1u);
  EXPECT_EQ(criteria.modifiedDateCriteria.filteringMethod, M::after);

  // Into a fresh form: equal once the member list has arrived.
  SetUp();
  // Restoring comes before loading, so the member ids have to wait until there are rows to match.
  // Until then the modified-by part reads as `none`, even though the restored method was
  // `doesNotEqual`.
  adapter->restoreSelections(criteria);
  adapter->loadData();
  EXPECT_EQ(adapter->currentSelections().modifiedByCriteria.filteringMethod, M::none) << "no members listed yet";
  sendMembers("p1", {member("u1", "Anna"), member("u2", "Ben"), member("u3", "Cleo")});
  EXPECT_EQ(adapter->currentSelections(), criteria);

  // Members no longer in the project are not restored.
  SetUp();
  adapter->restoreSelections(criteria);
  adapter->loadData();
  // Ben (u2) was the chosen member and is missing from this list. With nobody left to compare
  // against, the method reads as `none` too.
  sendMembers("p1", {member("u1", "Anna")});
  EXPECT_TRUE(adapter->currentSelections().modifiedByCriteria.selectedMembers.empty());
  EXPECT_EQ(adapter->currentSelections().modifiedByCriteria.filteringMethod, M::none);
}

// `firstRow` is the position of `first` in the list offered for that attribute. For the
// description text the list is contains, doesNotContain, startsWith, endsWith, so `endsWith` is
// row 3.
TEST_F(KeyAttributesTest, ChoosingAMethodDeselectsTheOldRowAndAppliesOnce) {
  struct Case {
    On subject;
    M first, second;
    Path firstRow;
  } cases[] = {
      {On::translationKey, M::equals, M::endsWith, {S::keySearchMethods, 0}},
      {On::description, M::doesNotHave, M::doesHave, {S::descriptionMethods, 1}},
      {On::descriptionText, M::endsWith, M::contains, {S::descriptionSearchMethods, 3}},
      {On::screenshot, M::doesHave, M::doesNotHave, {S::screenshotMethods, 0}},
      {On::pluralSetting, M::isNot, M::is, {S::pluralMethods, 1}},
      {On::characterLimit, M::doesHave, M::doesNotHave, {S::charLimitMethods, 0}},
      {On::customAttributes, M::doesNotContain, M::contains, {S::customAttributesSearchMethods, 1}},
      {On::keyModifiedBy, M::doesNotEqual, M::equals, {S::modifiedByMethods, 1}},
      {On::keyModifiedDate, M::on, M::after, {S::modifiedDateMethods, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.subject));
    clearEvents();
    adapter->didChooseMethod(c.first, c.subject);
    EXPECT_TRUE(selections.empty()) << "nothing chosen before";
    EXPECT_EQ(applied, 1);
    adapter->didChooseMethod(c.first, c.subject);
    EXPECT_EQ(applied, 1) << "the same method changes nothing";
    adapter->didChooseMethod(c.second, c.subject);
    // Replacing a method emits one event, the deselection of the old row; the newly chosen row
    // gets none.
    EXPECT_EQ(selections, (std::vector<std::pair<Path, bool>>{{c.firstRow, false}}));
    EXPECT_EQ(applied, 2);
    // The lookup works for an offered method whether or not it is the current one: `first` has
    // already been replaced here and still has its row. `none` is not offered, and `status` is no
    // key attribute, so both give no path below.
    EXPECT_EQ(adapter->indexPathOfChosenMethod(c.first, c.subject), std::optional<Path>(c.firstRow));
  }
  EXPECT_EQ(adapter->indexPathOfChosenMethod(M::none, On::translationKey), std::nullopt);
  EXPECT_EQ(adapter->indexPathOfChosenMethod(M::equals, On::status), std::nullopt);
  clearEvents();
  adapter->didChooseMethod(M::equals, On::status);
  EXPECT_EQ(applied, 0) << "not a key attribute";
}

// The first character selects row 0 of the matching method section, since a text without a method
// would filter nothing. Further edits emit no selection, but each of the three edits, including
// the one that empties the text, asks for the filter to be applied.
TEST_F(KeyAttributesTest, TypingChoosesTheFirstMethodOnce) {
  struct Case {
    TextFieldPurpose purpose;
    M chosen;
    S methods;
  } cases[] = {{TextFieldPurpose::keySearchQuery, M::equals, S::keySearchMethods},
               {TextFieldPurpose::descriptionSearchQuery, M::contains, S::descriptionSearchMethods},
               {TextFieldPurpose::customAttributesSearchQuery, M::contains, S::customAttributesSearchMethods}};
  for (const auto& c : cases) {
    clearEvents();
    adapter->didChangeQuery("a", c.purpose);
    EXPECT_EQ(selections, (std::vector<std::pair<Path, bool>>{{{c.methods, 0}, true}}));
    adapter->didChangeQuery("ab", c.purpose);
    adapter->didChangeQuery("", c.purpose);
    EXPECT_EQ(selections.size(), 1u);
    EXPECT_EQ(applied, 3);
  }
  // Form and criteria differ at this point: the text is empty, so the criteria say `none`, while
  // the form still remembers `equals`.
  const auto form = adapter->form();
  EXPECT_EQ(form.keyFilteringMethod, M::equals) << "emptying keeps the method";
  EXPECT_EQ(adapter->currentSelections().keySearchCriteria.filteringMethod, M::none);
  clearEvents();
  // These purposes belong to other text fields. Such input must leave the form alone and not
  // trigger the filter.
  adapter->didChangeQuery("x", TextFieldPurpose::translationSearchQuery);
  adapter->didChangeName("x", TextFieldPurpose::name);
  EXPECT_EQ(applied, 0);
}

// The options behave like radio buttons: a tap moves the selection instead of adding to it, and a
// second tap on the same row does not take it away.
TEST_F(KeyAttributesTest, TappingAMemberSelectsOnlyThatMember) {
  adapter->loadData();
  sendMembers("p1", {member("u1", "Anna"), member("u2", "Ben")});
  const auto rows = adapter->projectMembers();
  ASSERT_EQ(rows.size(), 2u);
  clearEvents();
  adapter->didRequestToSelectEntity(platform::ui::AnyHashable(rows[0]), EntityType::projectMember);
  // The order matters: first the member's row, then the method row. Since no method was chosen
  // before, `equals` at row 0 is selected along with the member.
  EXPECT_EQ(selections, (std::vector<std::pair<Path, bool>>{{{S::modifiedByOptions, 0}, true},
                                                            {{S::modifiedByMethods, 0}, true}}));
  EXPECT_EQ(applied, 1);
  clearEvents();
  adapter->didTapMember(rows[1], EntityType::projectMember);
  // Anna's row is deselected before Ben's is selected. No method event follows, because `equals`
  // is already chosen.
  EXPECT_EQ(selections, (std::vector<std::pair<Path, bool>>{{{S::modifiedByOptions, 0}, false},
                                                            {{S::modifiedByOptions, 1}, true}}));
  adapter->didTapMember(rows[1], EntityType::projectMember);
  EXPECT_EQ(adapter->form().selectedMembers, std::vector<MemberLiteViewModel>{rows[1].member}) << "stays selected";
  // Counts both taps on Ben: the second leaves the selection as it was but still asks for the
  // filter to be applied.
  EXPECT_EQ(applied, 2);
  EXPECT_EQ(adapter->form().modifiedByFilteringMethod, M::equals);

  clearEvents();
  // Two taps that must be ignored, one with an entity type other than a project member and one in
  // the `manageEntity` workflow. Ben stays the one chosen member.
  adapter->didTapMember(rows[0], EntityType::platform);
  adapter->setWorkflow(ViewWorkflow::manageEntity);
  adapter->didTapMember(rows[0], EntityType::projectMember);
  EXPECT_TRUE(selections.empty());
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(adapter->form().selectedMembers.size(), 1u);
}

TEST_F(KeyAttributesTest, ClearingASectionResetsOnlyItsAttribute) {
  adapter->loadData();
  sendMembers("p1", {member("u1", "Anna")});
  // Fills all nine attributes, some with an explicit method and the others with the default that
  // typing, tapping or picking brings. It runs again for each case, to refill what the previous
  // case cleared.
  auto fill = [&] {
    adapter->didChangeQuery("k", TextFieldPurpose::keySearchQuery);
    adapter->didChooseMethod(M::doesHave, On::description);
    adapter->didChangeQuery("d", TextFieldPurpose::descriptionSearchQuery);
    adapter->didChooseMethod(M::doesHave, On::screenshot);
    adapter->didChooseMethod(M::is, On::pluralSetting);
    adapter->didChooseMethod(M::doesHave, On::characterLimit);
    adapter->didChangeQuery("c", TextFieldPurpose::customAttributesSearchQuery);
    adapter->didTapMember(adapter->projectMembers()[0], EntityType::projectMember);
    adapter->didChooseDate(Timestamp(1700000000, 0));
  };
  // `cleared` in a case is the check on the resulting criteria, whereas the fixture's `cleared`
  // holds the relayed events. `reloaded` lists the sections in one event and leaves out the title,
  // whose row does not change.
  struct Case {
    S title;
    std::vector<S> reloaded;
    std::function<bool(const KeyAttributesFiltering&)> cleared;
  } cases[] = {
      {S::keySearchTitle, {S::keySearchMethods, S::keySearchQuery},
       [](const auto& c) { return c.keySearchCriteria == StringFilteringSubject{}; }},
      {S::descriptionTitle, {S::descriptionMethods}, [](const auto& c) { return c.descriptionCriteria.filteringMethod == M::none; }},
      {S::descriptionSearchTitle, {S::descriptionSearchMethods, S::descriptionSearchQuery},
       [](const auto& c) { return c.descriptionSearchCriteria == StringFilteringSubject{}; }},
      {S::screenshotTitle, {S::screenshotMethods}, [](const auto& c) { return c.hasScreenshots.filteringMethod == M::none; }},
      {S::pluralTitle, {S::pluralMethods}, [](const auto& c) { return c.isPlural.filteringMethod == M::none; }},
      {S::charLimitTitle, {S::charLimitMethods}, [](const auto& c) { return c.hasCharacterLimit.filteringMethod == M::none; }},
      {S::customAttributesSearchTitle, {S::customAttributesSearchMethods, S::customAttributesSearchQuery},
       [](const auto& c) { return c.customAttributesCriteria == StringFilteringSubject{}; }},
      {S::modifiedByTitle, {S::modifiedByMethods, S::modifiedByOptions},
       [](const auto& c) { return c.modifiedByCriteria == MemberFilteringSubject{}; }},
      {S::modifiedDateTitle, {S::modifiedDateMethods, S::modifiedDateQuery},
       [](const auto& c) { return c.modifiedDateCriteria == DateFilteringSubject{}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.title));
    fill();
    const auto before = adapter->currentSelections();
    clearEvents();
    adapter->didTapOnSectionButton(static_cast<int>(c.title));
    EXPECT_EQ(cleared, std::vector<std::vector<S>>{c.reloaded});
    EXPECT_EQ(applied, 1);
    const auto after = adapter->currentSelections();
    EXPECT_TRUE(c.cleared(after));
    EXPECT_NE(after, before);
    // Everything else is as before: clearing the same section on both leaves them equal.
    KeyAttributesAdapter beforeAdapter(rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance(), settings,
                                       nullptr);
    beforeAdapter.restoreSelections(before);
    beforeAdapter.clearSection(c.title);
    auto expected = beforeAdapter.currentSelections();
    // The comparison adapter has no member list, so its modified-by criteria stay empty after the
    // restore. They are taken from `after`, except where modified-by was itself cleared and has to
    // be empty on both sides.
    if (c.title != S::modifiedByTitle) expected.modifiedByCriteria = after.modifiedByCriteria;
    EXPECT_EQ(after, expected);
  }
  EXPECT_FALSE(adapter->projectMembers()[0].state.selected) << "rows show unselected after clearing modified-by";
  clearEvents();
  // A section button acts on title sections. Raw values 1 and 2 are the key search methods and
  // query, 19 is the member options, and 23 and -1 lie outside the 23 sections, so none of them
  // may clear or apply anything.
  for (int raw : {1, 2, 19, 23, -1}) adapter->didTapSectionButton(raw);
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(applied, 0);
}

TEST_F(KeyAttributesTest, PickingAndClearingTheDate) {
  std::vector<std::optional<Timestamp>> shown;
  adapter->didIndicateToSelectDate.asObservable().subscribe([&](const auto& d) { shown.push_back(d); }).disposed(bag);
  // Another dropdown intent is ignored. The date intent passes on the current date for the picker
  // to start from, which is empty because none has been chosen.
  adapter->didTapOnDropdown(DropdownIntent::selectLanguage);
  adapter->didTapOnDropdown(DropdownIntent::selectDate);
  EXPECT_EQ(shown, std::vector<std::optional<Timestamp>>{std::nullopt});

  const Timestamp day(1700000000, 0);
  adapter->didChooseDate(day);
  EXPECT_EQ(selections, (std::vector<std::pair<Path, bool>>{{{S::modifiedDateMethods, 0}, true}}));
  ASSERT_EQ(dates.size(), 1u);
  EXPECT_FALSE(dates[0].empty());
  EXPECT_EQ(std::get<DropdownViewModel>(adapter->cellViewModel({S::modifiedDateQuery, 0})).value, dates[0]);
  adapter->didChooseMethod(M::on, On::keyModifiedDate);
  clearEvents();
  adapter->didChooseDate(Timestamp(1710000000, 0));
  EXPECT_TRUE(selections.empty()) << "the chosen method stays";
  EXPECT_EQ(adapter->currentSelections().modifiedDateCriteria.filteringMethod, M::on);

  clearEvents();
  // Clearing the dropdown is quieter than clearing the section: it neither applies the filter nor
  // relays a date text, and the form keeps `on`. Without a date the criteria are empty all the
  // same.
  adapter->didClearDropdown();
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(dates.empty());
  EXPECT_EQ(adapter->currentSelections().modifiedDateCriteria, DateFilteringSubject{});
  EXPECT_EQ(adapter->form().modifiedDateFilteringMethod, M::on);
  EXPECT_EQ(std::get<DropdownViewModel>(adapter->cellViewModel({S::modifiedDateQuery, 0})).value, "");
}

TEST_F(KeyAttributesTest, MemberListsRestoreSelectionsOnceAndKeepStates) {
  // The criteria name Cleo before Ben and carry just their user ids. Both the restored paths and
  // the chosen members come out in row order, Ben (row 1) before Cleo (row 2), and the names are
  // taken from the list.
  KeyAttributesFiltering criteria;
  MemberLiteViewModel ben, cleo;
  ben.userId = "u2";
  cleo.userId = "u3";
  criteria.modifiedByCriteria = {{cleo, ben}, M::equals};
  adapter->restoreSelections(criteria);
  adapter->loadData();
  EXPECT_EQ(adapter->numberOfItems(S::modifiedByOptions), 0);
  sendMembers("p1", {member("u1", "Anna"), member("u2", "Ben"), member("u3", "Cleo")});
  EXPECT_EQ(restored, (std::vector<Path>{{S::modifiedByOptions, 1}, {S::modifiedByOptions, 2}}));
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(adapter->form().selectedMembers.size(), 2u);
  EXPECT_EQ(adapter->numberOfItems(S::modifiedByOptions), 3);

  clearEvents();
  sendMembers("p1", {member("u1", "Anna"), member("u2", "Ben"), member("u3", "Cleo")});
  EXPECT_EQ(reloads, 0) << "an equal list is dropped";
  // Anna is gone and Ben is renamed. The rows are rebuilt but keep their selected state by user
  // id, and nothing is restored a second time for the same project.
  sendMembers("p1", {member("u2", "Benjamin"), member("u3", "Cleo")});
  EXPECT_TRUE(restored.empty());
  const auto rows = adapter->projectMembers();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].state.selected && rows[1].state.selected);
  EXPECT_EQ(rows[0].member.firstName, "Benjamin");
  EXPECT_EQ(adapter->form().selectedMembers[0].firstName, "Benjamin") << "chosen members follow their new data";

  // A member who left stays chosen until the next tap.
  sendMembers("p1", {member("u1", "Anna"), member("u2", "Benjamin")});
  EXPECT_EQ(adapter->currentSelections().modifiedByCriteria.selectedMembers.size(), 2u);
  // Tapping Anna deselects Ben, who has a row, and adds Anna. Cleo has no row in the current list
  // and remains, so the count is still 2.
  adapter->didTapMember(adapter->projectMembers()[0], EntityType::projectMember);
  EXPECT_EQ(adapter->currentSelections().modifiedByCriteria.selectedMembers.size(), 2u)
      << "the departed member is no row, so no tap deselects it";

  // Another project: its rows replace these; restored ids are selected on arrival.
  ProjectViewModel other = project();
  other.id = "p2";
  // Changing the selected project makes the adapter, loaded earlier, ask for the stream of "p2",
  // and that request creates the subject the next line sends to. Restoring happens again for the
  // new project, so Cleo is selected at row 0, and the later "p1" list must have no effect.
  settings->selected.accept(other);
  clearEvents();
  sendMembers("p2", {member("u3", "Cleo"), member("u9", "Zed")});
  sendMembers("p1", {member("u1", "Anna")});
  const auto otherRows = adapter->projectMembers();
  ASSERT_EQ(otherRows.size(), 2u) << "the previous project's stream was cancelled";
  EXPECT_EQ(restored, (std::vector<Path>{{S::modifiedByOptions, 0}}));
  EXPECT_EQ(otherRows[1].id, "u9");
}

TEST_F(KeyAttributesTest, Rows) {
  EXPECT_EQ(adapter->numberOfSections(), 23);
  EXPECT_EQ(adapter->numberOfItems(S::keySearchMethods), 6);
  EXPECT_EQ(adapter->numberOfItems(S::modifiedDateMethods), 3);
  EXPECT_EQ(adapter->numberOfItems(S::modifiedByTitle), 1);
  EXPECT_EQ(adapter->numberOfItems(S::modifiedByMethods), 2);
  EXPECT_EQ(adapter->numberOfItems(S::modifiedByOptions), 0);
  EXPECT_EQ(keyAttributesSection(23), std::nullopt);
  EXPECT_EQ(adapter->reuseIdentifier({S::keySearchTitle, 0}), "HeaderCCell");
  EXPECT_EQ(adapter->reuseIdentifier({S::pluralMethods, 0}), "RadioButtonCCell");
  EXPECT_EQ(adapter->reuseIdentifier({S::customAttributesSearchQuery, 0}), "EntityNameCCell");
  EXPECT_EQ(adapter->reuseIdentifier({S::modifiedByOptions, 0}), "MemberLiteCell");
  EXPECT_EQ(adapter->reuseIdentifier({S::modifiedDateQuery, 0}), "DropdownCCell");

  for (int raw = 0; raw < 23; ++raw) {
    // Asks for row 0 of all 23 sections, including the member options, which have no rows here, so
    // a path past the end has to be tolerated. Headers are checked further: the raw value in
    // `referencingSection` is what a tap on the section button sends back.
    const auto row = adapter->cellViewModel({static_cast<S>(raw), 0});
    if (const auto* header = std::get_if<HeaderWithTitleViewModel>(&row)) {
      EXPECT_EQ(header->shouldShowCellSeparator, raw != 0);
      EXPECT_EQ(header->referencingSection, raw);
      EXPECT_TRUE(header->sectionButtonText.has_value());
    }
  }
  adapter->didChooseMethod(M::isNot, On::pluralSetting);
  const auto plural = std::get<FilterScopeSelectionViewModel>(adapter->cellViewModel({S::pluralMethods, 1}));
  EXPECT_TRUE(plural.isSelected);
  EXPECT_EQ(plural.applyFilteringOn, On::pluralSetting);
  EXPECT_FALSE(std::get<FilterScopeSelectionViewModel>(adapter->cellViewModel({S::pluralMethods, 0})).isSelected);
  // Without a date the date rows read with today's date.
  const auto dateRow = std::get<FilterScopeSelectionViewModel>(adapter->cellViewModel({S::modifiedDateMethods, 0}));
  EXPECT_EQ(dateRow.filteringSubjectDescriber, (DateFilteringSubject{Timestamp::now(), M::none}.filterDescriber()));
  // The query row shows the typed text and carries the purpose that `didChangeName` hands on to
  // `didChangeQuery`; with a wrong purpose, edits would land in another attribute.
  adapter->didChangeQuery("menu", TextFieldPurpose::descriptionSearchQuery);
  const auto field = std::get<EntityNameViewModel>(adapter->cellViewModel({S::descriptionSearchQuery, 0}));
  EXPECT_EQ(field.name, "menu");
  EXPECT_EQ(field.purpose, TextFieldPurpose::descriptionSearchQuery);
}

// Each registration overwrites the key, its id, the reset flag and the mentions together.
// Registering no key brings the id back to the empty string it had at the start, so nothing from
// the previous key lingers.
TEST(KeyParentAdapter, EachRegistrationReplacesThePrevious) {
  KeyParentAdapter parent;
  EXPECT_EQ(parent.formTranslationKeyId, "");
  EXPECT_TRUE(parent.formUnreadMentions.empty());
  MentionViewModel mention;
  mention.id = "m1";
  parent.registerKey(greetingKey(), true, {mention});
  EXPECT_EQ(parent.formTranslationKeyId, "greeting");
  EXPECT_TRUE(parent.formShouldReset);
  EXPECT_EQ(parent.formUnreadMentions.size(), 1u);
  parent.registerKey(std::nullopt, false, {});
  EXPECT_EQ(parent.formTranslationKeyId, "");
  EXPECT_FALSE(parent.formRegisteredKey.has_value());
  EXPECT_FALSE(parent.formShouldReset);
  EXPECT_TRUE(parent.formUnreadMentions.empty());
}

}  // namespace
}  // namespace tavrine::keyeditor_test::attributes
