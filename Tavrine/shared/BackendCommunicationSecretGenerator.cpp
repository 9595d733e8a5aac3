/*
 * Derives the request proof from two settings and a moment in time; the member reads the clock and
 * passes on to the static overload, and the first step that fails ends the work with nothing.
 */
#include "Tavrine/shared/BackendCommunicationSecretGenerator.h"

#include "Tavrine/shared/CipherHelper.h"
#include "platform/crypto/Crypto.h"

namespace tavrine {

std::optional<std::string> BackendCommunicationSecretGeneratorImpl::requestProof(BuildConfig config) const {
  return requestProof(config, now());
}

std::optional<std::string> BackendCommunicationSecretGeneratorImpl::requestProof(BuildConfig config, Date at) {
  const auto key = config.setting("requestProofKey");
  const auto phrase = config.setting("requestProofPassPhrase");
  if (!key || !phrase) return std::nullopt;
  // The vector changes with the UTC hour, so a proof belongs to the hour of its moment.
  const auto keyAndIv = makeAesKeyAndIv(*key, formattedUtc(at, DateFormat::hourStamp));
  if (!keyAndIv) return std::nullopt;
  const auto encrypted =
      aesCrypt(ByteBuffer(phrase->begin(), phrase->end()), CryptOperation::encrypt, keyAndIv->first, keyAndIv->second);
  if (!encrypted) return std::nullopt;
  return platform::crypto::base64Encode(*encrypted);
}

}  // namespace tavrine
