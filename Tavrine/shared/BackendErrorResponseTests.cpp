/*
 * Exercises how a backend error body becomes text for people, and how the development request
 * proof is built from settings. The first test goes from JSON to a response, on to its sentence,
 * and then to the choice between the body's message and the HTTP client's text. The second puts a
 * key and a pass phrase into the process environment, decrypts the resulting proof with a key and
 * vector it derives itself, and removes both variables at its end.
 */
#include "Tavrine/shared/BackendErrorResponse.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Tavrine/shared/BackendCommunicationSecretGenerator.h"
#include "Tavrine/shared/CipherHelper.h"
#include "platform/crypto/Crypto.h"
#include "platform/strings/Strings.h"

using namespace tavrine;

TEST(BackendErrorResponse, DecodeAndDescribe) {
  const auto r = BackendErrorResponse::decode(R"({"errorNumber":42,"errorCode":"E_DENIED","errorMessage":"No access","extra":1})");
  ASSERT_TRUE(r);
  EXPECT_EQ(BackendErrorResponse::decode(r->encode()), r);
  // People read the message; the number and the code never reach them.
  struct Case {
    BackendErrorResponse response;
    std::string shown;
  };
  // A full stop is added only where the message lacks one: the DeepL row already ends in one and
  // comes back unchanged. Empty and white-space-only messages both give the localized general
  // text.
  const Case cases[] = {
      {{42, "E_DENIED", "No access"}, "No access."},
      {{429, "providerRateLimited", "Google Translation asks to wait before the next request"},
       "Google Translation asks to wait before the next request."},
      {{502, "providerRefused", "DeepL refused the request (400): Text too long."}, "DeepL refused the request (400): Text too long."},
      {{1, "E_EMPTY", ""}, platform::strings::localized("backend_error_without_message")},
      {{1, "providerTimeout", " \n"}, platform::strings::localized("backend_error_without_message")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.response.description(), c.shown) << c.response.errorCode;
    EXPECT_EQ(c.shown.find(c.response.errorCode), std::string::npos) << c.response.errorCode;
  }
  // If the lookup merely echoed its key, the two blank rows would still pass, so a real
  // translation has to exist.
  EXPECT_NE(platform::strings::localized("backend_error_without_message"), "backend_error_without_message");
  // One defect per body: a missing errorCode, a number given as a string, text that is not JSON,
  // and an array where an object is needed.
  for (const char* bad : {R"({"errorNumber":42,"errorMessage":"x"})", R"({"errorNumber":"42","errorCode":"c","errorMessage":"x"})",
                          "not json", "[]"}) {
    EXPECT_FALSE(BackendErrorResponse::decode(bad)) << bad;
  }
  EXPECT_EQ(backendFailureText("HTTP 403", std::string(R"({"errorMessage":"x"})")), "HTTP 403");
  EXPECT_EQ(backendFailureText("HTTP 403", std::nullopt), "HTTP 403");
  EXPECT_EQ(backendFailureText("HTTP 403", std::string(R"({"errorNumber":7,"errorCode":"c","errorMessage":"m"})")), "m.");
}

TEST(BackendCommunicationSecretGenerator, ProofFromGroupSettings) {
  const Date at = 1709681400;  // 2024-03-05 23:30 UTC
  const BuildConfig dev = BuildConfig::devDebug;
  // Removed first, so that a value inherited from the shell cannot make a proof appear.
  unsetenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_KEY");
  EXPECT_FALSE(BackendCommunicationSecretGeneratorImpl::requestProof(dev, at));
  setenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_KEY", "0123456789abcdef0123456789abcdef", 1);
  setenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_PASS_PHRASE", "a test sentence", 1);
  const auto proof = BackendCommunicationSecretGeneratorImpl::requestProof(dev, at);
  ASSERT_TRUE(proof);
  const auto bytes = platform::crypto::base64Decode(*proof);
  ASSERT_TRUE(bytes);
  // The vector is the UTC hour of `at` with the minutes fixed at 00: 23:30 becomes "2024-03-05
  // 23:00", which is exactly the 16 characters required.
  const auto keyAndIv = makeAesKeyAndIv("0123456789abcdef0123456789abcdef", "2024-03-05 23:00");
  const auto plain = aesCrypt(*bytes, CryptOperation::decrypt, keyAndIv->first, keyAndIv->second);
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "a test sentence");
  // A minute later is still hour 23, so the proof is the same; 3600 seconds later is 00:30 of the
  // next day, which changes the vector and with it the proof.
  EXPECT_EQ(BackendCommunicationSecretGeneratorImpl::requestProof(dev, at + 60), proof);
  EXPECT_NE(BackendCommunicationSecretGeneratorImpl::requestProof(dev, at + 3600), proof);
  EXPECT_FALSE(BackendCommunicationSecretGeneratorImpl::requestProof(BuildConfig::productionRelease, at));
  unsetenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_KEY");
  unsetenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_PASS_PHRASE");
}
