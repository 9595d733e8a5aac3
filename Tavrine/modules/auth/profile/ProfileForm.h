#pragma once
// The profile form's values, field tags, per-segment checks and messages,
// without the chains that save them (UpdateUserAdapter). Not thread-safe:
// the adapter guards it.

#include <map>
#include <optional>
#include <string>

#include "Tavrine/users/UserViewModel.h"

namespace tavrine {

enum class ProfileSegment : int { updateUserName = 0, updateUserPassword = 1, updateUserEmail = 2, updatePhoneNumber = 3, linkEmail = 4 };

namespace profile_field {
inline constexpr int firstName = 3901;
inline constexpr int lastName = 3902;
inline constexpr int currentEmail = 3903;
inline constexpr int newEmail = 3904;
inline constexpr int currentPasswordForNewEmail = 3905;
inline constexpr int currentPassword = 3906;
inline constexpr int newPassword = 3907;
inline constexpr int confirmNewPassword = 3908;
}  // namespace profile_field

struct ProfileForm {
  std::string formUserFirstName;
  std::string formUserLastName;
  std::string formCurrentPassword;
  std::string formCurrentPasswordForEmail;
  std::string formNewPassword;
  std::string formConfirmNewPassword;
  std::string formNewEmail;
  std::string formNewPhone;
  std::string formDialingCodeWithPrefix;
  ProfileSegment activeProfileSegment = ProfileSegment::updateUserName;
  bool isEditing = false;
  std::map<ProfileSegment, std::map<int, std::string>> accumulatedErrors;

  // Trims every field; the new e-mail also lower-cased, the phone number
  // reduced to its digits.
  void normalise();
  // Stores a typed text under its tag (trimmed; the new e-mail lower-cased).
  void store(int tag, const std::string& text);
  // The active segment's check of one field: isEditing, and the field's
  // message recorded (messages on and the condition fails) or removed.
  void checkField(int tag, bool showMessages);
  bool isValid(ProfileSegment segment) const;
  // Every message of the segment, one per line.
  std::string messageText(ProfileSegment segment) const;
  // A copy of `user` with the segment's fields, edited now by `editorId`.
  UserViewModel buildUpdatedUser(const UserViewModel& user, ProfileSegment segment, const std::string& editorId,
                                 bool isDeleted) const;
};

}  // namespace tavrine
