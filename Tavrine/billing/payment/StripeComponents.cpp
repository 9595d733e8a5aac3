/*
 * Turns the build configuration into the objects a card payment needs, or explains why it can't.
 * Building starts from the settings: without a host and a publishable key there are no components,
 * and the caller gets null. The problem text applies the same test to the same two settings, so
 * the two checks have to change together.
 */
#include "Tavrine/billing/payment/StripeComponents.h"

#include <vector>

#include "Tavrine/shared/BuildSettings.h"

namespace tavrine {

std::optional<platform::payment::RestPaymentSettings> paymentSettings(BuildConfig config) {
  auto host = config.setting("paymentServiceHost");
  auto key = config.setting("paymentPublishableKey");
  // A setting that is present but empty counts as missing.
  if (!host || host->empty() || !key || key->empty()) return std::nullopt;
  platform::payment::RestPaymentSettings settings;
  settings.host = std::move(*host);
  settings.publishableKey = std::move(*key);
  // Optional: without a return page the URL is empty and payments still count as set up.
  settings.returnUrl = config.setting("paymentReturnPage").value_or("");
  return settings;
}

std::string paymentSettingsProblem(BuildConfig config) {
  std::vector<std::string> missing;
  for (const char* name : {"paymentServiceHost", "paymentPublishableKey"}) {
    auto value = config.setting(name);
    if (!value || value->empty())
      missing.push_back("\"" + std::string(config.isProductionGroup() ? "production." : "development.") + name + "\"");
  }
  if (missing.empty()) return {};
  // Words one or two names, as many as the loop above can collect; a third setting would need new
  // wording.
  const std::string named = missing.size() == 1 ? "the setting " + missing[0] + " is"
                                                : "the settings " + missing[0] + " and " + missing[1] + " are";
  return "Card payments are not set up on this computer: " + named +
         " empty (settings.conf, see the README). Nothing was charged.";
}

std::shared_ptr<StripeComponents> makeStripeComponents(BuildConfig config,
                                                       std::shared_ptr<platform::payment::CustomerKeyProvider> keys,
                                                       std::shared_ptr<platform::http::HttpClient> httpClient) {
  auto settings = paymentSettings(config);
  if (!settings) return nullptr;
  auto service = std::make_shared<platform::payment::RestPaymentService>(std::move(*settings), std::move(httpClient));
  PaymentConfiguration configuration;
  configuration.companyName = BuildSettings::value("companyName", "");
  // The customer context and the components share one service object.
  return std::make_shared<StripeComponents>(
      std::make_shared<platform::payment::CustomerContext>(std::move(keys), service), service, std::move(configuration));
}

}  // namespace tavrine
