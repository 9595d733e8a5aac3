/*
 * Keeps coded values and strings in the user defaults and the identity tokens in a single keychain
 * item. Tokens are written as a small JSON object by storeTokens and merged back into details by
 * withStoredTokens, so a caller that saves details has to write the defaults part and the token
 * part separately.
 */
#include "Tavrine/preferences/UserSettingsStore.h"

#include <nlohmann/json.hpp>

#include "Tavrine/preferences/UserSettingsKeys.h"
#include "platform/prefs/Keychain.h"
#include "platform/prefs/UserDefaults.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace {
// The keychain item shares its name with the defaults key of the details; the two live in
// different stores.
constexpr std::string_view kTokenItem = user_settings_keys::authenticatedUserDetailsKey;
}

UserSettingsStore::UserSettingsStore(std::shared_ptr<platform::prefs::UserDefaults> userDefaults,
                                     std::shared_ptr<platform::prefs::Keychain> keychain)
    : userDefaults_(std::move(userDefaults)), keychain_(std::move(keychain)) {}

std::optional<platform::plist::Bytes> UserSettingsStore::data(std::string_view key) const { return userDefaults_->data(key); }

void UserSettingsStore::setData(std::string_view key, platform::plist::Bytes bytes) {
  userDefaults_->set(key, platform::plist::Value(std::move(bytes)));
}

std::optional<std::string> UserSettingsStore::string(std::string_view key) const { return userDefaults_->string(key); }

void UserSettingsStore::setString(std::string_view key, const std::string& text) {
  userDefaults_->set(key, platform::plist::Value(text));
}

void UserSettingsStore::remove(std::string_view key) { userDefaults_->remove(key); }

void UserSettingsStore::removeAllValues() {
  for (const auto& key : userDefaults_->keys()) userDefaults_->remove(key);
}

// Replaces the whole item instead of merging: details with only an idToken "a" store
// {"idToken":"a"}, and a refresh token kept before is lost.
void UserSettingsStore::storeTokens(const AuthenticatedUserDetails& details) {
  if (!details.idToken && !details.refreshToken) {
    keychain_->remove(kTokenItem);
    return;
  }
  nlohmann::json tokens = nlohmann::json::object();
  if (details.idToken) tokens["idToken"] = *details.idToken;
  if (details.refreshToken) tokens["refreshToken"] = *details.refreshToken;
  keychain_->store(kTokenItem, tokens.dump());
}

// A missing item or one that is not a JSON object leaves the details as they came, and a token
// absent from the item does not clear the one passed in.
AuthenticatedUserDetails UserSettingsStore::withStoredTokens(AuthenticatedUserDetails details) const {
  const auto item = keychain_->read(kTokenItem);
  if (item.status != platform::prefs::Keychain::Status::ok) return details;
  const auto tokens = platform::parseJsonOrDiscarded(item.secret);
  if (!tokens.is_object()) return details;
  if (auto it = tokens.find("idToken"); it != tokens.end() && it->is_string()) details.idToken = it->get<std::string>();
  if (auto it = tokens.find("refreshToken"); it != tokens.end() && it->is_string()) {
    details.refreshToken = it->get<std::string>();
  }
  return details;
}

// Tells only that the item can be read, not that its content parses or holds a token.
bool UserSettingsStore::hasStoredTokens() const {
  return keychain_->read(kTokenItem).status == platform::prefs::Keychain::Status::ok;
}

void UserSettingsStore::removeTokens() { keychain_->remove(kTokenItem); }

}  // namespace tavrine
