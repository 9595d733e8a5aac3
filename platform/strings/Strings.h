#pragma once
// Localized texts by localization key. Implementations are immutable after
// construction (InMemoryStrings aside) and safe for concurrent reads.

#include <memory>
#include <string>
#include <string_view>

#include "platform/strings/Format.h"

namespace platform::strings {

class Strings {
 public:
  virtual ~Strings() = default;
  // The text of `key`; the key itself when the table has none.
  virtual std::string localized(std::string_view key) const = 0;

  // The text of `key` used as a printf-style template (see Format.h).
  std::string localizedFormat(std::string_view key, std::initializer_list<FormatArg> args) const {
    return format(localized(key), args);
  }
};

// The table that code without an injected one uses (the built-in English
// table unless a test replaced it). Replacing is for test set-up only and not
// synchronised with readers.
const Strings& mainStrings();
void setMainStrings(std::shared_ptr<const Strings> strings);

inline std::string localized(std::string_view key) { return mainStrings().localized(key); }
inline std::string localizedFormat(std::string_view key, std::initializer_list<FormatArg> args) {
  return mainStrings().localizedFormat(key, args);
}

}  // namespace platform::strings
