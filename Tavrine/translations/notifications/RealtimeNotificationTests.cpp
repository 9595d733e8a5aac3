/*
 * Runs the notification logic against two fakes whose answers depend on simple facts: text length,
 * the word "bad", the locale and the user. The helpers value and row build inputs, and the fixture
 * supplies a context with one English singular base value. The tests cover the texts chosen,
 * change detection across successive states, rows that must stay as they are, batches with a
 * repeated id, and the reload rule.
 */
#include "Tavrine/translations/notifications/RealtimeNotification.h"

#include <gtest/gtest.h>

#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {
namespace realtime_notification_tests {

using Status = UserInteractionStatus;

// Texts chosen by the test: the count over the limit, an issue for "bad".
class FakeDetector : public TranslationErrorDetector {
 public:
  std::optional<AttributedText> characterCountText(const TranslationValueViewModel& value, bool showWithinLimit,
                                                   std::int64_t limit) const override {
    if (limit <= 0) return std::nullopt;
    // Strictly greater: with limit 5, "short" (5 bytes) is within it, while "too long" (8 bytes)
    // yields "8 of 5".
    const bool over = static_cast<std::int64_t>(value.phrase.string.size()) > limit;
    if (!over && !showWithinLimit) return std::nullopt;
    return AttributedText(std::to_string(value.phrase.string.size()) + " of " + std::to_string(limit));
  }
  std::optional<AttributedText> glossaryTermText(const TranslationValueViewModel& value, const TranslationValueViewModel&,
                                                 const std::vector<TermViewModel>&) const override {
    if (value.phrase.string.find("bad") == std::string::npos) return std::nullopt;
    return AttributedText("term issue");
  }
};

class FakeTasks : public TaskStatusTracker {
 public:
  bool isPartOfPendingTask(const std::string&, const TranslationValueViewModel& value,
                           const std::string& userId) const override {
    // Both conditions must hold, so tests can switch the task text off by changing either the user
    // or the locale.
    return userId == "assignee" && value.localeId == "de";
  }
};

TranslationValueViewModel value(const char* localeId, PluralForm form, const char* text) {
  TranslationValueViewModel v;
  v.localeId = localeId;
  // The language has to be set, because the search for the primary base value reads the singular
  // form through it.
  v.language = LanguageProviderImpl::shared().languageForStoredLocaleId(localeId);
  v.pluralForm = form;
  v.phrase = AttributedText(text);
  return v;
}

// The form is fixed to "one", so two rows of the same locale share an id. Selected is set to true
// to reveal a result that fails to carry over the rest of the state.
TranslationAndItsState row(const char* localeId, const char* text, Status status = Status::interactionEnabled,
                           std::optional<TranslationNotificationViewModel> notification = std::nullopt) {
  UiState state;
  state.userInteractionStatus = status;
  state.selected = true;
  state.notification = std::move(notification);
  return {value(localeId, PluralForm::one, text), state};
}

class RealtimeNotificationTest : public ::testing::Test {
 protected:
  NotificationContext context(std::int64_t limit = 5, const char* user = "someone") const {
    // With the within-limit display off, the fake detector returns a count only for a text over
    // the limit.
    return {"key-1", {value("en", PluralForm::one, "Hello")}, {}, user, false, limit};
  }
  RealtimeNotificationImpl notifications{std::make_shared<FakeDetector>(), std::make_shared<FakeTasks>()};
};


TEST_F(RealtimeNotificationTest, WhatTheNotificationHolds) {
  // The last row triggers all three texts at once: "bad and long" has 12 characters against a
  // limit of 5, contains "bad", and belongs to the assignee's German task.
  const struct {
    const char* text;
    const char* locale;
    std::int64_t limit;
    const char* user;
    bool count, terms, task;
  } cases[] = {
      {"short", "fr", 5, "someone", false, false, false},
      {"too long", "fr", 5, "someone", true, false, false},
      {"too long", "fr", 0, "someone", false, false, false},
      {"bad", "fr", 5, "someone", false, true, false},
      {"ok", "de", 5, "assignee", false, false, true},
      {"ok", "de", 5, "someone", false, false, false},  // another user's task
      {"bad and long", "de", 5, "assignee", true, true, true},
  };
  for (const auto& c : cases) {
    const auto [state, changed] = notifications.refreshNotification(row(c.locale, c.text), context(c.limit, c.user));
    const bool any = c.count || c.terms || c.task;
    // Rows start without a notification, so having any text is the same as having changed.
    EXPECT_EQ(changed, any) << c.text;
    // This has to be a fatal assertion, as the checks below dereference the notification.
    ASSERT_EQ(state.notification.has_value(), any) << c.text;
    EXPECT_TRUE(state.selected);
    if (!any) continue;
    EXPECT_EQ(state.notification->characterCountInfo.has_value(), c.count) << c.text;
    EXPECT_EQ(state.notification->termsErrorInfo.has_value(), c.terms) << c.text;
    EXPECT_EQ(state.notification->completeTaskInstructions.has_value(), c.task) << c.text;
    EXPECT_EQ(state.notification->taskButtonTitle.has_value(), c.task) << c.text;
    if (c.task) {
      EXPECT_EQ(*state.notification->taskButtonTitle, "Complete");
      EXPECT_EQ(state.notification->completeTaskInstructions->runs.at(0).value, "subheadline");
    }
  }
}

TEST_F(RealtimeNotificationTest, ChangesAndKeptRows) {
  // Recomputing an unchanged value reports no change.
  const auto [first, changed] = notifications.refreshNotification(row("fr", "too long"), context());
  ASSERT_TRUE(changed);
  auto again = row("fr", "too long");
  // Feeds the computed state back in, as if the row already showed "8 of 5".
  again.state = first;
  EXPECT_FALSE(notifications.refreshNotification(again, context()).second);
  // Going back within the limit removes it: a change.
  auto shorter = row("fr", "ok");
  shorter.state = first;
  const auto [cleared, clearedChanged] = notifications.refreshNotification(shorter, context());
  EXPECT_TRUE(clearedChanged);
  EXPECT_FALSE(cleared.notification);

  // Rows in other modes keep whatever they show.
  for (const auto status : {Status::displayOnlyMode, Status::pendingTranslation, Status::pendingTask,
                            Status::featureUnavailability, Status::notAllowed}) {
    // A recomputation would produce "12 of 5" in place of the stored "8 of 5", so an equal state
    // proves that the row was skipped.
    const auto kept = row("fr", "far too long", status, first.notification);
    const auto [state, moved] = notifications.refreshNotification(kept, context());
    EXPECT_EQ(state, kept.state);
    EXPECT_FALSE(moved);
  }
  // Missing permissions do not stop the refresh, unlike the modes above.
  EXPECT_TRUE(notifications.refreshNotification(row("fr", "too long", Status::insufficientPermissions), context()).second);
}

TEST_F(RealtimeNotificationTest, WithoutAPrimaryBaseValueNothingChanges) {
  auto noPrimary = context();
  // English has "one" as its singular form, so a lone "other" value does not count as primary.
  noPrimary.baseValues = {value("en", PluralForm::other, "Hellos")};
  ::testing::internal::CaptureStdout();
  const auto [state, changed] = notifications.refreshNotifications({row("fr", "too long"), row("de", "too long")}, noPrimary);
  // The line is printed once for each row that reaches the search, hence twice for two rows.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "base translation does not have primary value\nbase translation does not have primary value\n");
  EXPECT_FALSE(changed);
  EXPECT_FALSE(state.at("fr|~|one").notification);

  // The two French rows share the id "fr|~|one". The first, "ok", gives no notification and the
  // last one does, so the result shows which was kept.
  const auto [all, anyChanged] =
      notifications.refreshNotifications({row("fr", "ok"), row("de", "too long"), row("fr", "too long")}, context());
  EXPECT_TRUE(anyChanged);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all.at("fr|~|one").notification);  // the later value of the id wins
  EXPECT_TRUE(notifications.refreshNotifications({}, context()).first.empty());
}

TEST(TranslationNotificationUpdatePathTest, ReloadOnlyWhenTheShapeStays) {
  // The first two hold one text each but of different kinds, and the third holds both, which
  // separates a comparison by count from one by kind.
  TranslationNotificationViewModel one{AttributedText("a"), std::nullopt, std::nullopt, std::nullopt};
  TranslationNotificationViewModel otherOne{std::nullopt, AttributedText("b"), std::nullopt, std::nullopt};
  TranslationNotificationViewModel two{AttributedText("a"), AttributedText("b"), std::nullopt, std::nullopt};
  EXPECT_TRUE(TranslationNotificationUpdatePath::reloads(one, otherOne));
  EXPECT_FALSE(TranslationNotificationUpdatePath::reloads(one, two));
  EXPECT_FALSE(TranslationNotificationUpdatePath::reloads(std::nullopt, one));
  EXPECT_FALSE(TranslationNotificationUpdatePath::reloads(one, std::nullopt));
}

}  // namespace realtime_notification_tests
}  // namespace tavrine
