/*
 * Pins down the behaviour of the kit's coded enumerations, value types and search helpers using
 * plain values, with no widget created. Each test builds its own data and shares nothing with the
 * others, so they can run in any order. The checks are EXPECTs, so one failure still lets the rest
 * of its test report. Many expected values are exact texts or raw codes, so rewording a
 * description or renumbering a case shows up here.
 */
#include <gtest/gtest.h>

#include "Tavrine/ui_kit/ActiveItemContainer.h"
#include "Tavrine/ui_kit/CallToAction.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/ui_kit/SearchMatching.h"
#include "Tavrine/ui_kit/ThreeChoiceViewModel.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/ViewSection.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/ui_kit/WizardStepAndState.h"
#include "Tavrine/ui_kit/ColumnPosition.h"
#include "Tavrine/ui_kit/SelectionStyle.h"
#include "Tavrine/ui_kit/TextFieldPurpose.h"
#include "Tavrine/shared/coded/UnknownBoolean.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

using namespace tavrine;
using platform::ui::AnyHashable;

TEST(CodedValues, RawValuesMatchExactlyAndOutOfRangeGivesNothing) {
  EXPECT_EQ(fromRaw<EntityType>(140), EntityType::gitIntegration);
  EXPECT_EQ(fromRaw<EntityType>(148), EntityType::apiKey);
  // None of these three numbers belongs to a case, so a gap such as 9 gives an empty optional just
  // as a number past the end does; the streamed raw value tells which one failed.
  for (int raw : {0, 9, 1000}) EXPECT_FALSE(fromRaw<EntityType>(raw)) << raw;
  EXPECT_EQ(fromRaw<TransactionMode>(3), TransactionMode::createOrUpdate);
  EXPECT_FALSE(fromRaw<TransactionMode>(4));
  EXPECT_EQ(fromRaw<ViewPurpose>(2), ViewPurpose::update);
  EXPECT_FALSE(fromRaw<ViewPurpose>(3));
  EXPECT_EQ(fromRaw<ViewWorkflow>("manageEntity"), ViewWorkflow::manageEntity);
  // Text codes match by exact case: a capital M is enough to find nothing.
  EXPECT_FALSE(fromRaw<ViewWorkflow>("ManageEntity"));
  EXPECT_FALSE(fromRaw<ViewWorkflow>(""));
  EXPECT_EQ(fromRaw<WizardStep>(25), WizardStep::fileDeliveryOptions);
  // notAStep is a real case with its own code, 21, unlike 27, which yields no value at all.
  EXPECT_EQ(fromRaw<WizardStep>(21), WizardStep::notAStep);
  EXPECT_FALSE(fromRaw<WizardStep>(27));
  // The first and last entries fix the order of allCases as well as its ends.
  EXPECT_EQ(allCases<WizardStep>().front(), WizardStep::chooseFileFormat);
  EXPECT_EQ(allCases<WizardStep>().back(), WizardStep::fileDeliveryOptions);
  // A case may have an empty name, so an empty string here does not mean the step is unknown.
  EXPECT_EQ(name(WizardStep::endWizard), "");
  EXPECT_EQ(fromRaw<CallToAction>(10), CallToAction::unexpectedError);
  EXPECT_FALSE(fromRaw<CallToAction>(11));
  EXPECT_EQ(fromRaw<TextFieldPurpose>("emailOrPhone"), TextFieldPurpose::emailOrPhone);
  EXPECT_FALSE(fromRaw<TextFieldPurpose>("emailorphone"));
  EXPECT_FALSE(dummySectionFromRaw(1));
  EXPECT_EQ(ViewSectionTraits<DummySection>::allCases().size(), 1u);
  EXPECT_EQ(name(LoadingMessage::hideWithSuccess), "hideWithSuccess");
  EXPECT_FALSE(localizedText(LoadingMessage::hide));
  EXPECT_EQ(message(CallToAction::noActionRequired), "");
  EXPECT_EQ(iconName(CallToAction::noSelection), "");
}

