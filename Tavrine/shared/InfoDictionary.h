#pragma once
// The program's information dictionary: values fixed by the build (the
// "SchemeName" of the build configuration among them). Tests may replace an
// entry. Safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

class InfoDictionary {
 public:
  static std::optional<std::string> value(std::string_view key);
  // Replaces (or, with nothing, removes) an entry until the next call; for tests.
  static void setValueForTesting(std::string_view key, std::optional<std::string> value);
  static void resetForTesting();
};

}  // namespace tavrine
