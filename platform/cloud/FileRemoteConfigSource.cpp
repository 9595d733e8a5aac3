/*
 * Opens and parses the file anew on each fetch, so an edited file takes effect at the next one.
 * Each path through the fetch ends in a single call of `done` before it returns.
 */
#include "platform/cloud/FileRemoteConfigSource.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/fs/Folders.h"
#include "platform/json/ParseJson.h"

namespace platform::cloud {

std::filesystem::path FileRemoteConfigSource::defaultPath() { return fs::configDir() / "remote_config.json"; }

FileRemoteConfigSource::FileRemoteConfigSource(std::filesystem::path path) : path_(std::move(path)) {}

void FileRemoteConfigSource::fetch(std::function<void(std::optional<RemoteConfigValues>, std::exception_ptr)> done) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    done(RemoteConfigValues{}, nullptr);
    return;
  }
  auto parsed = platform::parseJsonOrDiscarded(in);
  if (parsed.is_discarded() || !parsed.is_object()) {
    done(std::nullopt,
         std::make_exception_ptr(std::runtime_error("remote config file is not a JSON object: " + path_.string())));
    return;
  }
  RemoteConfigValues values;
  for (const auto& [key, value] : parsed.items()) {
    // dump() writes compact JSON, so true becomes "true" and [1, 2] becomes "[1,2]". Text takes
    // the other branch because dumping it would add quotes.
    values[key] = value.is_string() ? value.get<std::string>() : value.dump();
  }
  done(std::move(values), nullptr);
}

}  // namespace platform::cloud
