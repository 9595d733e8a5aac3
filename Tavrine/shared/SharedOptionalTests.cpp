/*
 * Checks SharedOptional's ownership, its reading as an optional and its use from several threads.
 * Counted tallies its living objects, which tells a shared value from a copied one and shows when
 * it is freed. The tests that use it expect exact totals, so each must start with the tally at
 * zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Tavrine/shared/SharedOptional.h"

namespace tavrine {
namespace {

// Counts how many of its values are alive.
struct Counted {
  // Atomic, so the tally would stay right even if worker threads created or destroyed values.
  static inline std::atomic<int> alive{0};
  std::string text;
  explicit Counted(std::string t) : text(std::move(t)) { ++alive; }
  // Declaring this copy constructor leaves Counted without a move constructor, so boxing a
  // temporary copies it: the tally goes to 2, then back to 1 when the temporary dies.
  Counted(const Counted& other) : text(other.text) { ++alive; }
  ~Counted() { --alive; }
  friend bool operator==(const Counted& a, const Counted& b) { return a.text == b.text; }
};

TEST(SharedOptionalTest, CopiesShareOneValueThatGoesWithTheLastHolder) {
  {
    SharedOptional<Counted> a(Counted("status"));
    SharedOptional<Counted> b = a;
    SharedOptional<Counted> c;
    c = b;
    EXPECT_EQ(&*a, &*c);
    EXPECT_EQ(Counted::alive, 1);
    a.reset();
    SharedOptional<Counted> moved = std::move(b);
    EXPECT_FALSE(b.has_value());  // NOLINT: a moved-from holder is empty
    EXPECT_EQ(moved->text, "status");
    auto& same = c;
    c = same;  // assigning to itself keeps the value
    EXPECT_EQ(c->text, "status");
    moved = SharedOptional<Counted>(Counted("other"));
    // c still holds "status" after moved let go of it, so both values are alive.
    EXPECT_EQ(Counted::alive, 2);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(SharedOptionalTest, ComparesAndReadsAsAnOptional) {
  SharedOptional<std::string> none;
  SharedOptional<std::string> code("A1");
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(code, std::optional<std::string>("A1"));
  EXPECT_EQ(code, std::string("A1"));
  EXPECT_EQ(code, SharedOptional<std::string>("A1"));  // equal values in two blocks
  EXPECT_FALSE(code == none);
  EXPECT_EQ(none.value_or("fallback"), "fallback");
  EXPECT_THROW(none.value(), std::bad_optional_access);
  EXPECT_EQ(code.toOptional(), std::optional<std::string>("A1"));
  EXPECT_EQ(SharedOptional<std::string>(std::optional<std::string>()), std::nullopt);
}

TEST(SharedOptionalTest, HoldersOnManyThreadsFreeTheValueOnce) {
  {
    SharedOptional<Counted> shared(Counted("task"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // Capturing by value gives each thread a holder of its own.
      threads.emplace_back([shared] {
        for (int i = 0; i < 10000; ++i) {
          SharedOptional<Counted> copy = shared;
          EXPECT_EQ(copy->text, "task");
        }
      });
    }
    for (auto& thread : threads) thread.join();
    // After 40,000 short-lived copies there is still one value, held by shared.
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
}  // namespace tavrine
