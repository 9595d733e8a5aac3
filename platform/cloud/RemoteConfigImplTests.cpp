/*
 * Runs the config against an in-memory source and a hand-set clock, so throttling is tested
 * without waiting. The tests cover the shipped defaults, the readings of a value, the split
 * between fetching and activating, the fetch interval with failures, and the listeners. The last
 * one drives the file source on a temporary folder. Both sources complete before their fetch
 * returns, which is why results can be captured by reference and checked on the next line.
 */
#include "platform/cloud/RemoteConfigImpl.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/FileRemoteConfigSource.h"
#include "platform/fs/Folders.h"
#include "testsupport/TestSupport.h"

using namespace platform::cloud;
using namespace std::chrono_literals;

namespace {

// The clock lambda reads `now` through `this`, so time stands still until a test adds to it. It
// also means that a fixture has to stay where it was built, and that `source` and `now` are
// declared before `config`.
struct Fixture {
  std::shared_ptr<InMemoryRemoteConfigSource> source = std::make_shared<InMemoryRemoteConfigSource>();
  std::chrono::system_clock::time_point now{std::chrono::hours(1000)};
  RemoteConfigImpl config{source, [this] { return now; }};

  // Returns the status the completion received, and its error through `errorOut` when the caller
  // passes a pointer.
  RemoteConfigFetchAndActivateStatus fetchAndActivate(std::exception_ptr* errorOut = nullptr) {
    RemoteConfigFetchAndActivateStatus got{};
    config.fetchAndActivate([&](auto status, std::exception_ptr error) {
      got = status;
      if (errorOut) *errorOut = error;
    });
    return got;
  }
};

}  // namespace

TEST(RemoteConfigImpl, DefaultsResourceGivesEveryFlag) {
  Fixture f;
  // An assertion, not an expectation, since the checks below make no sense without the defaults.
  ASSERT_TRUE(f.config.setDefaultsFromResource("DefaultRemoteConfig"));
  // Placed before the checks of the keys, so these also show that a failed load leaves the earlier
  // defaults in place.
  EXPECT_FALSE(f.config.setDefaultsFromResource("NoSuchResource"));
  EXPECT_EQ(f.config.allKeys(), (std::vector<std::string>{"allow_anonymous_login", "kill_switch_on", "min_app_version",
                                                          "show_review_us_button", "use_terralogue"}));
  EXPECT_FALSE(f.config.configValue("kill_switch_on").boolValue());
  EXPECT_TRUE(f.config.configValue("allow_anonymous_login").boolValue());
  EXPECT_TRUE(f.config.configValue("use_terralogue").boolValue());
  EXPECT_FALSE(f.config.configValue("show_review_us_button").boolValue());
  EXPECT_EQ(f.config.configValue("kill_switch_on").source(), RemoteConfigSourceKind::defaultValue);
  // The list of versions is a default held as JSON text, because the property-list reader keeps
  // scalars only.
  auto versions = f.config.configValue("min_app_version").jsonValue();
  ASSERT_TRUE(versions && versions->is_array());
  EXPECT_EQ((*versions)[0]["id"], "macOS");

  // With neither an active nor a default value, the key gives a static empty value, which reads as
  // "" and false.
  auto missing = f.config.configValue("no_such_key");
  EXPECT_EQ(missing.source(), RemoteConfigSourceKind::staticValue);
  EXPECT_EQ(missing.stringValue(), "");
  EXPECT_FALSE(missing.boolValue());
}

