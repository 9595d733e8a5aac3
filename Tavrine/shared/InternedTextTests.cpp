/*
 * Checks that equal texts lead to one pool entry, within a thread and across threads, and that the
 * type reads, compares, joins and hashes like a string.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "Tavrine/shared/InternedText.h"

namespace tavrine {
namespace {

TEST(InternedTextTest, EqualTextsShareOneEntryAndReadAsText) {
  const std::string made = std::string("user-") + "0123456789abcdefghij";
  InternedText a(made);
  InternedText b("user-0123456789abcdefghij");
  // Compares addresses, not contents: one text is put together at run time, the other is a
  // literal, and both must reach the same entry.
  EXPECT_EQ(&a.str(), &b.str());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, made);
  EXPECT_EQ(made, a);
  EXPECT_NE(a, InternedText("user-other"));
  EXPECT_TRUE(InternedText().empty());
  EXPECT_EQ(InternedText(), InternedText(""));
  const std::string& asText = a;
  std::string copy = a;
  EXPECT_EQ(asText, copy);
  EXPECT_EQ(a + "!", made + "!");
  EXPECT_EQ(std::hash<InternedText>()(a), std::hash<std::string>()(made));
  a = "changed";  // assigning refers to another entry, the first stays
  EXPECT_EQ(a, "changed");
  EXPECT_EQ(b, made);
}

TEST(InternedTextTest, ThreadsInterningTheSameTextsGetTheSameEntries) {
  constexpr int kThreads = 4;
  std::vector<std::vector<const std::string*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      for (int round = 0; round < 200; ++round) {
        // Ten texts are more than the four a thread remembers, so cycling through them keeps going
        // back to the shared pool.
        for (int i = 0; i < 10; ++i) seen[t].push_back(&InternedText("author-" + std::to_string(i)).str());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(std::set<const std::string*>(seen[t].begin(), seen[t].end()).size(), 10u);
    // The threads push in the same order, so equal vectors mean the same address at each position.
    EXPECT_EQ(seen[t], seen[0]);
  }
}

}  // namespace
}  // namespace tavrine
