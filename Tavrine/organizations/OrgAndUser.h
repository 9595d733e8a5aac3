#pragma once
// An organisation with one of its users, as screens pass the pair along.

#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/users/UserViewModel.h"

namespace tavrine {

struct OrgAndUser {
  OrganizationViewModel org;
  UserViewModel user;
  // Empty while either side has no id.
  bool isEmpty() const { return org.id.empty() || user.id.empty(); }
  friend bool operator==(const OrgAndUser&, const OrgAndUser&) = default;
};

}  // namespace tavrine
