/*
 * Builds the row values behind member lists and action menus and hashes them for use in unordered
 * containers. make settles the highlighted text when a row is created, withHighlightedText swaps
 * it on a copy, and color maps an outcome's kind to an asset name with a system colour as
 * fallback. Each hash has to agree with its type's equality: equal values must give equal seeds.
 */
#include "Tavrine/members/MemberRows.h"

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

MemberSelectionViewModel MemberSelectionViewModel::make(std::string userId, std::string firstName,
                                                        std::string lastName, AvatarImage avatar, std::string email,
                                                        std::string phone, std::string obfuscatedPhone,
                                                        std::string dialingCode, bool isSignedInUser,
                                                        bool requiresInvitation, bool shouldShowCellSeparator,
                                                        std::optional<AttributedText> highlightedText,
                                                        bool allowsSelection) {
  // Must come before the return, which moves the names away. "Ann" with an empty last name gives
  // "Ann ", trailing space included.
  AttributedText shown = highlightedText ? std::move(*highlightedText) : AttributedText(firstName + " " + lastName);
  return {std::move(userId),     std::move(firstName), std::move(lastName),  std::move(avatar),
          std::move(email),      std::move(phone),     std::move(obfuscatedPhone), std::move(dialingCode),
          isSignedInUser,        requiresInvitation,   shouldShowCellSeparator,    std::move(shown),
          allowsSelection};
}

MemberSelectionViewModel MemberSelectionViewModel::withHighlightedText(AttributedText text) const {
  auto copy = *this;
  copy.highlightedText = std::move(text);
  return copy;
}

UserActionResult::Color UserActionResult::color() const {
  switch (kind) {
    case Kind::none:
      return {"color_transparent", ""};
    case Kind::success:
      return {"color_success", "systemGreen"};
    case Kind::error:
      return {"color_error", "systemRed"};
    case Kind::notice:
      return {"color_secondary_blue", "systemBlue"};
  }
  // Reached only when kind holds a value outside its enumerators. With no default case, compilers
  // can warn when a new kind is left out of the switch.
  return {};
}

}  // namespace tavrine

using namespace tavrine;

std::size_t std::hash<StatefulMemberLite>::operator()(const StatefulMemberLite& row) const {
  std::size_t seed = 0;
  hashCombine(seed, row.id);
  hashCombine(seed, row.member);
  hashCombine(seed, row.state);
  return seed;
}

std::size_t std::hash<MemberSelectionViewModel>::operator()(const MemberSelectionViewModel& m) const {
  std::size_t seed = 0;
  hashCombine(seed, m.userId);
  hashCombine(seed, m.memberFirstName);
  hashCombine(seed, m.memberLastName);
  // Only the size of the pixel data is hashed, which avoids walking the image. Two avatars of
  // equal size may collide; equality then tells them apart.
  hashMix(seed, m.memberAvatar.rgba.size());
  hashCombine(seed, std::string(m.memberAvatar.assetName));
  hashCombine(seed, m.memberEmail);
  hashCombine(seed, m.memberPhone);
  hashCombine(seed, m.memberObfuscatedPhone);
  hashCombine(seed, m.memberDialingCode);
  hashCombine(seed, m.isSignedInUser);
  hashCombine(seed, m.requiresInvitation);
  hashCombine(seed, m.shouldShowCellSeparator);
  hashCombine(seed, m.highlightedText);
  hashCombine(seed, m.allowsSelection);
  return seed;
}

std::size_t std::hash<UserActionViewModel>::operator()(const UserActionViewModel& a) const {
  std::size_t seed = 0;
  hashCombine(seed, a.id);
  hashCombine(seed, a.actionTitle);
  hashCombine(seed, a.actionBody);
  hashCombine(seed, a.actionIcon);
  return seed;
}

std::size_t std::hash<UserActionResult>::operator()(const UserActionResult& r) const {
  std::size_t seed = 0;
  hashCombine(seed, static_cast<int>(r.kind));
  // Outcomes of kind none hash by the kind alone. Differing texts would merely collide, which a
  // hash may do.
  if (r.kind != UserActionResult::Kind::none) hashCombine(seed, r.resultText);
  return seed;
}
