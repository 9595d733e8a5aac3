#pragma once
// What the user preferences do with the user defaults and the keychain,
// without their record types: coded values under keys, the identity tokens
// in one keychain item, clearing the application's whole domain.
// Not synchronised itself: the preferences call it on their serial queue.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/preferences/AuthenticatedUserDetails.h"
#include "platform/plist/Coding.h"

namespace platform::prefs {
class Keychain;
class UserDefaults;
}  // namespace platform::prefs

namespace tavrine {

class TavrineLogger;

class UserSettingsStore {
 public:
  UserSettingsStore(std::shared_ptr<platform::prefs::UserDefaults> userDefaults,
                    std::shared_ptr<platform::prefs::Keychain> keychain);

  // The value coded under `key`; nothing when absent. Throws the decoding error.
  template <class T>
  std::optional<T> read(std::string_view key) const {
    auto bytes = data(key);
    if (!bytes) return std::nullopt;
    return platform::plist::decode<T>(*bytes);
  }
  // Nothing when absent or undecodable.
  template <class T>
  std::optional<T> readOrNothing(std::string_view key) const {
    try {
      return read<T>(key);
    } catch (...) {
      return std::nullopt;
    }
  }
  // Throws the encoding error; nothing is stored then.
  template <class T>
  void write(std::string_view key, const T& value) {
    setData(key, platform::plist::encode(value));
  }

  std::optional<platform::plist::Bytes> data(std::string_view key) const;
  void setData(std::string_view key, platform::plist::Bytes bytes);
  std::optional<std::string> string(std::string_view key) const;
  void setString(std::string_view key, const std::string& text);
  void remove(std::string_view key);
  // Every key of the application's domain.
  void removeAllValues();

  // The tokens of the details in the keychain item (removed when both are absent).
  void storeTokens(const AuthenticatedUserDetails& details);
  // The details with their tokens from the keychain item, where it has them.
  AuthenticatedUserDetails withStoredTokens(AuthenticatedUserDetails details) const;
  bool hasStoredTokens() const;
  void removeTokens();

 private:
  std::shared_ptr<platform::prefs::UserDefaults> userDefaults_;
  std::shared_ptr<platform::prefs::Keychain> keychain_;
};

}  // namespace tavrine
