// The assign-users step's rules: rows by locale id, a picker's choice replaces a
// row's member only for a row the table has, the form is valid once every row
// has a member, and the pairs reported are those with a member.
#include <gtest/gtest.h>

#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/tasks/adapters/LangAssignmentAdapter.h"
#include "Tavrine/tasks/adapters/TaskAdapterTestSupport.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {
namespace lang_assignment_adapter_tests {

namespace rx = platform::rx;
using platform::ui::AnyHashable;

KnownLanguage language(const std::string& localeId) {
  return LanguageProviderImpl::makeKnownLanguage(localeId, SupportedBaseLanguage::Unsupported);
}

ProjectMemberViewModel person(const std::string& userId) {
  auto m = ProjectMemberViewModel::initEmpty();
  m.id = "m-" + userId;
  m.userId = userId;
  m.firstName = userId;
  return m;
}

EntityPayload pick(const std::optional<TempLangAssignmentViewModel>& requester, std::vector<AnyHashable> data) {
  EntityPayload p;
  if (requester) p.requester = AnyHashable(*requester);
  p.data = std::move(data);
  p.entityType = EntityType::projectMember;
  return p;
}

class LangAssignmentAdapterTest : public ::testing::Test {
 protected:
  std::shared_ptr<LangAssignmentAdapter> adapter = std::make_shared<LangAssignmentAdapter>(
      rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance(),
      std::make_shared<test::TaskFormPermissions>(), std::make_shared<test::TaskFormSettings>(), nullptr);
  std::vector<ValidForm> validity;
  int reloads = 0;
  void SetUp() override {
    adapter->validFormRelay().asObservable().subscribe([this](const ValidForm& v) { validity.push_back(v); });
    adapter->reloadViewRelay.asObservable().subscribe([this](bool) { ++reloads; });
    adapter->bindForm();
  }
  std::vector<std::string> shownLocales() {
    std::vector<std::string> out;
    for (const auto& item : adapter->items(LangAssignmentSection::assignments))
      out.push_back(item.as<TempLangAssignmentViewModel>()->language.localeId);
    return out;
  }
};

TEST_F(LangAssignmentAdapterTest, RowsSortByLocaleIdAndALaterRowForALanguageWins) {
  EXPECT_EQ(adapter->workflow(), ViewWorkflow::createLinkedEntity);
  adapter->setAssignments({{language("fr"), std::nullopt}, {language("en_US"), person("ann").lite()},
                           {language("de"), std::nullopt}, {language("en_US"), std::nullopt}});
  EXPECT_EQ(shownLocales(), (std::vector<std::string>{"de", "en_US", "fr"}));
  EXPECT_FALSE(adapter->rows()[1].member);  // the later en_US row
  // Rows not given again stay.
  adapter->setAssignments({{language("it"), std::nullopt}});
  EXPECT_EQ(adapter->rows().size(), 4u);
  EXPECT_EQ(adapter->reuseIdentifier({0, 0}), "LangAssignmentCell");
}

TEST_F(LangAssignmentAdapterTest, APickReplacesTheMemberOnlyForARowTheTableHas) {
  const TempLangAssignmentViewModel fr{language("fr"), std::nullopt}, de{language("de"), person("bo").lite()};
  adapter->setAssignments({fr, de});
  adapter->validateForm();
  ASSERT_FALSE(validity.empty());
  EXPECT_FALSE(validity.back().isFormValid);  // fr has nobody yet

  const int before = reloads;
  // No requester, a language the table lacks, an empty choice, a choice of another type: nothing.
  adapter->entitySelectionSubject.onNext(pick(std::nullopt, {AnyHashable(person("ann"))}));
  adapter->entitySelectionSubject.onNext(pick(TempLangAssignmentViewModel{language("ja"), std::nullopt},
                                              {AnyHashable(person("ann"))}));
  adapter->entitySelectionSubject.onNext(pick(fr, {}));
  adapter->entitySelectionSubject.onNext(pick(fr, {AnyHashable(std::string("ann"))}));
  EXPECT_EQ(reloads, before);
  EXPECT_FALSE(adapter->rows()[1].member);

  adapter->entitySelectionSubject.onNext(pick(fr, {AnyHashable(person("ann"))}));
  EXPECT_EQ(reloads, before + 1);
  EXPECT_TRUE(validity.back().isFormValid);
  // Replacing keeps the row: the member changes, the language and the order stay.
  adapter->entitySelectionSubject.onNext(pick(de, {AnyHashable(person("cy"))}));
  const auto pairs = adapter->assignments();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].language.localeId, "de");
  EXPECT_EQ(pairs[0].member.userId, "cy");
  EXPECT_EQ(pairs[1].member.userId, "ann");
  // Picking the member already there still reloads.
  adapter->entitySelectionSubject.onNext(pick(de, {AnyHashable(person("cy"))}));
  EXPECT_EQ(reloads, before + 3);
}

TEST_F(LangAssignmentAdapterTest, NoRowsIsValidAndOnlyAssignedRowsAreReported) {
  adapter->validateForm();
  EXPECT_TRUE(validity.back().isFormValid);
  adapter->setAssignments({{language("fr"), std::nullopt}, {language("de"), person("bo").lite()}});
  const auto pairs = adapter->assignments();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].language.localeId, "de");

  // A click on a row asks for the picker, with the row; another entity asks nothing.
  std::vector<std::string> asked;
  adapter->langAssignmentRelay.asObservable().subscribe(
      [&](const std::pair<TempLangAssignmentViewModel, QWidget*>& r) { asked.push_back(r.first.language.localeId); });
  adapter->didRequestActionsOnEntity(AnyHashable(adapter->rows()[0]), EntityType::projectMember, nullptr);
  adapter->didRequestActionsOnEntity(AnyHashable(std::string("de")), EntityType::projectMember, nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{"de"});
}

}  // namespace lang_assignment_adapter_tests
}  // namespace tavrine
