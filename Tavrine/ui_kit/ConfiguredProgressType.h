#pragma once
// The kind of long-running task a progress screen tracks.

#include <optional>
#include <string_view>

namespace tavrine {

enum class ConfiguredProgressType : int { githubIntegration = 0 };

inline std::optional<ConfiguredProgressType> configuredProgressTypeFromRaw(int raw) {
  if (raw == 0) return ConfiguredProgressType::githubIntegration;
  return std::nullopt;
}
constexpr std::string_view iconName(ConfiguredProgressType) { return "icon_action_github"; }

}  // namespace tavrine
