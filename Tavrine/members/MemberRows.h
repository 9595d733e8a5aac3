#pragma once
// The small row values of the member lists and action menus: a member as a
// list row with its on-screen state, a person offered as a new project member,
// an action menu row and the outcome of a user action. Plain values.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/members/MemberLiteViewModel.h"
#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/PersonName.h"
#include "Tavrine/shared/UiState.h"

namespace tavrine {


struct StatefulMemberLite {
  std::string id;
  MemberLiteViewModel member;
  UiState state;
  friend bool operator==(const StatefulMemberLite&, const StatefulMemberLite&) = default;
};

// A person on the way to becoming a project member: somebody of the
// organisation, or somebody described on the invite form.
struct MemberSelectionViewModel {
  std::string userId;
  std::string memberFirstName;
  std::string memberLastName;
  AvatarImage memberAvatar;
  std::string memberEmail;
  std::string memberPhone;  // without its dialing code
  std::string memberObfuscatedPhone;
  std::string memberDialingCode;
  bool isSignedInUser = false;
  bool requiresInvitation = false;
  bool shouldShowCellSeparator = false;
  AttributedText highlightedText;
  bool allowsSelection = false;

  // highlightedText left out: the plain first name, one space, last name.
  static MemberSelectionViewModel make(std::string userId, std::string firstName, std::string lastName,
                                       AvatarImage avatar, std::string email, std::string phone,
                                       std::string obfuscatedPhone, std::string dialingCode, bool isSignedInUser,
                                       bool requiresInvitation, bool shouldShowCellSeparator,
                                       std::optional<AttributedText> highlightedText, bool allowsSelection);
  MemberSelectionViewModel withHighlightedText(AttributedText text) const;
  std::string displayName() const { return personDisplayName(memberFirstName, memberLastName); }
  friend bool operator==(const MemberSelectionViewModel&, const MemberSelectionViewModel&) = default;
};

struct UserActionViewModel {
  std::string id;
  std::string actionTitle;
  std::string actionBody;
  std::optional<std::string> actionIcon;  // the icon's asset name
  friend bool operator==(const UserActionViewModel&, const UserActionViewModel&) = default;
};

// The outcome of a user action, shown in a coloured strip.
struct UserActionResult {
  enum class Kind { none, success, error, notice };
  Kind kind = Kind::none;
  std::string resultText;  // empty for none

  static UserActionResult none() { return {}; }
  static UserActionResult success(std::string text) { return {Kind::success, std::move(text)}; }
  static UserActionResult error(std::string text) { return {Kind::error, std::move(text)}; }
  static UserActionResult notice(std::string text) { return {Kind::notice, std::move(text)}; }

  struct Color {
    std::string asset;
    std::string fallback;  // the system colour when the asset is missing; empty for none
    friend bool operator==(const Color&, const Color&) = default;
  };
  Color color() const;
  friend bool operator==(const UserActionResult&, const UserActionResult&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatefulMemberLite> {
  std::size_t operator()(const tavrine::StatefulMemberLite& row) const;
};
template <>
struct std::hash<tavrine::MemberSelectionViewModel> {
  std::size_t operator()(const tavrine::MemberSelectionViewModel& member) const;
};
template <>
struct std::hash<tavrine::UserActionViewModel> {
  std::size_t operator()(const tavrine::UserActionViewModel& action) const;
};
template <>
struct std::hash<tavrine::UserActionResult> {
  std::size_t operator()(const tavrine::UserActionResult& result) const;
};
