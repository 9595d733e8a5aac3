/*
 * Checks the crypto functions against published vectors, by round trips and by their results on
 * bad input. Expected digests and ciphertexts are kept as hexadecimal text, compared through toHex
 * or turned into bytes by fromHex. Random output has no fixed answer, so those tests look at
 * length, alphabet and distribution instead.
 */
#include "platform/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace platform::crypto;

namespace {

// Reads two digits per byte, so "6b" becomes 107; an odd last digit is ignored.
Bytes fromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

}  // namespace

TEST(Crypto, RandomBytesHaveTheLengthAndDiffer) {
  EXPECT_TRUE(randomBytes(0).empty());
  auto a = randomBytes(32);
  auto b = randomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  // Two independent 32-byte draws match with a chance of 2^-256, so equality means a broken
  // generator.
  EXPECT_NE(a, b);
}

TEST(Crypto, RandomStringUsesOnlyTheAlphabetAndCoversItEvenly) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 62: not a power of two
  // 62000 characters over 62 symbols give a mean of 1000 with a standard deviation of about 31.
  // The tolerance of 160 is some five deviations, wide enough for chance. The biased draw
  // described below would put its first 8 characters near 1211 and fail.
  auto text = randomString(62000, alphabet);
  ASSERT_EQ(text.size(), 62000u);
  std::map<char, int> counts;
  for (char c : text) counts[c]++;
  EXPECT_EQ(counts.size(), 62u);
  // Expected 1000 each; a biased modulo draw over bytes would push the first 8 characters up by ~25%.
  for (auto [c, n] : counts) EXPECT_NEAR(n, 1000, 160) << c;
}

TEST(Crypto, RandomStringOverMultiByteAlphabetAndErrors) {
  auto text = randomString(50, "äö");
  // The length counts characters, not bytes: 50 characters of two bytes each.
  EXPECT_EQ(text.size(), 100u);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto c = text.substr(i, 2);
    EXPECT_TRUE(c == "ä" || c == "ö") << c;
  }
  EXPECT_EQ(randomString(0, "ab"), "");
  EXPECT_THROW(randomString(3, ""), std::invalid_argument);
  // 0xC3 announces a two-byte character, but nothing follows it.
  EXPECT_THROW(randomString(3, "\xC3"), std::invalid_argument);
}

TEST(Crypto, DigestsMatchPublishedVectors) {
  EXPECT_EQ(toHex(sha256(asBytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(toHex(sha256(asBytes(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(toHex(hmacSha256(asBytes("Jefe"), asBytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(toHex(hmacSha1(asBytes("Jefe"), asBytes("what do ya want for nothing?"))),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  // Keys longer than the block size are hashed first.
  Bytes longKey(131, 0xaa);
  // The key has 131 bytes and the SHA-256 block 64.
  EXPECT_EQ(toHex(hmacSha256(longKey, asBytes("Test Using Larger Than Block-Size Key - Hash Key First"))),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
  // Empty spans may carry null pointers, so this covers the replacement key byte in hmac.
  EXPECT_EQ(hmacSha256({}, {}).size(), 32u);
}

TEST(Crypto, AesCbcMatchesStandardVectorsAndRoundTrips) {
  const auto iv = fromHex("000102030405060708090a0b0c0d0e0f");
  const auto block = fromHex("6bc1bee22e409f96e93d7e117393172a");
  struct Case {
    // The key texts have 32, 48 and 64 digits, which selects AES-128, AES-192 and AES-256 in turn.
    const char* key;
    const char* firstBlock;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "4f021db243bc633d7178183a9fa071e8"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "f58c4c04d6e5f1ba779eabfb5f7bfbd6"},
  };
  for (const auto& c : cases) {
    auto key = fromHex(c.key);
    auto enc = aesCbc(CipherOperation::encrypt, key, iv, block);
    ASSERT_TRUE(enc.ok());
    ASSERT_EQ(enc.bytes.size(), 32u);  // a whole block of padding follows a full block
    // In CBC the first ciphertext block depends only on the key, the vector and the first
    // plaintext block. The padding block that follows can't affect it, so the one-block vector
    // still applies.
    EXPECT_EQ(toHex(std::span(enc.bytes).first(16)), c.firstBlock);
    auto dec = aesCbc(CipherOperation::decrypt, key, iv, enc.bytes);
    ASSERT_TRUE(dec.ok());
    EXPECT_EQ(dec.bytes, block);
  }
}

TEST(Crypto, AesCbcOutputSizesAndErrors) {
  auto key = asBytes("0123456789abcdef0123456789abcdef");
  auto iv = asBytes("fedcba9876543210");
  // The output is the next multiple of 16 strictly above the input size: 15 gives 16, but 16 gives
  // 32.
  for (auto [in, out] : {std::pair{0, 16}, {15, 16}, {16, 32}, {17, 32}}) {
    Bytes input(static_cast<std::size_t>(in), 7);
    auto r = aesCbc(CipherOperation::encrypt, key, iv, input);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.bytes.size(), static_cast<std::size_t>(out)) << in;
    EXPECT_EQ(aesCbc(CipherOperation::decrypt, key, iv, r.bytes).bytes, input);
  }
  Bytes data(16, 1);
  EXPECT_EQ(aesCbc(CipherOperation::encrypt, asBytes("short"), iv, data).status, CipherStatus::invalidKeySize);
  // This vector has 15 bytes, one short of a block.
  EXPECT_EQ(aesCbc(CipherOperation::encrypt, key, asBytes("0123456789abcde"), data).status,
            CipherStatus::invalidIvSize);
  EXPECT_EQ(aesCbc(CipherOperation::decrypt, key, iv, Bytes(15, 0)).status, CipherStatus::alignmentError);
  // Decrypting with the wrong key almost always breaks the padding.
  auto enc = aesCbc(CipherOperation::encrypt, key, iv, data);
  auto wrong = aesCbc(CipherOperation::decrypt, asBytes("X123456789abcdef0123456789abcdef"), iv, enc.bytes);
  // By chance, roughly one wrong key in 256 leaves bytes that look like valid padding. Success is
  // therefore accepted as long as the plaintext differs.
  EXPECT_TRUE(wrong.status == CipherStatus::decodeError || wrong.bytes != data);
  // A failed decryption must not hand out partial plaintext.
  EXPECT_TRUE(wrong.ok() || wrong.bytes.empty());
}

TEST(Crypto, Base64EncodesAndDecodesStrictly) {
  // The lengths 0 to 6 cover each remainder modulo 3, and so no, one and two padding characters.
  const std::pair<const char*, const char*> rows[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : rows) {
    EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
    auto back = base64Decode(encoded);
    ASSERT_TRUE(back) << encoded;
    EXPECT_EQ(toString(*back), plain);
  }
  // Covers each byte value; 256 leaves remainder 1 modulo 3, so the text ends in two padding
  // characters.
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(base64Decode(base64Encode(all)), all);
  // The bits of 0xfb 0xff split into 62, 63 and 60, which reaches the two non-alphanumeric
  // symbols.
  EXPECT_EQ(base64Encode(Bytes{0xfb, 0xff}), "+/8=");

  // Covers wrong lengths, misplaced or excess padding, foreign characters and stray bits. "Zh=="
  // decodes to 0x661000, whose low 16 bits are not zero, whereas "Zg==" gives 0x660000 and passes.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm 9", "Zg==Zg==", "Zh==", "Zm9=", "=Zm9", "Zm*v"}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
}
