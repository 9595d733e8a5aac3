/*
 * Checks that the session joins the selected project and the signed-in user into one ImportContext
 * and sends another when the project changes. The stub's relays drive it, and the subscription
 * collects each context in seen.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/import/adapters/UserSettingsImportSession.h"
#include "Tavrine/modules/import/adapters/ImportSettingsStub.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DisposeBag.h"

namespace tavrine {
namespace import_session_tests {

namespace rx = platform::rx;

using Settings = test::ImportSettingsStub;

TEST(UserSettingsImportSession, FollowsProjectAndUser) {
  auto settings = std::make_shared<Settings>();
  ProjectViewModel project;
  project.id = "p1";
  project.organizationId = "o1";
  project.baseLanguage = KnownLanguage::makeUnknown();
  settings->project.accept(project);
  UserViewModel user;
  user.id = "u1";
  settings->user.accept(user);

  UserSettingsImportSession session(settings);
  std::vector<ImportContext> seen;
  rx::DisposeBag bag;
  session.currentContext().subscribe([&](const ImportContext& c) { seen.push_back(c); }).disposed(bag);
  // Both relays were filled before the subscription, so exactly one context must arrive while
  // subscribing.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].projectId, "p1");
  EXPECT_EQ(seen[0].organizationId, "o1");
  EXPECT_EQ(seen[0].userId, "u1");
  EXPECT_FALSE(seen[0].baseLanguage);  // an unknown base language is none

  project.id = "p2";
  // Unlike an unknown language, "all languages" has to come through as a base language.
  project.baseLanguage = KnownLanguage::makeAllLanguages();
  settings->project.accept(project);
  // One accept must bring exactly one context, with the user carried over.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].projectId, "p2");
  ASSERT_TRUE(seen[1].baseLanguage);
  EXPECT_EQ(seen[1].userId, "u1");
}

}  // namespace import_session_tests
}  // namespace tavrine
