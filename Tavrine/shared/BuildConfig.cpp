/*
 * Maps the scheme name of the information dictionary to a build configuration through one table,
 * which also supplies the names shown and the debug test. The configuration's group then selects
 * the prefix under which its deployment settings are looked up.
 */
#include "Tavrine/shared/BuildConfig.h"

#include <array>

#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/shared/InfoDictionary.h"
#include "Tavrine/shared/TavrineLogger.h"

namespace tavrine {

namespace {

struct Row {
  std::string_view raw;
  std::string_view displayName;
};

// The rows must stay in the order of BuildConfig::Value: fromRaw casts a row's index to the enum,
// and rawValue and displayName index by it.
constexpr std::array<Row, 6> kRows = {{
    {"desk-prod", "Prod - Release"},
    {"desk-prod-app-store", "Prod - App Store"},
    {"desk-prod-debug", "Prod - Debug"},
    {"desk-dev-debug", "Dev - Debug"},
    {"desk-dev-release", "Dev - Release"},
    {"unknown-debug", "\u26A0\uFE0F Unknown - Debug"},
}};

}  // namespace

std::optional<BuildConfig> BuildConfig::fromRaw(std::string_view raw) {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (kRows[i].raw == raw) return BuildConfig(static_cast<Value>(i));
  }
  return std::nullopt;
}

BuildConfig BuildConfig::current() {
  const std::string scheme = InfoDictionary::value("SchemeName").value_or("");
  // "unknown-debug" is a valid row, yet it is logged like a missing name.
  if (auto config = fromRaw(scheme); config && *config != unknown) return *config;
  // The free logEvent without an error never asks for the configuration, so this cannot recurse.
  tavrine::logEvent(LogEvent::schemeNameIsOutOfSync, nullptr, "", __FILE__, "current", __LINE__);
  return unknown;
}

std::string_view BuildConfig::rawValue() const { return kRows[value_].raw; }

std::string_view BuildConfig::displayName() const { return kRows[value_].displayName; }

// `unknown` counts as debug too, since its raw value is "unknown-debug".
bool BuildConfig::isDebug() const { return rawValue().find("debug") != std::string_view::npos; }

std::optional<std::string> BuildConfig::setting(std::string_view name) const {
  return BuildSettings::value(std::string(isProductionGroup() ? "production." : "development.") + std::string(name));
}

}  // namespace tavrine
