#include "Tavrine/email/MessagingSettings.h"

namespace tavrine {

namespace {

std::string read(BuildConfig config, std::string_view name) { return config.setting(name).value_or(""); }

void addIfEmpty(std::vector<std::string_view>& names, const std::string& value, std::string_view name) {
  if (value.empty()) names.push_back(name);
}

}  // namespace

EmailSettings EmailSettings::fromBuildConfig(BuildConfig config) {
  return EmailSettings{
      .baseAddress = read(config, "emailServiceHost"),
      .apiKey = read(config, "emailServiceApiKey"),
      .senderAddress = read(config, "emailSenderAddress"),
      .adminAddress = read(config, "emailAdminAddress"),
      .taskTemplateId = read(config, "emailTaskTemplateId"),
      .inviteNewUserTemplateId = read(config, "emailInviteNewUserTemplateId"),
      .inviteRegisteredUserTemplateId = read(config, "emailInviteRegisteredUserTemplateId"),
      .orderTemplateId = read(config, "emailOrderTemplateId"),
      .addressLine1 = read(config, "emailAddressLine1"),
      .addressLine2 = read(config, "emailAddressLine2"),
      .supportSiteAddress = read(config, "supportSiteUrl"),
      .downloadPageAddress = read(config, "downloadPageUrl"),
  };
}

std::vector<std::string_view> EmailSettings::missing(std::string_view templateSetting) const {
  std::vector<std::string_view> names;
  addIfEmpty(names, baseAddress, "emailServiceHost");
  addIfEmpty(names, apiKey, "emailServiceApiKey");
  addIfEmpty(names, senderAddress, "emailSenderAddress");
  addIfEmpty(names, adminAddress, "emailAdminAddress");
  const std::pair<std::string_view, const std::string*> templates[] = {
      {"emailTaskTemplateId", &taskTemplateId},
      {"emailInviteNewUserTemplateId", &inviteNewUserTemplateId},
      {"emailInviteRegisteredUserTemplateId", &inviteRegisteredUserTemplateId},
      {"emailOrderTemplateId", &orderTemplateId},
  };
  for (const auto& [name, value] : templates) {
    if (name == templateSetting) addIfEmpty(names, *value, name);
  }
  return names;
}

SmsSettings SmsSettings::fromBuildConfig(BuildConfig config) {
  return SmsSettings{
      .baseAddress = read(config, "smsServiceHost"),
      .accountId = read(config, "smsAccountId"),
      .authToken = read(config, "smsAuthToken"),
      .messagingServiceId = read(config, "smsMessagingServiceId"),
      // The page the program is downloaded from; the e-mails' setting unless texts have their own.
      .websiteAddress = read(config, "websiteUrl").empty() ? read(config, "downloadPageUrl") : read(config, "websiteUrl"),
  };
}

std::vector<std::string_view> SmsSettings::missing() const {
  std::vector<std::string_view> names;
  addIfEmpty(names, baseAddress, "smsServiceHost");
  addIfEmpty(names, accountId, "smsAccountId");
  addIfEmpty(names, authToken, "smsAuthToken");
  addIfEmpty(names, messagingServiceId, "smsMessagingServiceId");
  return names;
}

std::string notSetUpText(std::string_view what, const std::vector<std::string_view>& missing) {
  std::string text = std::string(what) + " is not set up: the setting";
  text += missing.size() == 1 ? " " : "s ";
  for (size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) text += ", ";
    text += missing[i];
  }
  text += missing.size() == 1 ? " is missing." : " are missing.";
  return text;
}

}  // namespace tavrine
