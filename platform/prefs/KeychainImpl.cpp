#include "platform/prefs/KeychainImpl.h"

#include <libsecret/secret.h>

#include "platform/plist/Value.h"

namespace platform::prefs {

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema out{};
    out.name = "io.tavrine.desk.Secret";
    out.flags = SECRET_SCHEMA_NONE;
    out.attributes[0].name = "key";
    out.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return out;
  }();
  return &s;
}

// Takes ownership of a GError and gives its message.
std::string takeMessage(GError* error) {
  std::string out = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return out;
}

}  // namespace

KeychainImpl::KeychainImpl(LogSink log) : log_(std::move(log)) {}

KeychainImpl::~KeychainImpl() = default;

bool KeychainImpl::reachable() const {
  if (state_ == 0) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (service) {
      g_object_unref(service);
      state_ = 1;
    } else {
      state_ = 2;
      log_("keychain: no Secret Service reachable (" + takeMessage(error) +
           "); secrets are kept for this run only and the user will have to sign in again");
    }
  }
  return state_ == 1;
}

bool KeychainImpl::isPersistent() const {
  std::lock_guard lock(mutex_);
  return reachable();
}

Keychain::Status KeychainImpl::store(std::string_view key, std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (!reachable()) return fallback_.store(key, secret);
  const std::string k(key), s(secret);
  // The service takes secrets as C text.
  if (s.find('\0') != std::string::npos || !plist::isValidUtf8(s) || !plist::isValidUtf8(k)) {
    log_("keychain: refused to store the item \"" + (plist::isValidUtf8(k) ? k : std::string("?")) +
         "\": the secret or key is not text");
    return Status::failed;
  }
  const std::string label = "Tavrine: " + k;
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(), nullptr,
                                           &error, "key", k.c_str(), nullptr);
  if (!ok) {
    log_("keychain: cannot store the item \"" + k + "\": " + takeMessage(error));
    return Status::failed;
  }
  return Status::ok;
}

Keychain::ReadResult KeychainImpl::read(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (!reachable()) return fallback_.read(key);
  const std::string k(key);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "key", k.c_str(), nullptr);
  if (error) {
    if (secret) secret_password_free(secret);
    log_("keychain: cannot read the item \"" + k + "\": " + takeMessage(error));
    return {Status::failed, {}};
  }
  if (!secret) return {Status::notFound, {}};
  ReadResult out{Status::ok, secret};
  secret_password_free(secret);
  return out;
}

Keychain::Status KeychainImpl::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!reachable()) return fallback_.remove(key);
  const std::string k(key);
  GError* error = nullptr;
  gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "key", k.c_str(), nullptr);
  if (error) {
    log_("keychain: cannot remove the item \"" + k + "\": " + takeMessage(error));
    return Status::failed;
  }
  return removed ? Status::ok : Status::notFound;
}

}  // namespace platform::prefs
