/*
 * Drives a TranslationAttributesAdapter with clicks, text and dates and checks the rows, choices
 * and filter it ends up with. FakeSources takes the place of the data streams: a test pushes a
 * list into a subject and the adapter builds its options from it. The fixture records what the
 * adapter sends out on three relays. The checks read results right after a push or a click, so
 * they count on the immediate scheduler running work inline.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/keylist/adapters/TranslationAttributesAdapter.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace translation_attributes_adapter_tests {

namespace rx = platform::rx;
using S = TranslationAttributesSection;

// A behavior subject replays its latest value to a new subscriber, so a list pushed before load()
// still reaches the adapter, and a test that pushes nothing starts from empty lists.
class FakeSources : public TranslationAttributesSources {
 public:
  rx::BehaviorSubject<ProjectViewModel> project{ProjectViewModel{}};
  rx::BehaviorSubject<std::vector<StatusViewModel>> statusList{{}};
  rx::BehaviorSubject<std::vector<ProjectMemberViewModel>> memberList{{}};
  rx::Observable<ProjectViewModel> selectedProject() override { return project.asObservable(); }
  rx::Observable<std::vector<StatusViewModel>> statuses(const std::string&) override { return statusList.asObservable(); }
  rx::Observable<std::vector<ProjectMemberViewModel>> members(const std::string&, const std::string&) override {
    return memberList.asObservable();
  }
};

StatusViewModel status(const std::string& id) {
  StatusViewModel s;
  s.id = id;
  s.name = id;
  return s;
}

// The two ids differ: member("u2") has id "m-u2" and userId "u2". The prefill test sets only
// userId and expects row 1, so members must be matched by userId.
ProjectMemberViewModel member(const std::string& userId) {
  ProjectMemberViewModel m;
  m.id = "m-" + userId;
  m.userId = userId;
  return m;
}

struct AttributesFixture : ::testing::Test {
  std::shared_ptr<FakeSources> sources = std::make_shared<FakeSources>();
  std::shared_ptr<TranslationAttributesAdapter> adapter =
      std::make_shared<TranslationAttributesAdapter>(rx::ImmediateScheduler::instance(), sources);
  rx::DisposeBag bag;
  std::vector<AttributesIndexPath> restored;
  std::vector<std::pair<AttributesIndexPath, bool>> selections;
  int autoApplies = 0;

  void SetUp() override {
    // Clicks change nothing under ViewWorkflow::manageEntity, as the range test shows at its end,
    // so another workflow is set first. The subscriptions are in place before a test calls load(),
    // so selections announced while loading are recorded.
    adapter->workflow = ViewWorkflow::filterCreation;
    adapter->restoreInitialSelections.asObservable().subscribe([this](AttributesIndexPath p) { restored.push_back(p); }).disposed(bag);
    adapter->cellSelectionRelay.asObservable().subscribe([this](const auto& p) { selections.push_back(p); }).disposed(bag);
    adapter->autoApplyFilter.asObservable().subscribe([this](bool) { ++autoApplies; }).disposed(bag);
  }

  void loadStatuses(int count) {
    std::vector<StatusViewModel> list;
    for (int i = 0; i < count; ++i) list.push_back(status("s" + std::to_string(i)));
    sources->statusList.onNext(list);
  }
  // Rows come out in ascending order whatever the order of the clicks, so the expected lists must
  // be sorted.
  std::vector<int> selectedStatusRows() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < adapter->availableTranslationStatus.size(); ++i)
      if (adapter->availableTranslationStatus[i].state.selected) rows.push_back(static_cast<int>(i));
    return rows;
  }
  void click(int row, std::optional<SelectionModifier> modifier) {
    adapter->didInteract(adapter->availableTranslationStatus[static_cast<std::size_t>(row)], EntityType::translationStatus,
                         modifier);
  }
};

TEST_F(AttributesFixture, SectionsAndRowsByPurpose) {
  // Sections without rows still count, so a section's index stays equal to its enum value; the
  // loop below finds five empty ones.
  EXPECT_EQ(adapter->numberOfSections(), 24);
  EXPECT_EQ(adapter->numberOfItems(S::languageFilteringMethods), 3);  // two methods and the reminder
  EXPECT_EQ(adapter->cellFor({static_cast<int>(S::languageFilteringMethods), 2}), TranslationAttributesCell::MultiSelectReminderCell);
  for (S s : {S::autoTranslateTitle, S::autoTranslateMethods, S::issuesTitle, S::issueMethods, S::issueOptions})
    EXPECT_EQ(adapter->numberOfItems(s), 0);
  adapter->configureForBaseValue(std::nullopt);
  EXPECT_EQ(adapter->numberOfItems(S::languageScopeTitle), 0);
  EXPECT_EQ(adapter->numberOfItems(S::languageOptions), 0);
  const auto header = std::get<HeaderWithTitleViewModel>(adapter->rowViewModel({static_cast<int>(S::searchTitle), 0}));
  EXPECT_EQ(header.titleText, platform::strings::localized("base_value"));
  EXPECT_FALSE(header.shouldShowCellSeparator);
  // Valid indexes run from 0 to 23; 24 is one past the end and must give no section.
  EXPECT_FALSE(translationAttributesSection(24));
}

TEST_F(AttributesFixture, PrefillSelectsOnceWhenTheOptionsArrive) {
  TranslationAttributesFiltering filtering;
  filtering.statusCriteria.selectedStatus = {status("a"), status("c")};
  filtering.statusCriteria.filteringMethod = FilteringMethod::equals;
  filtering.modifiedByCriteria.selectedMembers = {MemberLiteViewModel{}};
  filtering.modifiedByCriteria.selectedMembers[0].userId = "u2";
  adapter->configureForTranslation(filtering);
  sources->memberList.onNext({member("u1"), member("u2")});
  sources->statusList.onNext({status("a"), status("b"), status("c")});
  adapter->load();
  const std::vector<AttributesIndexPath> expected{{static_cast<int>(S::modifiedByOptions), 1},
                                                  {static_cast<int>(S::statusOptions), 0},
                                                  {static_cast<int>(S::statusOptions), 2}};
  EXPECT_EQ(restored, expected);  // members first, then statuses, once
  // The ids waiting to be prefilled are used up by the first match. Were they kept, the next
  // status list would select a and c again over the user's own choice.
  EXPECT_TRUE(adapter->alreadySelectedStatusIds.empty());

  // The same pair again changes nothing; new statuses start unselected; the member keeps its state.
  restored.clear();
  adapter->projectMembers[1].state.selected = true;
  // The order is swapped: u2 moves from row 1 to row 0, so its state must follow the member and
  // not the row.
  sources->memberList.onNext({member("u2"), member("u1")});
  sources->statusList.onNext({status("a"), status("c")});
  EXPECT_TRUE(restored.empty());
  EXPECT_TRUE(selectedStatusRows().empty());
  EXPECT_TRUE(adapter->projectMembers[0].state.selected);  // u2, now first
}

TEST_F(AttributesFixture, ClicksChooseToggleAndSelectRanges) {
  adapter->load();
  loadStatuses(7);
  click(2, SelectionModifier::none);
  EXPECT_EQ(selectedStatusRows(), (std::vector<int>{2}));
  EXPECT_EQ(adapter->formStatusFilteringMethod, FilteringMethod::equals);  // the first click also chose a method
  // The last pair sent is row 0 of the methods section, so whoever listens to the relay learns of
  // the method that the status click brought along.
  EXPECT_EQ(selections.back().first, (AttributesIndexPath{static_cast<int>(S::statusFilteringMethods), 0}));
  click(2, SelectionModifier::none);  // a plain click on the only chosen one keeps it chosen
  EXPECT_EQ(selectedStatusRows(), (std::vector<int>{2}));
  click(0, SelectionModifier::command);
  EXPECT_EQ(selectedStatusRows(), (std::vector<int>{0, 2}));
  // The range starts at row 2, not at row 0, which was clicked last: rows 3, 4 and 5 join 0 and 2,
  // and row 1 stays out.
  click(5, SelectionModifier::shift);
  EXPECT_EQ(selectedStatusRows(), (std::vector<int>{0, 2, 3, 4, 5}));
  click(5, SelectionModifier::shift);  // shift on a selected option only deselects it
  EXPECT_EQ(selectedStatusRows(), (std::vector<int>{0, 2, 3, 4}));
  click(0, SelectionModifier::command);
  EXPECT_EQ(selectedStatusRows(), (std::vector<int>{2, 3, 4}));

  // Deselecting must also forget where a range starts. If row 2 were still the start, the shift
  // click on row 3 would give {2, 3} instead of {0, 1, 2, 3}.
  adapter->deselectAllOptions(S::statusOptions);
  click(3, SelectionModifier::shift);  // no anchor: from the first row
  EXPECT_EQ(selectedStatusRows(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_GT(autoApplies, 0);

  adapter->workflow = ViewWorkflow::manageEntity;  // clicks change nothing here
  click(6, SelectionModifier::command);
  EXPECT_EQ(selectedStatusRows(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(AttributesFixture, MembersAreChosenOneAtATime) {
  adapter->load();
  loadStatuses(1);
  sources->memberList.onNext({member("u1"), member("u2"), member("u3")});
  for (auto modifier : {SelectionModifier::command, SelectionModifier::shift, SelectionModifier::none}) {
    // From the second round on, row 2 is still chosen from the round before. This click moves the
    // choice away, so that the modifier is tried on an unselected row.
    adapter->didInteract(adapter->projectMembers[0], EntityType::projectMember, SelectionModifier::command);
    adapter->didInteract(adapter->projectMembers[2], EntityType::projectMember, modifier);
    int count = 0;
    for (const auto& m : adapter->projectMembers) count += m.state.selected;
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(adapter->projectMembers[2].state.selected);
  }
}

TEST_F(AttributesFixture, ResultDropsMethodsWithoutValuesAndClearingForgets) {
  adapter->load();
  loadStatuses(2);
  adapter->didChangeEntityName("Hel", TextFieldPurpose::translationSearchQuery);
  EXPECT_EQ(adapter->formTranslationValueFilteringMethod, FilteringMethod::equals);
  adapter->didChangeEntityName("", TextFieldPurpose::translationSearchQuery);
  adapter->didSelectScope(FilteringMethod::equals, ApplyFilteringOn::status);
  // This is 400 days after the epoch. Setting a date chooses FilteringMethod::before by itself,
  // just as typing text chose equals above.
  adapter->didSelectDate(platform::docdb::Timestamp{86400 * 400, 0});
  EXPECT_EQ(adapter->formModifiedDateFilteringMethod, FilteringMethod::before);
  // The criteria differ in what they need: a value search without text comes out as none, while a
  // status method stands even with no status selected.
  auto result = adapter->makeTranslationAttributesFiltering();
  EXPECT_EQ(result.valueSearchCriteria.filteringMethod, FilteringMethod::none);  // empty text
  EXPECT_EQ(result.statusCriteria.filteringMethod, FilteringMethod::equals);    // kept with no status
  EXPECT_TRUE(result.statusCriteria.selectedStatus.empty());
  EXPECT_EQ(result.modifiedByCriteria.filteringMethod, FilteringMethod::none);
  EXPECT_EQ(result.modifiedDateCriteria.filteringMethod, FilteringMethod::before);

  const int before = autoApplies;
  adapter->didTapClear();  // no auto-apply, the method stays
  EXPECT_EQ(autoApplies, before);
  // With the date gone the result reports none, although the form still holds its method.
  EXPECT_EQ(adapter->makeTranslationAttributesFiltering().modifiedDateCriteria.filteringMethod, FilteringMethod::none);

  std::vector<std::vector<S>> cleared;
  adapter->clearSectionsRelay.asObservable().subscribe([&](const std::vector<S>& s) { cleared.push_back(s); }).disposed(bag);
  // A title's button clears the sections that belong to it, here the methods and the date, and
  // resets the form's method, which didTapClear left alone.
  adapter->didTapSectionButton(static_cast<int>(S::modifiedDateTitle));
  adapter->didTapSectionButton(static_cast<int>(S::modifiedDateMethods));  // not a title: ignored
  // ASSERT ends the test here if nothing was recorded, since cleared[0] would then read out of
  // bounds.
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0], (std::vector<S>{S::modifiedDateMethods, S::modifiedDateQuery}));
  EXPECT_EQ(adapter->formModifiedDateFilteringMethod, FilteringMethod::none);

  const auto payload = adapter->currentSelectionPayload();
  EXPECT_EQ(payload.entityType, EntityType::translationValue);
  EXPECT_TRUE(payload.first<TranslationAttributesFiltering>());
}

}  // namespace translation_attributes_adapter_tests
}  // namespace tavrine
