/*
 * Runs the same typed tests on the in-memory and the file-backed defaults through the UserDefaults
 * interface, so that callers can swap one for the other. A further test pins down how reads and
 * saves overlap: it holds a save inside didChange and uses latches, not sleeps, to fix the moment
 * at which the other threads act.
 */
#include "platform/prefs/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <memory>
#include <thread>

#include "platform/prefs/UserDefaultsImpl.h"
#include "testsupport/TestSupport.h"

using namespace platform;
using namespace platform::prefs;

namespace {

// The contract holds for both implementations.
template <class T>
class UserDefaultsContract : public testing::Test {
 protected:
  // Each call gives the file-backed kind a new folder, so no test sees another's values; its log
  // lines are dropped.
  std::unique_ptr<UserDefaults> make() {
    if constexpr (std::is_same_v<T, UserDefaultsImpl>) {
      return std::make_unique<UserDefaultsImpl>(tavrine::test::makeTempDir("prefs") / "defaults.json",
                                                [](const std::string&) {});
    } else {
      return std::make_unique<T>();
    }
  }
};

using Implementations = testing::Types<InMemoryUserDefaults, UserDefaultsImpl>;
TYPED_TEST_SUITE(UserDefaultsContract, Implementations);

// The fraction, 123'456 microseconds, makes rounding to seconds or milliseconds show up as a
// mismatch.
const plist::Date kDate{std::chrono::microseconds(1'700'000'000'123'456)};

// A file layer whose first save waits until the test lets it go; records
// every save it is handed.
class HeldSaves : public InMemoryUserDefaults {
 public:
  using InMemoryUserDefaults::InMemoryUserDefaults;
  std::latch saving{1}, release{1};
  std::vector<plist::Dictionary> saves;  // written by one save at a time

 protected:
  void didChange(const plist::Dictionary& all) override {
    // An empty list marks the first save. Its entry is added only after the release, and later
    // saves then pass straight through.
    if (saves.empty()) {
      saving.count_down();
      release.wait();
    }
    saves.push_back(all);
  }
};

}  // namespace

TYPED_TEST(UserDefaultsContract, TypedValuesAndWrongTypes) {
  auto d = this->make();
  d->set("data", plist::Bytes{1, 2, 0});
  d->set("text", "Grüße");
  d->set("int", std::int64_t{-7});
  d->set("flag", false);
  d->set("date", kDate);
  d->set("dates", plist::Dictionary{{"tag.p1", kDate}});
  d->set("list", plist::Array{"a", "b"});

  EXPECT_EQ(d->data("data"), (plist::Bytes{1, 2, 0}));
  EXPECT_EQ(d->string("text"), "Grüße");
  EXPECT_EQ(d->integer("int"), -7);
  EXPECT_EQ(d->boolean("flag"), false);
  EXPECT_EQ(d->date("date"), kDate);
  EXPECT_EQ(*d->dictionary("dates")->find("tag.p1")->asDate(), kDate);
  EXPECT_EQ(d->array("list")->size(), 2u);

  // A value of another type, or none, reads as absent.
  EXPECT_FALSE(d->data("text"));
  EXPECT_FALSE(d->string("data"));
  // The stored -7 is not converted to true.
  EXPECT_FALSE(d->boolean("int"));
  EXPECT_FALSE(d->date("missing"));
  EXPECT_FALSE(d->value("missing"));
}

TYPED_TEST(UserDefaultsContract, ReplaceRemoveAndKeysInOrder) {
  auto d = this->make();
  d->set("b", 1);
  d->set("a", 2);
  d->set("b", "replaced");
  // Replacing "b" keeps its first place, though it was set last.
  EXPECT_EQ(d->keys(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(d->string("b"), "replaced");
  d->remove("b");
  d->remove("never-set");
  EXPECT_EQ(d->keys(), (std::vector<std::string>{"a"}));
  // The loop relies on keys() being a snapshot, since each pass removes an entry from the store.
  for (const auto& key : d->keys()) d->remove(key);
  EXPECT_TRUE(d->dictionaryRepresentation().empty());
}

TYPED_TEST(UserDefaultsContract, RefusesTextThatIsNotUtf8) {
  auto d = this->make();
  EXPECT_THROW(d->set("k", "\xff"), std::invalid_argument);
  EXPECT_THROW(d->set("\xff", 1), std::invalid_argument);
  // 0xc3 opens a two-byte sequence that is cut short here. It sits in a key two containers down,
  // so the check has to walk nested values and their keys.
  EXPECT_THROW(d->set("k", plist::Array{plist::Dictionary{{"\xc3", 1}}}), std::invalid_argument);
  EXPECT_FALSE(d->value("k"));
}

TYPED_TEST(UserDefaultsContract, SafeFromManyThreads) {
  auto d = this->make();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Threads share no key, so each one alone decides how its five keys end.
        auto key = "k" + std::to_string(t) + "." + std::to_string(i % 5);
        d->set(key, i);
        (void)d->integer(key);
        (void)d->keys();
        // Rounds 45 to 49 write each key a last time and must not remove it. Without the bound,
        // round 49, a multiple of 7, would delete the ".4" key (49 % 5 = 4) that is checked below.
        if (i % 7 == 0 && i < 45) d->remove(key);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(d->integer("k" + std::to_string(t) + ".4"), 49);
}

TEST(InMemoryUserDefaults, ReadersDoNotWaitForASaveAndSavesKeepTheirOrder) {
  HeldSaves d(plist::Dictionary{{"a", 1}});
  std::thread first([&] { d.set("b", 2); });
  // The second writer starts only once the first save is under way, which fixes the expected
  // order.
  d.saving.wait();
  std::thread second([&] { d.set("b", 3); });
  auto reads = std::async(std::launch::async, [&] {
    return std::pair(d.integer("a"), d.keys());
  });
  // A failure here, not a hang: the reader stuck behind the held save.
  const bool readWhileSaving = reads.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // Release and joins come before the assertions: an early return would otherwise destroy joinable
  // threads, which ends the program.
  d.release.count_down();
  first.join();
  second.join();
  ASSERT_TRUE(readWhileSaving);
  EXPECT_EQ(reads.get().first, 1);
  ASSERT_EQ(d.saves.size(), 2u);
  // The first snapshot still holds 2, although 3 was set while that save could be waiting.
  EXPECT_EQ(*d.saves[0].find("b"), plist::Value(2));
  EXPECT_EQ(*d.saves[1].find("b"), plist::Value(3));
  EXPECT_EQ(d.integer("b"), 3);
}
