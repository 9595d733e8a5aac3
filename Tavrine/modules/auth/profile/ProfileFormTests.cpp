#include <gtest/gtest.h>

#include "Tavrine/modules/auth/profile/ProfileForm.h"
#include "Tavrine/scope/UserSettingsProviderAdapter.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

using namespace profile_field;

TEST(ProfileForm, SegmentChecksAndMessages) {
  ProfileForm form;
  form.store(firstName, "  A ");
  form.store(lastName, " Lovelace ");
  EXPECT_EQ(form.formUserFirstName, "A");
  EXPECT_FALSE(form.isValid(ProfileSegment::updateUserName));
  form.checkField(firstName, true);  // leaving the field records its message
  EXPECT_TRUE(form.isEditing);
  EXPECT_EQ(form.messageText(ProfileSegment::updateUserName), platform::strings::localized("first_name_is_not_valid"));
  form.store(firstName, "Ad");
  form.checkField(firstName, false);  // typing clears it
  EXPECT_EQ(form.messageText(ProfileSegment::updateUserName), "");
  EXPECT_TRUE(form.isValid(ProfileSegment::updateUserName));
  form.checkField(currentEmail, true);
  EXPECT_FALSE(form.isEditing);

  form.activeProfileSegment = ProfileSegment::updateUserPassword;
  form.store(currentPassword, "1234567");
  form.store(newPassword, "abcdefgh");
  form.store(confirmNewPassword, " abcdefgh ");
  EXPECT_FALSE(form.isValid(ProfileSegment::updateUserPassword));
  form.store(currentPassword, "12345678");
  EXPECT_TRUE(form.isValid(ProfileSegment::updateUserPassword));
  form.checkField(currentPassword, true);
  form.store(confirmNewPassword, "other");
  form.checkField(confirmNewPassword, true);
  EXPECT_EQ(form.messageText(ProfileSegment::updateUserPassword),
            platform::strings::localized("your_passwords_do_not_match"));

  form.store(newEmail, "  New Address ada@Example.org ");
  EXPECT_EQ(form.formNewEmail, "new address ada@example.org");
  form.store(currentPasswordForNewEmail, "12345678");
  EXPECT_TRUE(form.isValid(ProfileSegment::updateUserEmail));
  form.store(newEmail, "ada@example");
  EXPECT_FALSE(form.isValid(ProfileSegment::updateUserEmail));
  EXPECT_TRUE(form.isValid(ProfileSegment::updatePhoneNumber));
  EXPECT_EQ(form.messageText(ProfileSegment::updatePhoneNumber), "");

  form.formNewPhone = " (555) 123-4567 ";
  form.normalise();
  EXPECT_EQ(form.formNewPhone, "5551234567");
}

TEST(ProfileForm, UpdatedUserKeepsWhatTheSegmentDoesNotChange) {
  ProfileForm form;
  form.formUserFirstName = "Ada";
  form.formUserLastName = "King";
  form.formNewEmail = "ada@example.org";
  UserViewModel user;
  user.id = "u1";
  user.firstName = "Old";
  user.email = "old@example.com";
  user.isAnonymous = true;
  user.isTestUser = true;
  user.languagePreference = "fr";
  const auto named = form.buildUpdatedUser(user, ProfileSegment::updateUserName, "editor", false);
  EXPECT_EQ(named.firstName, "Ada");
  EXPECT_EQ(named.email, "old@example.com");
  EXPECT_TRUE(named.isTestUser);
  EXPECT_EQ(named.languagePreference, "fr");
  EXPECT_EQ(named.modifiedBy, "editor");
  const auto linked = form.buildUpdatedUser(user, ProfileSegment::linkEmail, "editor", false);
  EXPECT_EQ(linked.email, "ada@example.org");
  EXPECT_FALSE(linked.isAnonymous);
  const auto emailed = form.buildUpdatedUser(user, ProfileSegment::updateUserEmail, "editor", false);
  EXPECT_EQ(emailed.firstName, "Old");
  EXPECT_TRUE(emailed.isAnonymous);
}

// The list adapters' scope reads the preference streams as they are.
struct SettingsStreams {
  const platform::rx::ReplaySubject<OrganizationViewModel> observableSelectedOrganization{1};
  const platform::rx::ReplaySubject<std::map<std::string, OrganizationViewModel>> observableAllOrganizations{1};
  const platform::rx::ReplaySubject<std::map<std::string, std::vector<ProjectViewModel>>> observableAllProjects{1};
  const platform::rx::ReplaySubject<UserViewModel> observableSignedInUser{1};
  const platform::rx::ReplaySubject<ProjectViewModel> observableSelectedProject{1};
};

TEST(UserSettingsProviderAdapter, ReplaysTheSignedInUser) {
  auto streams = std::make_shared<SettingsStreams>();
  UserViewModel ada;
  ada.id = "u1";
  streams->observableSignedInUser.onNext(ada);
  const std::shared_ptr<UserSettingsProvider> scope = std::make_shared<UserSettingsProviderAdapter<SettingsStreams>>(streams);
  std::string seen;
  auto subscription = scope->signedInUser().subscribe([&](const UserViewModel& user) { seen = user.id; });
  EXPECT_EQ(seen, "u1");
}

}  // namespace
}  // namespace tavrine
