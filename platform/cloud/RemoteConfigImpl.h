#pragma once
// RemoteConfig over a RemoteConfigSource (the embedded one is
// FileRemoteConfigSource). The minimum fetch interval starts at 12 hours.

#include <memory>

#include "platform/cloud/RemoteConfig.h"

namespace platform::cloud {

class RemoteConfigImpl : public RemoteConfig {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit RemoteConfigImpl(std::shared_ptr<RemoteConfigSource> source, Clock clock = nullptr);
  ~RemoteConfigImpl() override;

  void setMinimumFetchInterval(std::chrono::seconds interval) override;
  void setDefaults(RemoteConfigValues defaults) override;
  bool setDefaultsFromResource(const std::string& name) override;
  void fetch(std::function<void(RemoteConfigFetchStatus, std::exception_ptr)> done) override;
  bool activate() override;
  void fetchAndActivate(std::function<void(RemoteConfigFetchAndActivateStatus, std::exception_ptr)> done) override;
  RemoteConfigFetchStatus lastFetchStatus() const override;
  RemoteConfigValue configValue(const std::string& key) const override;
  std::vector<std::string> allKeys() const override;
  RemoteConfigListenerId addListener(const std::string& key,
                                     std::function<void(const RemoteConfigValue&)> listener) override;
  void removeListener(RemoteConfigListenerId id) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Reads a property-list dictionary (XML or binary) into value texts: text as
// it is, Booleans as "true"/"false", numbers in decimal, data as its bytes.
std::optional<RemoteConfigValues> remoteConfigValuesFromPlist(std::string_view plist);

}  // namespace platform::cloud
