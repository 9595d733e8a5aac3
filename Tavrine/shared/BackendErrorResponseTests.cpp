#include "Tavrine/shared/BackendErrorResponse.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Tavrine/shared/BackendCommunicationSecretGenerator.h"
#include "Tavrine/shared/CipherHelper.h"
#include "platform/crypto/Crypto.h"

using namespace tavrine;

TEST(BackendErrorResponse, DecodeAndDescribe) {
  const auto r = BackendErrorResponse::decode(R"({"errorNumber":42,"errorCode":"E_DENIED","errorMessage":"No access","extra":1})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->description(), "42: No access.\nE_DENIED");
  EXPECT_EQ(BackendErrorResponse::decode(r->encode()), r);
  EXPECT_EQ((BackendErrorResponse{1, "c", ""}).description(), "1: .\nc");
  for (const char* bad : {R"({"errorNumber":42,"errorMessage":"x"})", R"({"errorNumber":"42","errorCode":"c","errorMessage":"x"})",
                          "not json", "[]"}) {
    EXPECT_FALSE(BackendErrorResponse::decode(bad)) << bad;
  }
  EXPECT_EQ(backendFailureText("HTTP 403", std::string(R"({"errorMessage":"x"})")), "HTTP 403");
  EXPECT_EQ(backendFailureText("HTTP 403", std::nullopt), "HTTP 403");
  EXPECT_EQ(backendFailureText("HTTP 403", std::string(R"({"errorNumber":7,"errorCode":"c","errorMessage":"m"})")), "7: m.\nc");
}

TEST(BackendCommunicationSecretGenerator, ProofFromGroupSettings) {
  const Date at = 1709681400;  // 2024-03-05 23:30 UTC
  const BuildConfig dev = BuildConfig::devDebug;
  unsetenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_KEY");
  EXPECT_FALSE(BackendCommunicationSecretGeneratorImpl::requestProof(dev, at));
  setenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_KEY", "0123456789abcdef0123456789abcdef", 1);
  setenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_PASS_PHRASE", "a test sentence", 1);
  const auto proof = BackendCommunicationSecretGeneratorImpl::requestProof(dev, at);
  ASSERT_TRUE(proof);
  const auto bytes = platform::crypto::base64Decode(*proof);
  ASSERT_TRUE(bytes);
  const auto keyAndIv = makeAesKeyAndIv("0123456789abcdef0123456789abcdef", "2024-03-05 23:00");
  const auto plain = aesCrypt(*bytes, CryptOperation::decrypt, keyAndIv->first, keyAndIv->second);
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "a test sentence");
  EXPECT_EQ(BackendCommunicationSecretGeneratorImpl::requestProof(dev, at + 60), proof);
  EXPECT_NE(BackendCommunicationSecretGeneratorImpl::requestProof(dev, at + 3600), proof);
  EXPECT_FALSE(BackendCommunicationSecretGeneratorImpl::requestProof(BuildConfig::productionRelease, at));
  unsetenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_KEY");
  unsetenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_PASS_PHRASE");
}
