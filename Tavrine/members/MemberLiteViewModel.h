#pragma once
// A member as filters hold it: the user behind a membership. Its identity in
// filters is the user id, never the membership id.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct MemberLiteViewModel {
  std::string memberId;
  std::string userId;
  std::string firstName;
  std::string lastName;
  std::optional<std::string> avatar;  // the encoded image, when there is one
  bool isSignedInUser = false;
  bool isExMember = false;

  const std::string& id() const { return userId; }
  std::size_t hash() const {
    std::size_t seed = 0;
    hashCombine(seed, memberId);
    hashCombine(seed, userId);
    hashCombine(seed, firstName);
    hashCombine(seed, lastName);
    hashCombine(seed, avatar);
    hashCombine(seed, isSignedInUser);
    hashCombine(seed, isExMember);
    return seed;
  }
  friend bool operator==(const MemberLiteViewModel&, const MemberLiteViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::MemberLiteViewModel> {
  std::size_t operator()(const tavrine::MemberLiteViewModel& member) const { return member.hash(); }
};