TEST(EntityPayload, EqualByValueAndDescribesItself) {
  EntityPayload a{{AnyHashable(std::string("tag-1"))}, EntityType::language, FilteringMethod::none, std::nullopt,
                  WizardStep::notAStep, NavigationIntent::notApplicable, TransactionMode::createOrUpdate, false};
  EntityPayload b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  // Only the requester changes, so the inequality rests on that field alone; a keeps its empty
  // requester, which the text below prints as nil.
  b.requester = AnyHashable(3);
  EXPECT_NE(a, b);
  const std::string text = a.debugDescription();
  EXPECT_NE(text.find(", requester: nil"), std::string::npos);
  // The language type prints as nothing, leaving the label followed directly by the comma.
  EXPECT_NE(text.find(", entityType: , filteringMethod: "), std::string::npos);
  EXPECT_NE(text.find(", isEphemeral: false"), std::string::npos);
  EXPECT_EQ(*a.first<std::string>(), "tag-1");
  // first returns a pointer, null when the payload holds no items, so callers must test it before
  // dereferencing.
  EXPECT_EQ(EntityPayload{}.first<std::string>(), nullptr);
}

TEST(ActiveItemContainer, SingleSelectionReplacesAndDescriptionsFollowTheMode) {
  ActiveItemContainer single({}, false);
  EXPECT_EQ(single.description(), "no selected item");
  single.add("a");
  // In single mode the second add pushes out the first: a, then b, leaves b.
  single.add("b");
  EXPECT_EQ(single.description(), "selected item: b");
  ActiveItemContainer multi;
  EXPECT_EQ(multi.description(), "no selected items");
  // Adding b, a, b leaves two entries, described as a then b: the repeat is dropped and the order
  // of adding does not show.
  for (const char* id : {"b", "a", "b"}) multi.add(id);
  EXPECT_EQ(multi.description(), "selected items: [\"a\", \"b\"]");
  // The mode counts in equality even when the items are the same.
  EXPECT_NE(ActiveItemContainer({"x"}, true), ActiveItemContainer({"x"}, false));
}

TEST(ValueTypes, EqualityCoversEveryField) {
  CellSelection a{{0, 1}, true, SelectionStyle::userInitiated, false, std::nullopt};
  CellSelection b = a;
  b.selectionStyle = SelectionStyle::programmatic;
  EXPECT_NE(a, b);
  // Unequal values may share a hash in general; this holds because the selection style feeds into
  // it.
  EXPECT_NE(std::hash<CellSelection>()(a), std::hash<CellSelection>()(b));
  UiState s1, s2;
  s2.displayTagColor = true;
  EXPECT_NE(s1, s2);
  EXPECT_NE((WizardStepAndState{WizardStep::dueDate, false, false}), (WizardStepAndState{WizardStep::dueDate, false, true}));
  ThreeChoiceViewModel t("t", {"a", "b", "c"}, {}, 0, false, UserInteractionStatus::interactionEnabled);
  EXPECT_NE(t.choice0Identifier, t.choice1Identifier);
  // Alters a copy instead of building a second model, so the interaction status is the one field
  // set differently.
  ThreeChoiceViewModel u = t;
  u.userInteractionStatus = UserInteractionStatus::notAllowed;
  EXPECT_NE(t, u);
}

TEST(SearchMatching, TrimsSplitsAndMatchesWithoutCase) {
  // Spaces and tabs go from both ends, while the one between the words stays.
  EXPECT_EQ(trimSpacesAndTabs(" \tab cd\t "), "ab cd");
  EXPECT_EQ(splitIntoWords("ab cd"), (std::vector<std::string>{"ab", "cd"}));
  // Two spaces and a tab act as one break, and the trailing space adds no empty word.
  EXPECT_EQ(splitIntoWords("ab  \tcd "), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_TRUE(localizedCaseInsensitiveContains("Straße ABcd", "abcd"));
  // Case folding has to reach beyond ASCII, or É and é would not match.
  EXPECT_TRUE(localizedCaseInsensitiveContains("ÉCOLE", "école"));
  EXPECT_FALSE(localizedCaseInsensitiveContains("abc", "abd"));
}
