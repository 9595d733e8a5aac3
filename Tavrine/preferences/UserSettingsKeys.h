#pragma once
// The user-defaults keys of the user preferences.

#include <string_view>

namespace tavrine::user_settings_keys {

inline constexpr std::string_view doNotWarnMeAgainKey = "io.tavrine.desk.user_preferences.doNotWarnMeAgain";
inline constexpr std::string_view saveSelectedOrgKey = "io.tavrine.desk.user_preferences.saveSelectedOrgKey";
inline constexpr std::string_view allAccessibleOrgsKey = "io.tavrine.desk.user_preferences.allOrgsKey";
inline constexpr std::string_view allAccessibleProjectsUnderOrgKey =
    "io.tavrine.desk.user_preferences.allAccessibleProjectsUnderOrgKey";
inline constexpr std::string_view orgKeyCountKey = "io.tavrine.desk.user_preferences.orgKeyCountKey";
inline constexpr std::string_view saveSignedInUserKey = "io.tavrine.desk.user_preferences.saveSignedInUserKey";
inline constexpr std::string_view saveMembershipsKey = "io.tavrine.desk.user_preferences.saveMembershipsKey";
inline constexpr std::string_view saveSelectedProjectKey = "io.tavrine.desk.project_preferences.saveSelectedProjectKey";
inline constexpr std::string_view saveSelectedSortAndOrderKey = "io.tavrine.desk.user_preferences.sortAndOrderKey";
inline constexpr std::string_view preferredMachineTranslationProviderKey =
    "io.tavrine.desk.user_preferences.preferredMachineTranslationProviderKey";
inline constexpr std::string_view cloudMessagingTokenKey = "io.tavrine.desk.user_preferences.cloudMessagingTokenKey";
inline constexpr std::string_view authenticatedUserDetailsKey =
    "io.tavrine.desk.user_preferences.authenticatedUserDetailsKey";
inline constexpr std::string_view permissionGrantedFoldersKey =
    "io.tavrine.desk.user_preferences.permissionGrantedFoldersKey";

}  // namespace tavrine::user_settings_keys
