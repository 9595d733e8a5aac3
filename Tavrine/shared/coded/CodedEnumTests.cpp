/*
 * Checks the shared raw-value mechanism through a sample of the enumerations built on it, so one
 * failure here can point at either the generic templates or a single table. The lookups run first,
 * then case lists, integer raw values, ordering, JSON decoding and coding keys. The last test
 * covers the text options, which wrap free text and have a separate not-applicable state. Many
 * expectations pin literal stored values, so a changed table entry fails even when encoding and
 * decoding still agree with each other.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "Tavrine/shared/coded/CodedJson.h"
#include "Tavrine/shared/coded/FilteringMethod.h"
#include "Tavrine/shared/coded/FrequentAction.h"
#include "Tavrine/shared/coded/GengoQuoteJobResponseCodingKeys.h"
#include "Tavrine/shared/coded/LogEvent.h"
#include "Tavrine/shared/coded/MachineTranslationProvider.h"
#include "Tavrine/shared/coded/MilestoneNamingStyle.h"
#include "Tavrine/shared/coded/OrgSettingAction.h"
#include "Tavrine/shared/coded/PluralForm.h"
#include "Tavrine/shared/coded/ProgressMessage.h"
#include "Tavrine/shared/coded/SCTranslationCodingKeys.h"
#include "Tavrine/shared/coded/SendGridEmailPayloadCodingKeys.h"
#include "Tavrine/shared/coded/SignUpMethod.h"
#include "Tavrine/shared/coded/SupportedFileVersion.h"
#include "Tavrine/shared/coded/TaskAction.h"
#include "Tavrine/shared/coded/TavrineRole.h"
#include "Tavrine/shared/coded/TextOption.h"

using namespace tavrine;

TEST(CodedEnum, FromRawIsExactAndCaseSensitive) {
  EXPECT_EQ(fromRaw<MilestoneNamingStyle>("majorMinorPatch"), MilestoneNamingStyle::majorMinorPatch);
  // One capital letter, a leading space or an empty text is enough to miss: nothing is trimmed or
  // folded.
  EXPECT_FALSE(fromRaw<MilestoneNamingStyle>("MajorMinorPatch"));
  EXPECT_FALSE(fromRaw<MilestoneNamingStyle>(" majorMinorPatch"));
  EXPECT_FALSE(fromRaw<MilestoneNamingStyle>(""));
  EXPECT_EQ(fromRaw<SupportedFileVersion>("1.2"), SupportedFileVersion::version1_2);
  // The enumerator's C++ name is not accepted where the raw value differs from it.
  EXPECT_FALSE(fromRaw<SupportedFileVersion>("version1_2"));
  EXPECT_EQ(fromRaw<ProgressMessage>("done"), ProgressMessage::done);
  EXPECT_FALSE(fromRaw<ProgressMessage>("Done"));
  EXPECT_EQ(fromRaw<SignUpMethod>("github"), SignUpMethod::github);
  EXPECT_FALSE(fromRaw<SignUpMethod>("GitHub"));
  // Compared letter for letter, so respelling the table entry alone fails here.
  EXPECT_EQ(toRaw(LogEvent::failtureToSignInAnonymously), "failtureToSignInAnonymously");
}

// Lookup searches only the table of the type asked for, so two enumerations can share a case name
// while each rejects the other's raw value.
TEST(CodedEnum, SameCaseNameInTwoEnumsKeepsOwnRawValue) {
  EXPECT_EQ(fromRaw<TaskAction>("955fQdpCZLfMYKx10zsb"), TaskAction::manageApiKeys);
  EXPECT_EQ(fromRaw<OrgSettingAction>("m1Wv1TG1JTZq78f9Je6X"), OrgSettingAction::manageApiKeys);
  EXPECT_FALSE(fromRaw<TaskAction>("m1Wv1TG1JTZq78f9Je6X"));
  EXPECT_FALSE(fromRaw<OrgSettingAction>("955fQdpCZLfMYKx10zsb"));
}

TEST(CodedEnum, AllCasesInDeclarationOrder) {
  // Declaring the result constexpr also proves that allCases can be evaluated at compile time.
  constexpr auto roles = allCases<TavrineRole>();
  ASSERT_EQ(roles.size(), 5u);
  EXPECT_EQ(roles[0], TavrineRole::owner);
  EXPECT_EQ(roles[4], TavrineRole::viewer);
  constexpr auto actions = allCases<FrequentAction>();
  // The count and both ends are pinned, so adding, removing or moving an outer case needs a change
  // here.
  ASSERT_EQ(actions.size(), 9u);
  EXPECT_EQ(actions.front(), FrequentAction::manageTranslations);
  EXPECT_EQ(actions.back(), FrequentAction::manageTerms);
  EXPECT_EQ(fromRaw<FrequentAction>("pjy8BxCHn4RuPVxjUTu4"), FrequentAction::manageTerms);
  EXPECT_FALSE(fromRaw<FrequentAction>("Pjy8BxCHn4RuPVxjUTu4"));
  EXPECT_FALSE(fromRaw<FrequentAction>(""));
  EXPECT_EQ(localizedTitle(FrequentAction::manageTags), "Tags");
  EXPECT_EQ(localizedTitle(FrequentAction::manageTerms), "Manage terms");
}

TEST(CodedEnum, FilteringMethodIntegerRawValues) {
  EXPECT_EQ(fromRaw<FilteringMethod>(34), FilteringMethod::equals);
  // Zero is a real raw value here, not a sign of absence. It is also what toRaw returns for a
  // value without a table row, so such a value would read back as none.
  EXPECT_EQ(fromRaw<FilteringMethod>(0), FilteringMethod::none);
  EXPECT_FALSE(fromRaw<FilteringMethod>(1));
  EXPECT_EQ(nlohmann::json(FilteringMethod::equals).dump(), "34");
  // The identity comes from the table's id column; the raw value of this case is an integer and
  // could not serve as text.
  EXPECT_EQ(identity(FilteringMethod::before), "eaeebc90-5d4c-47ba-b4e1-2f19ade46e7");
  // Pins the id at 35 characters, one fewer than the usual UUID text, so it has to be kept exactly
  // as stored.
  EXPECT_EQ(identity(FilteringMethod::before).size(), 35u);
}

// The built-in comparison uses the enumerators' underlying values, so reordering a declaration can
// change these results without touching a raw value.
TEST(CodedEnum, Ordering) {
  EXPECT_LT(PluralForm::few, PluralForm::many);
  EXPECT_LT(PluralForm::many, PluralForm::other);
  for (auto form : allCases<PluralForm>()) {
    EXPECT_LE(PluralForm::zero, form);
    EXPECT_GE(PluralForm::other, form);
  }
  EXPECT_GT(MachineTranslationProvider::deepl, MachineTranslationProvider::google);
  EXPECT_LT(MachineTranslationProvider::deepl, MachineTranslationProvider::chatgpt);
}

TEST(CodedEnum, JsonDecodingErrors) {
  EXPECT_EQ(nlohmann::json("JTBHmjAf9fIT9aWMgLxD").get<TavrineRole>(), TavrineRole::owner);
  // The enumerator's name is text, so it passes the kind check and fails only at the lookup. The
  // catch is written out because the error's kind must be inspected, not just its type.
  try {
    (void)nlohmann::json("owner").get<TavrineRole>();
    FAIL();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
  }
  try {
    (void)nlohmann::json(3).get<TavrineRole>();
    FAIL();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
  }
  // Digits inside a text are not converted: 34 as an integer would decode to equals, but "34" is
  // rejected before any lookup.
  try {
    (void)nlohmann::json("34").get<FilteringMethod>();
    FAIL();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
  }
}

TEST(CodedEnum, CodingKeys) {
  EXPECT_EQ(stringValue(SendGridEmailPayloadCodingKeys::replyTo), "reply_to");
  EXPECT_EQ(stringValue(SendGridEmailPayloadCodingKeys::templateId), "template_id");
  EXPECT_EQ(stringValue(SendGridEmailPayloadCodingKeys::subject), "subject");
  EXPECT_EQ(stringValue(SCTranslationCodingKeys::translationState), "state");
  // The key called price in code is "credits" in the JSON, and only the latter is recognised.
  EXPECT_EQ(fromRaw<GengoQuoteJobResponseCodingKeys>("credits"), GengoQuoteJobResponseCodingKeys::price);
  EXPECT_FALSE(fromRaw<GengoQuoteJobResponseCodingKeys>("price"));
  EXPECT_FALSE(intValue(SendGridEmailPayloadCodingKeys::from));
  EXPECT_FALSE(codingKeyFromInt<SendGridEmailPayloadCodingKeys>(0));
}

TEST(TextOption, EmptyTextIsNotApplicable) {
  const auto empty = TableNameOption::fromRaw("");
  EXPECT_TRUE(empty.isNotApplicable());
  EXPECT_EQ(empty.rawValue(), "");
  EXPECT_EQ(empty.id(), "w331SWEjKP12H5sOtk56");
  const auto table = TableNameOption::fromRaw("Localizable");
  EXPECT_EQ(table, TableNameOption::hasTableName("Localizable"));
  EXPECT_EQ(table.rawValue(), "Localizable");
  // The id joins a fixed prefix, " - " and the text, so options with different names get different
  // ids.
  EXPECT_EQ(table.id(), "xfXop3XbkS2g6Tv7J7Pa - Localizable");

  EXPECT_EQ(DelimiterOption::hasDelimiter(""), DelimiterOption::notApplicable());
  // Equal values must hash alike, or unordered containers would hold both spellings of not
  // applicable.
  EXPECT_EQ(std::hash<DelimiterOption>()(DelimiterOption::hasDelimiter("")),
            std::hash<DelimiterOption>()(DelimiterOption::notApplicable()));
  EXPECT_NE(DelimiterOption::hasDelimiter(";"), DelimiterOption::hasDelimiter(","));
}