TEST(RemoteConfigImpl, ValueReadings) {
  // Each text is read in all three ways. A `number` of 0 stands both for a real zero and for text
  // that is no number, as with "12abc", where the parse stops after two characters. "TRUE" is a
  // true Boolean but not JSON, whose literals are lower case.
  struct Case {
    const char* raw;
    bool boolean;
    double number;
    bool isJson;
  } cases[] = {
      {"true", true, 0, true},  {"TRUE", true, 0, false}, {"1", true, 1, true},     {"yes", true, 0, false},
      {"on", true, 0, false},   {"false", false, 0, true}, {"0", false, 0, true},   {"2.5", false, 2.5, true},
      {"-3", false, -3, true},  {"12abc", false, 0, false}, {"", false, 0, false},  {"[1,2]", false, 0, true},
      {"{\"a\":1}", false, 0, true}, {"\"text\"", false, 0, true},
  };
  for (const auto& c : cases) {
    RemoteConfigValue value(c.raw, RemoteConfigSourceKind::remoteValue);
    EXPECT_EQ(value.boolValue(), c.boolean) << c.raw;
    EXPECT_EQ(value.numberValue(), c.number) << c.raw;
    EXPECT_EQ(value.jsonValue().has_value(), c.isJson) << c.raw;
  }

  // Covers one node type per key; -4 checks that a negative integer survives libplist's unsigned
  // form.
  auto plist = remoteConfigValuesFromPlist(
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>n</key><integer>-4</integer>"
      "<key>r</key><real>0.5</real><key>b</key><true/><key>s</key><string>x</string></dict></plist>");
  ASSERT_TRUE(plist);
  EXPECT_EQ(*plist, (RemoteConfigValues{{"n", "-4"}, {"r", "0.5"}, {"b", "true"}, {"s", "x"}}));
  // A well-formed list whose root is an array fails just like the text below that cannot be parsed
  // at all.
  EXPECT_FALSE(remoteConfigValuesFromPlist("<plist version=\"1.0\"><array/></plist>"));
  EXPECT_FALSE(remoteConfigValuesFromPlist("not a plist"));
}

TEST(RemoteConfigImpl, FetchedValuesApplyOnlyOnActivation) {
  Fixture f;
  f.config.setDefaults({{"kill_switch_on", "false"}, {"other", "d"}});
  // The clock does not move in this test, so without a zero interval the second fetch would be
  // throttled.
  f.config.setMinimumFetchInterval(0s);
  f.source->setValues({{"kill_switch_on", "true"}});
  EXPECT_EQ(f.config.lastFetchStatus(), RemoteConfigFetchStatus::noFetchYet);

  RemoteConfigFetchStatus status{};
  f.config.fetch([&](auto s, std::exception_ptr error) {
    status = s;
    EXPECT_FALSE(error);
  });
  EXPECT_EQ(status, RemoteConfigFetchStatus::success);
  // The fetched "true" is waiting for activation, so the default "false" still applies.
  EXPECT_FALSE(f.config.configValue("kill_switch_on").boolValue());

  EXPECT_TRUE(f.config.activate());
  // The first activation used up the fetched values, so the second finds nothing to do.
  EXPECT_FALSE(f.config.activate());
  auto value = f.config.configValue("kill_switch_on");
  EXPECT_TRUE(value.boolValue());
  EXPECT_EQ(value.source(), RemoteConfigSourceKind::remoteValue);
  // The fetch brought no value for this key, so its default shows through.
  EXPECT_EQ(f.config.configValue("other").source(), RemoteConfigSourceKind::defaultValue);

  // A key the next fetch leaves out falls back to its default.
  f.source->setValues({});
  EXPECT_EQ(f.fetchAndActivate(), RemoteConfigFetchAndActivateStatus::successFetchedFromRemote);
  EXPECT_FALSE(f.config.configValue("kill_switch_on").boolValue());
}

