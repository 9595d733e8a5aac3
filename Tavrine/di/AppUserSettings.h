#pragma once
// The program's user settings: the settings store over the program's own
// records (with their property-list codings, so every user sees the same
// ones). Instantiated once, in AppUserSettings.cpp.

#include <string>

#include "Tavrine/filters/SortAndOrderCoding.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/preferences/UserSettingsProvider.h"
#include "Tavrine/organizations/OrganizationCoding.h"
#include "Tavrine/projects/ProjectCoding.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/plist/Value.h"

namespace tavrine {

// A folder the user granted for the exports of one template of one project.
struct PermissionGrantedFolder {
  std::string projectId;
  std::string templateId;
  platform::plist::Bytes bookmarkData;
  std::string originalUrl;
  // projectId "|~|" templateId
  std::string id() const;
  friend bool operator==(const PermissionGrantedFolder&, const PermissionGrantedFolder&) = default;
};

struct AppSettingsTypes {
  using Organization = OrganizationViewModel;
  using Project = ProjectViewModel;
  using User = UserViewModel;
  using Membership = MembershipViewModel;
  using SortAndOrder = tavrine::SortAndOrder;
  using PermissionGrantedFolder = tavrine::PermissionGrantedFolder;
  static SortAndOrder defaultSortAndOrder();
};

using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
extern template class UserSettingsProviderImpl<AppSettingsTypes>;

}  // namespace tavrine

template <>
struct platform::plist::Coding<tavrine::PermissionGrantedFolder> {
  static Value encode(const tavrine::PermissionGrantedFolder& folder);
  static tavrine::PermissionGrantedFolder decode(const Value& value);
};
