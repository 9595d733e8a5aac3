#pragma once
// The embedded source of remote config: a JSON object in a file (by default
// <config folder>/remote_config.json) whose members are the keys. Text
// members are taken as they are, other members as their JSON text. A missing
// file serves no values; a file that is no JSON object is a fetch error.

#include <filesystem>

#include "platform/cloud/RemoteConfigSource.h"

namespace platform::cloud {

class FileRemoteConfigSource : public RemoteConfigSource {
 public:
  static std::filesystem::path defaultPath();

  explicit FileRemoteConfigSource(std::filesystem::path path = defaultPath());

  // Calls `done` on the caller's thread.
  void fetch(std::function<void(std::optional<RemoteConfigValues>, std::exception_ptr)> done) override;

 private:
  std::filesystem::path path_;
};

}  // namespace platform::cloud
