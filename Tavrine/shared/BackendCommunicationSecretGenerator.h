#pragma once
// The request proof of the backend (the "Api-Key" header): Base64 of the
// AES-CBC encryption of the endpoint group's pass phrase under its 32-character
// key, with the current UTC hour stamp as initial vector. Key and phrase are
// deployment settings of the build configuration ("requestProofKey",
// "requestProofPassPhrase"), never code, and are never logged.
// Stateless; safe from any thread.

#include <optional>
#include <string>

#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/shared/DateFormatting.h"

namespace tavrine {

class BackendCommunicationSecretGenerator {
 public:
  virtual ~BackendCommunicationSecretGenerator() = default;
  // Nothing when a setting is missing, the key or vector cannot be prepared
  // or the encryption fails: the request must then not be sent.
  virtual std::optional<std::string> requestProof(BuildConfig config) const = 0;
};

class BackendCommunicationSecretGeneratorImpl : public BackendCommunicationSecretGenerator {
 public:
  std::optional<std::string> requestProof(BuildConfig config) const override;
  // The proof at a given moment (tests, and the single source of the rule).
  static std::optional<std::string> requestProof(BuildConfig config, Date at);
};

}  // namespace tavrine
