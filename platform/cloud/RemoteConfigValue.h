#pragma once
// One remote config value: the raw text (or bytes) of a key with readings in
// each type, and where it came from.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform::cloud {

enum class RemoteConfigSourceKind { staticValue, defaultValue, remoteValue };

class RemoteConfigValue {
 public:
  RemoteConfigValue() = default;  // a key without any value: static, empty
  RemoteConfigValue(std::string raw, RemoteConfigSourceKind source) : raw_(std::move(raw)), source_(source) {}

  RemoteConfigSourceKind source() const { return source_; }
  const std::string& stringValue() const { return raw_; }
  std::vector<std::uint8_t> dataValue() const { return {raw_.begin(), raw_.end()}; }
  // True for "1", "true", "t", "yes", "y" and "on" in any case; false otherwise.
  bool boolValue() const;
  // The whole text read as a number; 0 when it is none.
  double numberValue() const;
  // The parsed JSON (any JSON value); nullopt when the text is not JSON.
  std::optional<nlohmann::json> jsonValue() const;

  bool operator==(const RemoteConfigValue&) const = default;

 private:
  std::string raw_;
  RemoteConfigSourceKind source_ = RemoteConfigSourceKind::staticValue;
};

}  // namespace platform::cloud
