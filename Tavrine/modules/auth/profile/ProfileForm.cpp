#include "Tavrine/modules/auth/profile/ProfileForm.h"

#include <vector>

#include "Tavrine/shared/FormRules.h"
#include "Tavrine/users/ContactMatching.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

using namespace profile_field;

struct Rule {
  int tag;
  bool (*holds)(const ProfileForm&);
  const char* messageKey;
};

bool longNames(const std::string& name) { return characterCount(trimmed(name)) >= 2; }
bool firstNameOk(const ProfileForm& f) { return longNames(f.formUserFirstName); }
bool lastNameOk(const ProfileForm& f) { return longNames(f.formUserLastName); }
bool currentPasswordOk(const ProfileForm& f) { return characterCount(f.formCurrentPassword) >= 8; }
bool currentPasswordForEmailOk(const ProfileForm& f) { return characterCount(f.formCurrentPasswordForEmail) >= 8; }
bool newPasswordOk(const ProfileForm& f) { return characterCount(f.formNewPassword) >= 8; }
bool confirmationOk(const ProfileForm& f) { return f.formConfirmNewPassword == f.formNewPassword; }
bool newEmailOk(const ProfileForm& f) { return containsEmailAddress(f.formNewEmail); }

const std::vector<Rule>& rules(ProfileSegment segment) {
  static const std::map<ProfileSegment, std::vector<Rule>> table{
      {ProfileSegment::updateUserName,
       {{firstName, firstNameOk, "first_name_is_not_valid"}, {lastName, lastNameOk, "last_name_is_not_valid"}}},
      {ProfileSegment::updateUserPassword,
       {{currentPassword, currentPasswordOk, "provide_your_current_password"},
        {newPassword, newPasswordOk, "new_password_must_be_more_than_eight_chars_long"},
        {confirmNewPassword, confirmationOk, "your_passwords_do_not_match"}}},
      {ProfileSegment::updateUserEmail,
       {{currentPasswordForNewEmail, currentPasswordForEmailOk, "provide_your_current_password"},
        {newEmail, newEmailOk, "provide_new_email_address"}}},
      {ProfileSegment::updatePhoneNumber, {}},
      {ProfileSegment::linkEmail,
       {{firstName, firstNameOk, "first_name_is_not_valid"},
        {lastName, lastNameOk, "last_name_is_not_valid"},
        {newEmail, newEmailOk, "provide_an_email_address"},
        {newPassword, newPasswordOk, "your_password_must_be_more_than_eight_chars_long"},
        {confirmNewPassword, confirmationOk, "your_passwords_do_not_match"}}},
  };
  return table.at(segment);
}

std::string digitsOnly(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

}  // namespace

void ProfileForm::normalise() {
  for (std::string* field : {&formUserFirstName, &formUserLastName, &formCurrentPassword, &formCurrentPasswordForEmail,
                             &formNewPassword, &formConfirmNewPassword, &formDialingCodeWithPrefix}) {
    *field = trimmed(*field);
  }
  formNewEmail = lowercasedEmail(trimmed(formNewEmail));
  formNewPhone = digitsOnly(trimmed(formNewPhone));
}

void ProfileForm::store(int tag, const std::string& text) {
  const std::string value = trimmed(text);
  switch (tag) {
    case firstName: formUserFirstName = value; break;
    case lastName: formUserLastName = value; break;
    case newEmail: formNewEmail = lowercasedEmail(value); break;
    case currentPasswordForNewEmail: formCurrentPasswordForEmail = value; break;
    case currentPassword: formCurrentPassword = value; break;
    case newPassword: formNewPassword = value; break;
    case confirmNewPassword: formConfirmNewPassword = value; break;
    default: break;
  }
}

void ProfileForm::checkField(int tag, bool showMessages) {
  const auto& segmentRules = rules(activeProfileSegment);
  isEditing = false;
  auto& messages = accumulatedErrors[activeProfileSegment];
  for (const auto& rule : segmentRules) {
    if (rule.tag != tag) continue;
    isEditing = true;
    if (showMessages && !rule.holds(*this)) {
      messages[tag] = platform::strings::localized(rule.messageKey);
    } else {
      messages.erase(tag);
    }
  }
}

bool ProfileForm::isValid(ProfileSegment segment) const {
  for (const auto& rule : rules(segment)) {
    if (!rule.holds(*this)) return false;
  }
  return true;
}

std::string ProfileForm::messageText(ProfileSegment segment) const {
  auto it = accumulatedErrors.find(segment);
  if (segment == ProfileSegment::updatePhoneNumber || it == accumulatedErrors.end()) return {};
  std::string out;
  for (const auto& [tag, message] : it->second) out += message + "\n";
  if (!out.empty()) out.pop_back();
  return out;
}

UserViewModel ProfileForm::buildUpdatedUser(const UserViewModel& user, ProfileSegment segment, const std::string& editorId,
                                            bool isDeleted) const {
  UserViewModel updated = user;
  if (segment == ProfileSegment::updateUserName || segment == ProfileSegment::linkEmail) {
    updated.firstName = formUserFirstName;
    updated.lastName = formUserLastName;
  }
  if (segment == ProfileSegment::updateUserEmail || segment == ProfileSegment::linkEmail) updated.email = formNewEmail;
  if (segment == ProfileSegment::linkEmail) updated.isAnonymous = false;
  updated.modifiedDate = platform::docdb::Timestamp::now();
  updated.modifiedBy = editorId;
  updated.isDeleted = isDeleted;
  return updated;
}

}  // namespace tavrine
