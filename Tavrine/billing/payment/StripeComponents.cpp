#include "Tavrine/billing/payment/StripeComponents.h"

#include "Tavrine/shared/BuildSettings.h"

namespace tavrine {

std::optional<platform::payment::RestPaymentSettings> paymentSettings(BuildConfig config) {
  auto host = config.setting("paymentServiceHost");
  auto key = config.setting("paymentPublishableKey");
  if (!host || host->empty() || !key || key->empty()) return std::nullopt;
  platform::payment::RestPaymentSettings settings;
  settings.host = std::move(*host);
  settings.publishableKey = std::move(*key);
  return settings;
}

std::shared_ptr<StripeComponents> makeStripeComponents(BuildConfig config,
                                                       std::shared_ptr<platform::payment::CustomerKeyProvider> keys,
                                                       std::shared_ptr<platform::http::HttpClient> httpClient) {
  auto settings = paymentSettings(config);
  if (!settings) return nullptr;
  auto service = std::make_shared<platform::payment::RestPaymentService>(std::move(*settings), std::move(httpClient));
  PaymentConfiguration configuration;
  configuration.companyName = BuildSettings::value("companyName", "");
  return std::make_shared<StripeComponents>(
      std::make_shared<platform::payment::CustomerContext>(std::move(keys), service), service, std::move(configuration));
}

}  // namespace tavrine
