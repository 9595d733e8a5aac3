/*
 * Checks the codes, equality, hash, casts and messages of TavrineError. The message tests share a
 * fixture that swaps the process's main string table for a small one with bare templates, then
 * puts the built-in table back. The last test expands the case rows themselves and looks up their
 * string keys in the built-in table.
 */
#include "Tavrine/shared/TavrineError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <algorithm>
#include <unordered_set>

#include "platform/strings/StringTableImpl.h"

using tavrine::TavrineError;

TEST(TavrineError, CodesPerCase) {
  EXPECT_EQ(TavrineError::cannotDownloadTags("x").code(), 1001);
  EXPECT_EQ(TavrineError::cannotDeleteApiKey("x").code(), 4004);
  // Two cases may share a code, as these two share 2904, so a code alone does not identify its
  // case.
  EXPECT_EQ(TavrineError::cannotDeleteThread("x").code(), 2904);
  EXPECT_EQ(TavrineError::cannotDeleteMessage("x").code(), 2904);
  EXPECT_EQ(TavrineError::cannotUpdateMilestoneDesignation("x").code(), 1705);
  EXPECT_EQ(TavrineError::unexpectedErrorDuringSignin().code(), 3401);
  EXPECT_EQ(TavrineError::googleAccessTokenNotAvailable().code(), 3409);
  EXPECT_EQ(TavrineError::genericFileCannotBeSavedError().code(), 5065);
  EXPECT_EQ(TavrineError::noKeysEligibleForQuote().code(), 9209);
  // what() returns a C string, so the characters are compared rather than the pointers.
  EXPECT_STREQ(TavrineError::jobCanceled().what(), "TavrineError.jobCanceled (5021)");
}