TEST(RemoteConfigImpl, MinimumFetchIntervalAndFailures) {
  Fixture f;
  f.config.setMinimumFetchInterval(60s);
  f.source->setValues({{"k", "1"}});
  EXPECT_EQ(f.fetchAndActivate(), RemoteConfigFetchAndActivateStatus::successFetchedFromRemote);
  // The source now holds "2", but 30 s of the 60 s interval have passed, so the next call does not
  // reach it: the count stays at 1 and the value stays "1".
  f.source->setValues({{"k", "2"}});
  f.now += 30s;
  EXPECT_EQ(f.fetchAndActivate(), RemoteConfigFetchAndActivateStatus::successUsingPreFetchedData);
  EXPECT_EQ(f.source->fetchCount(), 1);
  EXPECT_EQ(f.config.configValue("k").stringValue(), "1");
  // 30 s and 31 s make 61 s since the last success, which is past the interval, so the source is
  // asked again.
  f.now += 31s;
  EXPECT_EQ(f.fetchAndActivate(), RemoteConfigFetchAndActivateStatus::successFetchedFromRemote);
  EXPECT_EQ(f.config.configValue("k").stringValue(), "2");

  // A failed fetch reports its error and leaves the values alone; it does not
  // start the interval.
  f.config.setMinimumFetchInterval(0s);
  f.source->setFailing(true);
  std::exception_ptr error;
  EXPECT_EQ(f.fetchAndActivate(&error), RemoteConfigFetchAndActivateStatus::error);
  EXPECT_TRUE(error);
  EXPECT_EQ(f.config.lastFetchStatus(), RemoteConfigFetchStatus::failure);
  // The last good value outlives the failure.
  EXPECT_EQ(f.config.configValue("k").stringValue(), "2");
  f.source->setFailing(false);
  EXPECT_EQ(f.fetchAndActivate(), RemoteConfigFetchAndActivateStatus::successFetchedFromRemote);
}

TEST(RemoteConfigImpl, ListenersFollowTheLatestValue) {
  Fixture f;
  f.config.setMinimumFetchInterval(0s);
  f.config.setDefaults({{"kill_switch_on", "false"}});
  std::vector<std::string> seen;
  // The listener is called during registration, so `seen` holds the default before anything is
  // fetched.
  auto id = f.config.addListener("kill_switch_on", [&](const RemoteConfigValue& v) { seen.push_back(v.stringValue()); });
  EXPECT_EQ(seen, std::vector<std::string>{"false"});

  f.source->setValues({{"kill_switch_on", "true"}, {"unrelated", "x"}});
  f.fetchAndActivate();
  f.fetchAndActivate();  // same value again: no call
  EXPECT_EQ(seen, (std::vector<std::string>{"false", "true"}));

  // A listener added later starts from the current value and does not get the earlier "false".
  std::vector<std::string> late;
  f.config.addListener("kill_switch_on", [&](const RemoteConfigValue& v) { late.push_back(v.stringValue()); });
  EXPECT_EQ(late, std::vector<std::string>{"true"});

  f.config.removeListener(id);
  f.source->setValues({{"kill_switch_on", "false"}});
  f.fetchAndActivate();
  // Still the two entries from before the removal, while the other listener goes on to receive
  // "false".
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(late, (std::vector<std::string>{"true", "false"}));
}

TEST(FileRemoteConfigSource, ReadsAJsonObjectFromTheConfigFolder) {
  EXPECT_EQ(FileRemoteConfigSource::defaultPath().parent_path(), platform::fs::configDir());
  auto path = tavrine::test::makeTempDir() / "remote_config.json";
  FileRemoteConfigSource source(path);
  // Returns both completion arguments as a pair, so that values and error can be checked together.
  auto fetch = [&] {
    std::pair<std::optional<RemoteConfigValues>, std::exception_ptr> out;
    source.fetch([&](auto values, auto error) { out = {values, error}; });
    return out;
  };
  // The file has not been written yet, so this is the case of a missing file: an empty map, not an
  // error.
  EXPECT_EQ(fetch().first, RemoteConfigValues{});

  // The Boolean and the array come back as compact JSON text, without the space after the colon;
  // the string comes back without quotes.
  tavrine::test::writeFile(path, R"({"kill_switch_on": true, "s": "text", "min_app_version": [{"id": "macOS"}]})");
  EXPECT_EQ(fetch().first, (RemoteConfigValues{{"kill_switch_on", "true"},
                                               {"s", "text"},
                                               {"min_app_version", R"([{"id":"macOS"}])"}}));
  // Valid JSON, but an array has no keys to serve, so the fetch reports an error and no values.
  tavrine::test::writeFile(path, "[1, 2]");
  auto failed = fetch();
  EXPECT_FALSE(failed.first);
  EXPECT_TRUE(failed.second);
}
