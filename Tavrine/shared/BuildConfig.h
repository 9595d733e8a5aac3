#pragma once
// The build configuration, read afresh on every access from the information
// dictionary's "SchemeName": which endpoint group (production or development)
// to use and whether debug behaviour is on. An unknown or missing name gives
// `unknown` and logs schemeNameIsOutOfSync on every access.
// Keys and pass phrases of each group are deployment settings (BuildSettings),
// never code.

#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

class BuildConfig {
 public:
  enum Value { productionRelease, productionAppStore, productionDebug, devDebug, devRelease, unknown };

  constexpr BuildConfig(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  static BuildConfig current();
  static std::optional<BuildConfig> fromRaw(std::string_view raw);

  std::string_view rawValue() const;
  std::string_view displayName() const;
  // The raw value contains "debug".
  bool isDebug() const;
  // The first three cases; the rest form the development group.
  bool isProductionGroup() const { return value_ < devDebug; }
  // The deployment setting `name` of this configuration's endpoint group:
  // "production.<name>" or "development.<name>" (see BuildSettings).
  std::optional<std::string> setting(std::string_view name) const;

 private:
  Value value_;
};

}  // namespace tavrine
