/*
 * Covers the AES helper with round trips at the padding boundaries, one fixed ciphertext, and the
 * inputs it refuses. The refusals are checked through captured standard output, because the
 * printed line is part of the behaviour.
 */
#include "Tavrine/shared/CipherHelper.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {
const std::string k16 = "0123456789abcdef";
const std::string k32 = "0123456789abcdef0123456789abcdef";
const std::string iv = "2024-03-05 23:00";
ByteBuffer bytes(std::size_t n) { return ByteBuffer(n, 0x41); }
}  // namespace

TEST(CipherHelper, SizesAndRoundTrip) {
  for (const auto& key : {k16, k32}) {
    auto pair = makeAesKeyAndIv(key, iv);
    ASSERT_TRUE(pair);
    // PKCS#7 adds 1 to 16 bytes, a whole block when the input already fills its last one: 0 gives
    // 16, 16 gives 32, and 17 is filled up to 32.
    for (auto [in, out] : {std::pair<std::size_t, std::size_t>{0, 16}, {16, 32}, {17, 32}}) {
      auto encrypted = aesCrypt(bytes(in), CryptOperation::encrypt, pair->first, pair->second);
      ASSERT_TRUE(encrypted);
      EXPECT_EQ(encrypted->size(), out);
      EXPECT_EQ(aesCrypt(encrypted, CryptOperation::decrypt, pair->first, pair->second), bytes(in));
    }
  }
}

TEST(CipherHelper, KnownAnswer) {
  // Same bytes as `openssl enc -aes-128-cbc` with this key and vector.
  auto pair = makeAesKeyAndIv(k16, "fedcba9876543210");
  const std::string plain = "hello";
  auto encrypted = aesCrypt(ByteBuffer(plain.begin(), plain.end()), CryptOperation::encrypt, pair->first, pair->second);
  ASSERT_TRUE(encrypted);
  // Five bytes of text and eleven of padding make this single block. A round trip alone would not
  // notice a change made equally to both directions.
  const ByteBuffer expected = {0x7b, 0xed, 0xce, 0xb0, 0x65, 0x5f, 0x38, 0x94,
                               0x10, 0x69, 0x78, 0x9f, 0x36, 0x46, 0x20, 0x91};
  EXPECT_EQ(*encrypted, expected);
}

TEST(CipherHelper, RefusalsPrintTheirLine) {
  testing::internal::CaptureStdout();
  // AES itself has a 24-byte key size, but the helper accepts only 16 or 32 characters.
  EXPECT_FALSE(makeAesKeyAndIv(std::string(24, 'k'), iv));
  // Key and vector are both wrong here, yet only the key's line appears, hence exactly two of
  // those below.
  EXPECT_FALSE(makeAesKeyAndIv(std::string(24, 'k'), "short"));
  EXPECT_FALSE(makeAesKeyAndIv(k16, std::string(15, 'v')));
  EXPECT_FALSE(makeAesKeyAndIv(k16, std::string(17, 'v')));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: Failed to set a key.\nError: Failed to set a key.\n"
            "Error: Failed to set an initial vector.\nError: Failed to set an initial vector.\n");

  testing::internal::CaptureStdout();
  EXPECT_FALSE(aesCrypt(std::nullopt, CryptOperation::encrypt, ByteBuffer(16), ByteBuffer(16)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  testing::internal::CaptureStdout();
  // CBC decryption needs whole 16-byte blocks, so 15 bytes fail in the cipher.
  EXPECT_FALSE(aesCrypt(bytes(15), CryptOperation::decrypt, ByteBuffer(16), ByteBuffer(16)));
  // rfind from position 0 tests for a prefix, which leaves the status number open.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error: Failed to crypt data. Status ", 0), 0u);

  // Non-ASCII passes the character check with more bytes; the cipher refuses the size.
  auto wide = makeAesKeyAndIv("\xC3\xA9" + std::string(15, 'k'), iv);
  // The two-byte first character makes this 16 characters but 17 bytes.
  ASSERT_TRUE(wide);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(aesCrypt(bytes(3), CryptOperation::encrypt, wide->first, wide->second));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Status"), std::string::npos);
}
