/*
 * Turns remote configuration values into typed flag values and passes them to readers in two ways:
 * a cache for immediate reads and a replay stream for observers. A write fills the cache and then
 * feeds the stream, both with the raw value; conversion by the flag's type happens on the reading
 * side. One mutex covers the lookups in both maps.
 */
#include "Tavrine/shared/FeatureFlags.h"

#include <nlohmann/json.hpp>

#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

using platform::cloud::RemoteConfigValue;

// Constructed during static initialization, so code that runs in another source file's static
// initializers cannot count on these being ready.
const FeatureFlag FeatureFlag::killSwitchOn{"kill_switch_on", FeatureFlagParamType::boolean};
const FeatureFlag FeatureFlag::allowAnonymousLogin{"allow_anonymous_login", FeatureFlagParamType::boolean};
const FeatureFlag FeatureFlag::useTerralogue{"use_terralogue", FeatureFlagParamType::boolean};
const FeatureFlag FeatureFlag::minAppVersion{"min_app_version", FeatureFlagParamType::json};
const FeatureFlag FeatureFlag::showReviewUsButton{"show_review_us_button", FeatureFlagParamType::boolean};

const std::vector<FeatureFlag>& FeatureFlag::allCases() {
  // Copies the flags on the first call and keeps that list; a new flag has to be added here as
  // well as defined above.
  static const std::vector<FeatureFlag> all{killSwitchOn, allowAnonymousLogin, useTerralogue, minAppVersion,
                                            showReviewUsButton};
  return all;
}

FeatureFlagValue readFlagValue(const FeatureFlag& flag, const RemoteConfigValue& value) {
  switch (flag.type) {
    case FeatureFlagParamType::boolean:
      return value.boolValue();
    case FeatureFlagParamType::number:
      return value.numberValue();
    case FeatureFlagParamType::string:
      return value.stringValue();
    case FeatureFlagParamType::data:
      return value.dataValue();
    case FeatureFlagParamType::json:
      // The parsed document moves into a shared pointer to const, so copies of the variant share
      // one document that none of them can change.
      if (auto json = value.jsonValue()) return std::make_shared<const nlohmann::json>(std::move(*json));
      return std::monostate{};
  }
  return std::monostate{};
}

std::optional<bool> readFlagBool(const FeatureFlag& flag, const RemoteConfigValue& value) {
  switch (flag.type) {
    case FeatureFlagParamType::boolean:
      return value.boolValue();
    case FeatureFlagParamType::number: {
      double n = value.numberValue();
      // Exactly 0 or 1 counts as a Boolean; 0.5 or 2 gives none rather than true.
      if (n == 0.0 || n == 1.0) return n == 1.0;
      return std::nullopt;
    }
    case FeatureFlagParamType::json:
      // The JSON literal true passes, while the number 1 or the text "true" in quotes gives none.
      if (auto json = value.jsonValue(); json && json->is_boolean()) return json->get<bool>();
      return std::nullopt;
    case FeatureFlagParamType::string:
    case FeatureFlagParamType::data:
      return std::nullopt;
  }
  return std::nullopt;
}

platform::rx::ReplaySubject<RemoteConfigValue> FeatureFlagProviderImpl::stream(const FeatureFlag& flag) {
  platform::MutexLock lock(mutex_);
  auto it = ffStreamDictionary_.find(flag);
  // Lookup and insertion share one lock, so two threads asking first for the same flag get one
  // stream. The key is name and type together. The replay size of 1 gives a late subscriber the
  // latest value.
  if (it == ffStreamDictionary_.end()) it = ffStreamDictionary_.emplace(flag, platform::rx::ReplaySubject<RemoteConfigValue>(1)).first;
  return it->second;
}

platform::rx::Observable<bool> FeatureFlagProviderImpl::observeBool(const FeatureFlag& flag) {
  // Values without a Boolean reading are dropped, so observers see no event for them. The flag is
  // captured by value because the lambda outlives this call.
  return stream(flag).asObservable().compactMap([flag](const RemoteConfigValue& v) { return readFlagBool(flag, v); });
}

platform::rx::Observable<FeatureFlagValue> FeatureFlagProviderImpl::observeValue(const FeatureFlag& flag) {
  return stream(flag).asObservable().map([flag](const RemoteConfigValue& v) { return readFlagValue(flag, v); });
}

bool FeatureFlagProviderImpl::cachedBool(const FeatureFlag& flag, bool defaultValue) const {
  platform::MutexLock lock(mutex_);
  auto it = cachedValues_.find(flag);
  if (it == cachedValues_.end()) return defaultValue;
  // The default also covers a cached value that has no Boolean reading, such as 0.5 for a number
  // flag.
  return readFlagBool(flag, it->second).value_or(defaultValue);
}

void FeatureFlagProviderImpl::write(const FeatureFlag& flag, const RemoteConfigValue& value) {
  {
    // The lock ends with this block because stream() below takes the same mutex. With the cache
    // filled first, an observer that calls cachedBool on the new event does not find the older
    // value.
    platform::MutexLock lock(mutex_);
    cachedValues_.insert_or_assign(flag, value);
  }
  stream(flag).onNext(value);
}

std::size_t FeatureFlagProviderImpl::streamCount() const {
  platform::MutexLock lock(mutex_);
  return ffStreamDictionary_.size();
}

}  // namespace tavrine
