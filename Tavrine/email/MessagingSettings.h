#pragma once
// The operator's e-mail and SMS accounts as the two services need them. The
// values are deployment settings of the build configuration's endpoint group
// (BuildConfig::setting, e.g. "development.emailServiceApiKey" or the
// environment variable TAVRINE_DEVELOPMENT_EMAIL_SERVICE_API_KEY), never code.
// Nothing here prints or logs a value; `missing` names settings, not values.

#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/shared/BuildConfig.h"

namespace tavrine {

struct EmailSettings {
  std::string baseAddress;                     // emailServiceHost
  std::string apiKey;                          // emailServiceApiKey
  std::string senderAddress;                   // emailSenderAddress
  std::string adminAddress;                    // emailAdminAddress
  std::string taskTemplateId;                  // emailTaskTemplateId
  std::string inviteNewUserTemplateId;         // emailInviteNewUserTemplateId
  std::string inviteRegisteredUserTemplateId;  // emailInviteRegisteredUserTemplateId
  std::string orderTemplateId;                 // emailOrderTemplateId
  std::string addressLine1;                    // emailAddressLine1
  std::string addressLine2;                    // emailAddressLine2
  std::string supportSiteAddress;              // supportSiteUrl
  std::string downloadPageAddress;             // downloadPageUrl

  static EmailSettings fromBuildConfig(BuildConfig config);
  // The setting names, of the account and of `templateId`'s setting, that are
  // empty; a mail goes out only when there is none.
  std::vector<std::string_view> missing(std::string_view templateSetting) const;
};

struct SmsSettings {
  std::string baseAddress;          // smsServiceHost
  std::string accountId;            // smsAccountId
  std::string authToken;            // smsAuthToken
  std::string messagingServiceId;   // smsMessagingServiceId
  std::string websiteAddress;       // websiteUrl, else downloadPageUrl

  static SmsSettings fromBuildConfig(BuildConfig config);
  std::vector<std::string_view> missing() const;
};

// "<what> is not set up: the setting(s) a, b are missing." for an error
// description.
std::string notSetUpText(std::string_view what, const std::vector<std::string_view>& missing);

}  // namespace tavrine
