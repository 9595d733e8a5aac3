/*
 * Describes two rows of the member form as plain values, together with the interfaces through
 * which the form fills a cell and hears of a tap. The form passes a view model to the cell's
 * configure, and the cell reports a tap by handing the button model back to the delegate, whose
 * purpose field tells which action is meant. Equality and std::hash are provided for both models
 * so that they can serve as hashed list items.
 */
#pragma once
// The invitation rows of the member form: the invite button (choose a person,
// replace the chosen one, send a pending invitation again) and the summary of
// the person being invited.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/MemberInvitationMethod.h"

namespace tavrine {

// The underlying value enters the hash of the button model, so two buttons with the same text and
// icon but different purposes are distinct items.
enum class InviteMemberButtonPurpose : int { inviteMember = 0, replaceMember = 1, resendInvitation = 2 };

struct InviteMemberButtonViewModel {
  std::string inviteButtonText;
  std::string inviteButtonIcon;
  InviteMemberButtonPurpose purpose = InviteMemberButtonPurpose::inviteMember;
  friend bool operator==(const InviteMemberButtonViewModel&, const InviteMemberButtonViewModel&) = default;
};

// Equality is member by member and includes the whole avatar. A new field joins the comparison by
// itself, but has to be added to the hash by hand if it should help to tell items apart.
struct InvitedMemberViewModel {
  AvatarImage memberAvatar;
  std::string memberName;
  std::string memberNamePlaceholder;
  MemberInvitationMethod memberInvitationMethod = MemberInvitationMethod::email;
  std::string memberEmail;
  std::string memberEmailPlaceholder;
  std::string memberPhone;
  std::string memberPhonePlaceholder;
  friend bool operator==(const InvitedMemberViewModel&, const InvitedMemberViewModel&) = default;
};

// What a tap on an invite button asks of the form.
class InviteMemberDelegate {
 public:
  virtual ~InviteMemberDelegate() = default;
  virtual void didTapOnInvite(const InviteMemberButtonViewModel& button) = 0;
};

// The screen's cells for the two rows implement these.
class InviteMemberButtonRowCell {
 public:
  virtual ~InviteMemberButtonRowCell() = default;
  // The delegate arrives as a weak pointer, so a cell does not keep the form alive and has to lock
  // the pointer before each use.
  virtual void configure(const InviteMemberButtonViewModel& button, std::weak_ptr<InviteMemberDelegate> delegate) = 0;
};
class InvitedMemberRowCell {
 public:
  virtual ~InvitedMemberRowCell() = default;
  virtual void configure(const InvitedMemberViewModel& member) = 0;
};

}  // namespace tavrine

// A specialisation must be declared before anything instantiates std::hash for the type, which is
// why it sits in this header beside the model.
template <>
struct std::hash<tavrine::InviteMemberButtonViewModel> {
  std::size_t operator()(const tavrine::InviteMemberButtonViewModel& b) const {
    std::size_t seed = 0;
    tavrine::hashCombine(seed, b.inviteButtonText);
    tavrine::hashCombine(seed, b.inviteButtonIcon);
    tavrine::hashCombine(seed, static_cast<int>(b.purpose));
    return seed;
  }
};
template <>
struct std::hash<tavrine::InvitedMemberViewModel> {
  std::size_t operator()(const tavrine::InvitedMemberViewModel& m) const {
    std::size_t seed = 0;
    // Only the avatar's size is mixed in, not its pixels, which keeps hashing cheap. Equal models
    // still hash alike; two models that differ only in the picture, say both 2 by 2, share a hash
    // and are told apart by operator==.
    tavrine::hashCombine(seed, m.memberAvatar.width);
    tavrine::hashCombine(seed, m.memberAvatar.height);
    tavrine::hashCombine(seed, m.memberName);
    tavrine::hashCombine(seed, static_cast<int>(m.memberInvitationMethod));
    tavrine::hashCombine(seed, m.memberEmail);
    tavrine::hashCombine(seed, m.memberPhone);
    tavrine::hashCombine(seed, m.memberNamePlaceholder);
    tavrine::hashCombine(seed, m.memberEmailPlaceholder);
    tavrine::hashCombine(seed, m.memberPhonePlaceholder);
    return seed;
  }
};
