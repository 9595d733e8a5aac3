#pragma once
// Process-wide constants shared by several subsystems. Immutable; safe from
// any thread. ICU locale and time-zone objects are in Locales.h.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/SupportedCurrency.h"

namespace tavrine {

// Joins the parts of composite ids and stored pairs.
inline constexpr std::string_view compositeIdSeparator = "|~|";

inline constexpr SupportedCurrency defaultCurrency = SupportedCurrency::USD;
inline constexpr std::string_view englishLanguageCode = "en";
inline constexpr std::string_view posixLocaleIdentifier = "en_US_POSIX";
inline constexpr std::string_view usEnglishLocaleIdentifier = "en_US";
inline constexpr std::string_view utcTimeZoneIdentifier = "UTC";

// Default names (without extension) of exported files.
inline constexpr std::string_view localizableTableName = "Localizable";
inline constexpr std::string_view androidStringsFileName = "strings";
inline constexpr std::string_view resourcesFileName = "Resources";
inline constexpr std::string_view unityStringAssetsFileName = "string_assets";
inline constexpr std::string_view i18nFileName = "i18n";

// In-process notification posted when the user mentions someone in a discussion.
inline constexpr std::string_view mentionedUserNotification = "mentioned_user_while_in_chat";

// Web pages opened in the browser. They belong to the deployment: each is the
// build setting of the same name when set (see BuildSettings), else our default.
const std::string& downloadsPageUrl();
const std::string& contactFormUrl();
const std::string& reviewPageUrl();

}  // namespace tavrine
