/*
 * Pins the text helpers, the prime hash and the avatar generator to fixed results. Random ids have
 * no fixed result, so they are tested by length, alphabet and lack of repeats, across threads as
 * well. Most non-ASCII input is spelled as UTF-8 bytes, which shows where one character spans
 * several of them. The avatar picture is tested with the real hash behind it, so a change to the
 * hash can reach those tests too.
 */
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/RandomIds.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/shared/Utf8Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "Tavrine/shared/AvatarGenerator.h"

using namespace tavrine;

TEST(TextUtils, PrimeTable) {
  const auto& primes = firstPrimeNumbersUptoFiveThousand();
  EXPECT_EQ(primes.size(), 670u);
  EXPECT_EQ(primes[0], 2);
  EXPECT_EQ(primes[668], 4999);
  EXPECT_EQ(primes[669], 5003);
  EXPECT_EQ(TextUtilsImpl::primeAt(0), 2);
  EXPECT_EQ(TextUtilsImpl::primeAt(1), 2);
  EXPECT_EQ(TextUtilsImpl::primeAt(2), 3);
  EXPECT_EQ(TextUtilsImpl::primeAt(5), primes[4]);
  // Past the end of the table the remainder is 669 itself, hence the last prime.
  EXPECT_EQ(TextUtilsImpl::primeAt(700), 5003);
}

TEST(TextUtils, PrimeHash) {
  const TextUtilsImpl utils;
  // The terms add up by position: "abc" is 241 + 244 + (3 * 99 + 2 + 47) = 831. The two-byte é has
  // no code and gives 2 * 19 + 0 + 17 = 55.
  struct Case {
    const char* text;
    std::int64_t hash;
  } cases[] = {{"", 0}, {"a", 241}, {"ab", 485}, {"abc", 831}, {"\xC3\xA9", 55}};
  for (const auto& c : cases) EXPECT_EQ(utils.primeHash(c.text), c.hash) << c.text;
  // CR LF is one character with code 10: "a" then one term at position 1.
  EXPECT_EQ(utils.primeHash("a\r\n"), 241 + 2 * 10 + 1 + 47);
  // A decomposed e + combining acute is one character without a code.
  EXPECT_EQ(utils.primeHash("e\xCC\x81"), 55);
}

// Blank reaches beyond ASCII: E2 80 A8 is the line separator U+2028 and C2 A0 the no-break space
// U+00A0.
TEST(TextUtils, IsBlank) {
  for (const char* blank : {"", " ", "\n", "\t \r\n", "\xE2\x80\xA8", "\xC2\xA0"}) EXPECT_TRUE(isBlank(blank)) << blank;
  for (const char* text : {"x", " x ", "\n.\n"}) EXPECT_FALSE(isBlank(text)) << text;
  EXPECT_TRUE(optionalStringIsNilOrBlank(std::nullopt));
  EXPECT_TRUE(optionalStringIsNilOrBlank(std::string(" \t\n")));
  EXPECT_FALSE(optionalStringIsNilOrBlank(std::string(" a ")));
}

TEST(TextUtils, TrimmingWhiteSpaceAndNewlines) {
  EXPECT_EQ(trimmingWhiteSpaceAndNewlines("\xC2\xA0 a b\n\xE2\x80\xA9"), "a b");
  EXPECT_EQ(trimmingWhiteSpaceAndNewlines(" \t\r\n"), "");
  // Ill-formed bytes are text, not white space.
  EXPECT_EQ(trimmingWhiteSpaceAndNewlines(" \xFF "), "\xFF");
}

