/*
 * Chooses the certificate authority for a request by comparing its address with the configured
 * backend host.
 */
#include "Tavrine/backend/BackendTrust.h"

#include <exception>

#include "Tavrine/shared/BuildConfig.h"
#include "platform/remote/ServerSettings.h"

namespace tavrine {

std::string backendAuthorityFor(const std::string& url) {
  auto host = BuildConfig::current().setting("backendHost");
  if (!host || host->empty()) return {};
  while (!host->empty() && host->back() == '/') host->pop_back();
  // The added slash ends the host part, so a longer host that merely begins with the configured
  // one does not match.
  if (url.rfind(*host + "/", 0) != 0) return {};
  try {
    const auto server = platform::remote::configuredServer();
    return server ? server->caCertificatePem : std::string();
  } catch (const std::exception&) {
    return {};  // an unreadable authority: the system's, which refuses the server
  }
}

}  // namespace tavrine
