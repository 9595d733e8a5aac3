#pragma once
// Deployment settings: endpoint hosts, web pages, keys and pass phrases.
// Secrets never live in code. A setting `name` is read from the environment
// variable TAVRINE_<NAME> (upper case, "." and "-" as "_") when set, else from
// the settings file: $TAVRINE_SETTINGS_FILE, or "settings.conf" in the config
// folder, with lines "name = value" ("#" starts a comment line), else from
// what the process supplies (ProcessSettings.h), else from the settings the
// program ships with ("resources/settings.conf" beside it, same lines).
// Read afresh on every call; safe from any thread. Values are never logged.

#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

class BuildSettings {
 public:
  static std::optional<std::string> value(std::string_view name);
  static std::string value(std::string_view name, std::string_view fallback);
  // The environment variable that overrides `name`.
  static std::string environmentName(std::string_view name);
};

}  // namespace tavrine