TEST(TextUtils, TruncatedToCharactersKeepsWholeCharacters) {
  EXPECT_EQ(truncatedToCharacters("Flow-Matic", 4), "Flow");
  EXPECT_EQ(truncatedToCharacters("Flow", 4), "Flow");
  EXPECT_EQ(truncatedToCharacters("", 3), "");
  // Two characters take three bytes here; a count of bytes would stop after the first é.
  EXPECT_EQ(truncatedToCharacters("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");  // é t é
  EXPECT_EQ(truncatedToCharacters("\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
  EXPECT_EQ(truncatedToCharacters("abc", 0), "");
}

// The two tests part ways on white space: such a text is not empty, yet it is blank, so only
// isNotEmpty holds.
TEST(TextUtils, IsNotBlankAndIsNotEmpty) {
  struct Case {
    const char* text;
    bool notBlank;
    bool notEmpty;
  };
  const Case cases[] = {
      {"", false, false},
      {" \t\r\n  ", false, true},
      {"\xC2\xA0\xC2\xA0", false, true},        // no-break spaces
      {"\xE2\x80\xA8", false, true},              // line separator
      {"\u3000\xC2\x85", false, true},            // ideographic space, next line
      {" a\n", true, true},
      {" \xCC\x81", true, true},                   // a combining accent is no white space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isNotBlank(c.text), c.notBlank) << c.text;
    EXPECT_EQ(isNotEmpty(c.text), c.notEmpty) << c.text;
  }
}

TEST(TextUtils, RandomStrings) {
  EXPECT_EQ(randomAlphanumericString(0), "");
  const std::string id = randomDocumentId();
  ASSERT_EQ(id.size(), 20u);
  // isalnum is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast.
  for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
  EXPECT_NE(randomDocumentId(), id);

  // Each thread draws from a generator of its own: no two threads repeat one
  // another, and every character of the alphabet turns up.
  std::vector<std::vector<std::string>> drawn(4);
  {
    std::vector<std::thread> threads;
    // The four vectors exist before the threads start and each thread fills only its own, so no
    // lock is needed. The joins must come before the ids are read below.
    for (auto& ids : drawn) {
      threads.emplace_back([&ids] {
        for (int i = 0; i < 500; ++i) ids.push_back(randomDocumentId());
      });
    }
    for (auto& t : threads) t.join();
  }
  std::set<std::string> unique;
  std::set<char> characters;
  for (const auto& ids : drawn) {
    for (const auto& one : ids) {
      unique.insert(one);
      characters.insert(one.begin(), one.end());
    }
  }
  // Four threads with 500 ids each make 2000, and a repeat would shrink the set. Their 40000
  // characters leave ample room for all 62 letters and digits to appear.
  EXPECT_EQ(unique.size(), 2000u);
  EXPECT_EQ(characters.size(), 62u);
}

// 831 is the hash of "abc", and 831 - 3 * 256 = 63, the channel value expected here.
TEST(AvatarGenerator, ColoursAndMap) {
  // Below 1171 every channel is h mod 256.
  for (const auto& color : AvatarGeneratorImpl::colors(831)) {
    EXPECT_DOUBLE_EQ(color.red, 63 / 255.0);
    EXPECT_DOUBLE_EQ(color.green, 63 / 255.0);
    EXPECT_DOUBLE_EQ(color.blue, 63 / 255.0);
  }
  const auto map = AvatarGeneratorImpl::cellMap(0);
  ASSERT_EQ(map.size(), 36u);
  // Cell 0 of hash 0: v = 23 * 2 = 46, a = b = c = 46, a wins the tie.
  EXPECT_EQ(map[0], 0);
}

TEST(AvatarGenerator, DeterministicOpaquePicture) {
  const AvatarGeneratorImpl generator(std::make_shared<TextUtilsImpl>());
  const auto a = generator.generateAvatar("PKfZ1wXAcPYfdh5IAkiX");
  EXPECT_EQ(a, generator.generateAvatar("PKfZ1wXAcPYfdh5IAkiX"));
  ASSERT_EQ(a.width, 48);
  ASSERT_EQ(a.rgba.size(), 48u * 48u * 4u);
  // Alpha is the fourth byte of a pixel, so index 3 and every fourth byte after it must be 255.
  for (std::size_t i = 3; i < a.rgba.size(); i += 4) ASSERT_EQ(a.rgba[i], 255);
  const auto empty = generator.generateAvatar("");
  for (std::size_t i = 0; i < empty.rgba.size(); i += 4) {
    ASSERT_EQ(empty.rgba[i] + empty.rgba[i + 1] + empty.rgba[i + 2], 0);  // black square
  }
  // A scale of zero is answered with an image that has no pixels.
  TavrineAvatarSeed broken;
  broken.map = {0};
  broken.scale = 0;
  EXPECT_TRUE(AvatarGeneratorImpl::drawImage(broken).rgba.empty());
}
