#pragma once
// The user defaults of the application's own domain: property-list values
// (data, text, integer, bool, real, date, arrays, dictionaries such as text to
// date) under text keys. Implementations are safe for concurrent use; a value
// set is visible to every later read from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/Value.h"

namespace platform::prefs {

class UserDefaults {
 public:
  virtual ~UserDefaults() = default;

  // Null when nothing is stored under the key.
  virtual std::optional<plist::Value> value(std::string_view key) const = 0;
  // Adds or replaces. Throws std::invalid_argument for text that is not UTF-8.
  virtual void set(std::string_view key, plist::Value value) = 0;
  // Removing an absent key is no error.
  virtual void remove(std::string_view key) = 0;
  // Every key and value of the domain, in the order the keys were first set.
  virtual plist::Dictionary dictionaryRepresentation() const = 0;

  std::vector<std::string> keys() const { return dictionaryRepresentation().keys(); }

  // Typed reads: null when the key is absent or holds another type.
  std::optional<plist::Bytes> data(std::string_view key) const;
  std::optional<std::string> string(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<double> real(std::string_view key) const;
  std::optional<plist::Date> date(std::string_view key) const;
  std::optional<plist::Array> array(std::string_view key) const;
  std::optional<plist::Dictionary> dictionary(std::string_view key) const;
};

}  // namespace platform::prefs
