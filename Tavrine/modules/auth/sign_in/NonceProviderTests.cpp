/*
 * Replaces the random source with fixed bytes or a fixed failure, so that the nonce and the error
 * text can be compared exactly. The system generator is checked by length and alphabet; two
 * digests are compared in full, a third by its form.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Tavrine/modules/auth/sign_in/NonceProvider.h"

namespace tavrine {
namespace {

TEST(NonceProviderTest, ANonceHasTheAskedLengthFromTheAlphabetWithoutW) {
  const std::string nonce = NonceProviderImpl().randomNonceString(32);
  ASSERT_EQ(nonce.size(), 32u);
  for (char c : nonce) EXPECT_NE(NonceProviderImpl::alphabet.find(c), std::string_view::npos) << c;
  EXPECT_EQ(NonceProviderImpl::alphabet.find('W'), std::string_view::npos);
}

TEST(NonceProviderTest, EachByteSelectsItsValueModulo64) {
  // 64 and 255 wrap round to 0 and 63, so '0' and '_' come twice; index 10 is the first letter.
  // The source copies as many bytes as are asked for, so the length must not exceed these six.
  const std::vector<std::uint8_t> bytes = {0, 63, 64, 255, 9, 10};
  NonceProviderImpl provider([&](std::span<std::uint8_t> buffer) {
    std::memcpy(buffer.data(), bytes.data(), buffer.size());
    return 0;
  });
  EXPECT_EQ(provider.randomNonceString(6), "0_0_9A");
}

TEST(NonceProviderTest, AFailingRandomSourceGivesTheStatusInItsMessage) {
  NonceProviderImpl provider([](std::span<std::uint8_t>) { return -25291; });
  try {
    provider.randomNonceString(32);
    // Reached when nothing was thrown.
    FAIL();
  } catch (const NonceError& e) {
    EXPECT_EQ(e.domain(), "SecRandomCopyBytes");
    EXPECT_EQ(e.code(), 623);
    EXPECT_EQ(e.userInfo().at("errorMessage"),
              "Unable to generate nonce. SecRandomCopyBytes failed with OSStatus -25291");
  }
}

TEST(ShaHasherTest, DigestsAreLowerCaseHexOfTheUtf8Bytes) {
  const ShaHasherImpl hasher;
  EXPECT_EQ(hasher.sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hasher.sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string digest = hasher.sha256Hex("naïve nonce");
  ASSERT_EQ(digest.size(), 64u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace tavrine
