#pragma once
// The feature flags of the remote configuration: their names and value types,
// and the provider that keeps the last value of each flag and hands out one
// replay stream per flag (created on first demand, kept for the process).
// The main adapter writes on the network scheduler while screens subscribe and
// read on the GUI thread: both maps are guarded, and streams are fed outside
// the lock. No Qt.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/cloud/RemoteConfigValue.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

enum class FeatureFlagParamType { boolean, number, string, data, json };

struct FeatureFlag {
  std::string name;
  FeatureFlagParamType type = FeatureFlagParamType::boolean;

  static const FeatureFlag killSwitchOn;
  static const FeatureFlag allowAnonymousLogin;
  static const FeatureFlag useTerralogue;
  static const FeatureFlag minAppVersion;
  static const FeatureFlag showReviewUsButton;
  static const std::vector<FeatureFlag>& allCases();

  friend bool operator==(const FeatureFlag&, const FeatureFlag&) = default;
  friend bool operator<(const FeatureFlag& a, const FeatureFlag& b) {
    return a.name != b.name ? a.name < b.name : a.type < b.type;
  }
};

// A flag's value read by the flag's type; monostate when the value has none
// of that type (a text that is no JSON for a json flag).
using FeatureFlagValue = std::variant<std::monostate, bool, double, std::string, std::vector<std::uint8_t>,
                                      std::shared_ptr<const nlohmann::json>>;

FeatureFlagValue readFlagValue(const FeatureFlag& flag, const platform::cloud::RemoteConfigValue& value);
// The Boolean a value gives for its flag's type, none where the type has none.
std::optional<bool> readFlagBool(const FeatureFlag& flag, const platform::cloud::RemoteConfigValue& value);

class FeatureFlagProvider {
 public:
  virtual ~FeatureFlagProvider() = default;
  virtual platform::rx::Observable<bool> observeBool(const FeatureFlag& flag) = 0;
  virtual platform::rx::Observable<FeatureFlagValue> observeValue(const FeatureFlag& flag) = 0;
  virtual bool cachedBool(const FeatureFlag& flag, bool defaultValue) const = 0;
  // Stores the value, then emits it on the flag's stream.
  virtual void write(const FeatureFlag& flag, const platform::cloud::RemoteConfigValue& value) = 0;
};

class FeatureFlagProviderImpl final : public FeatureFlagProvider {
 public:
  platform::rx::Observable<bool> observeBool(const FeatureFlag& flag) override;
  platform::rx::Observable<FeatureFlagValue> observeValue(const FeatureFlag& flag) override;
  bool cachedBool(const FeatureFlag& flag, bool defaultValue) const override;
  void write(const FeatureFlag& flag, const platform::cloud::RemoteConfigValue& value) override;

  std::size_t streamCount() const;

 private:
  platform::rx::ReplaySubject<platform::cloud::RemoteConfigValue> stream(const FeatureFlag& flag);

  mutable platform::Mutex mutex_;
  std::map<FeatureFlag, platform::rx::ReplaySubject<platform::cloud::RemoteConfigValue>> ffStreamDictionary_;
  std::map<FeatureFlag, platform::cloud::RemoteConfigValue> cachedValues_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