TEST(TavrineError, EqualityHashAndCast) {
  const auto a = TavrineError::cannotReadProject("one");
  EXPECT_EQ(a, TavrineError::cannotReadProject("one"));
  EXPECT_EQ(std::hash<TavrineError>()(a), std::hash<TavrineError>()(TavrineError::cannotReadProject("one")));
  EXPECT_NE(a, TavrineError::cannotReadProject("two"));
  // The same payload under another case is a different error.
  EXPECT_NE(a, TavrineError::cannotReadTag("one"));
  // An absent payload is not equal to an empty one, although both carry no visible text.
  EXPECT_NE(TavrineError::remoteFileDoesNotExist(), TavrineError::remoteFileDoesNotExist(""));

  const auto cast = tavrine::castToTavrineError(std::make_exception_ptr(TavrineError::fileCannotBeWrittenToLocalDisk("p", "i")));
  ASSERT_TRUE(cast);
  EXPECT_EQ(*cast, TavrineError::fileCannotBeWrittenToLocalDisk("p", "i"));
  EXPECT_EQ(cast->second(), "i");
  // Another exception type and a null pointer both give an empty result instead of throwing.
  EXPECT_FALSE(tavrine::castToTavrineError(std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_FALSE(tavrine::castToTavrineError(std::exception_ptr()));
}

namespace {

// Templates that show their arguments plainly, so the assembly is visible.
class MessageTest : public testing::Test {
 protected:
  // The table is global to the process, so it must be set before a message is assembled;
  // errorDescription reads it at each call.
  void SetUp() override {
    auto strings = std::make_shared<platform::strings::InMemoryStrings>();
    strings->set("additional_information_with_info", "info: %@");
    strings->set("error_code_with_number", "code %d");
    strings->set("error_while_downloading_entities", "cannot download %@");
    strings->set("error_while_reading_entity", "cannot read %@");
    // The plural and singular words are capitalised, which lets a test see whether the message
    // lowered them.
    strings->set("title_tags", "Tags");
    strings->set("common_tag", "Tag");
    strings->set("unexpected_error_during_signin", "sign-in failed (%d)");
    strings->set("error_while_removing_previous_file_from_disk", "cannot remove %@");
    strings->set("deleted_key_with_the_same_id", "deleted key %@");
    strings->set("base_project_language_not_supported_by_google", "%@ lacks the language");
    platform::strings::setMainStrings(strings);
  }
  // Without this, later tests in the same process would read these bare templates.
  void TearDown() override { platform::strings::setMainStrings(platform::strings::StringTableImpl::builtIn()); }
};

}  // namespace

TEST_F(MessageTest, EntityGroups) {
  // The plural "Tags" is lowered inside the sentence, then the payload and the code follow on
  // lines of their own.
  EXPECT_EQ(TavrineError::cannotDownloadTags("offline").errorDescription(), "cannot download tags\ninfo: offline\ncode 1001");
  // The singular "Tag" keeps its capital, and the empty payload still gets its info line.
  EXPECT_EQ(TavrineError::cannotReadTag("").errorDescription(), "cannot read Tag\ninfo: \ncode 1002");
}

TEST_F(MessageTest, InfoRules) {
  // Main text and code always; the info line when the rule allows it.
  const auto lines = [](const TavrineError& e) {
    // Tells three lines from two by looking for the info line, not by counting line breaks; a
    // payload such as " \n " contains a break itself.
    return e.errorDescription().find("\ninfo: ") == std::string::npos ? 2 : 3;
  };
  // The same blank payload is dropped under this case's rule and shown under the next one's, which
  // refuses only an empty text.
  EXPECT_EQ(lines(TavrineError::appleIdSignInError(" \n ")), 2);
  EXPECT_EQ(lines(TavrineError::errorWhileSendingInviteEmail(" \n ")), 3);
  EXPECT_EQ(lines(TavrineError::errorWhileSendingInviteEmail("")), 2);
  EXPECT_EQ(lines(TavrineError::exportTemplateUsedForGitIntegrationHasBeenDeleted()), 2);
  EXPECT_EQ(lines(TavrineError::exportTemplateUsedForGitIntegrationHasBeenDeleted("  ")), 2);
  EXPECT_EQ(lines(TavrineError::exportTemplateUsedForGitIntegrationHasBeenDeleted("gone")), 3);
  // Here presence alone decides: "" yields an info line and an absent text yields none.
  EXPECT_EQ(lines(TavrineError::remoteFileDoesNotExist("")), 3);
  EXPECT_EQ(lines(TavrineError::remoteFileDoesNotExist()), 2);
  // This case never shows its payload, though the error still carries it.
  EXPECT_EQ(lines(TavrineError::firestoreQuery("hidden")), 2);
  // With two payload texts, the first fills the sentence and the second the info line.
  EXPECT_EQ(TavrineError::previousFileCannotBeRemovedFromLocalDisk("a/b.png", "busy").errorDescription(),
            "cannot remove a/b.png\ninfo: busy\ncode 5060");
  EXPECT_EQ(TavrineError::cannotRecreateDeletedTranslationKey("k1").errorDescription(), "deleted key %@\ncode 2606");
}

TEST_F(MessageTest, FormattedCodesAndProviders) {
  // The code appears twice: as the argument of the main text and on the closing line.
  EXPECT_EQ(TavrineError::unexpectedErrorDuringSignin().errorDescription(), "sign-in failed (3401)\ncode 3401");
  EXPECT_EQ(TavrineError::googleAccessTokenNotAvailable().errorDescription(), "sign-in failed (3409)\ncode 3409");
  EXPECT_EQ(TavrineError::deeplBaseProjectLanguageNotSupported().errorDescription(),
            "DeepL Translate lacks the language\ncode 8611");
  // An exception of another type shows its own text, without a code line.
  EXPECT_EQ(tavrine::localizedDescription(std::make_exception_ptr(std::runtime_error("plain"))), "plain");
}

TEST(TavrineErrorTexts, EveryKeyHasAnEnglishText) {
  // Reads the built-in table directly, so the result does not depend on which main table is set.
  const auto table = platform::strings::StringTableImpl::builtIn();
  std::vector<std::string> keys = {"additional_information_with_info", "error_code_with_number", "common_error",
                                   "common_learn_more", "invalid_svg_image", "invalid_pdf_document"};
// Each row adds its message key. For PluralLower and Singular it adds argText too, since that is a
// second key; for the other kinds argText is not looked up and would fail the check.
#define X(name, shape, code, key, arg, argText, ...) \
  keys.push_back(key);                                \
  if (std::string_view(#arg) == "PluralLower" || std::string_view(#arg) == "Singular") keys.push_back(argText);
#include "Tavrine/shared/TavrineErrorCases.def"
#undef X
  // Checking goes on after a missing key, so one run names them all.
  for (const auto& key : keys) EXPECT_TRUE(table->contains(key)) << key;
}
