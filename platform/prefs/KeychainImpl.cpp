/*
 * Keeps secrets in the desktop's Secret Service and moves to an in-memory keychain when that
 * service is absent or refuses an item. Public calls take the mutex and ask reachable(), which
 * probes on first use and then answers from state_; the result picks the service or the fallback.
 * The libsecret calls sit behind a struct of functions, so the choice and the bookkeeping work the
 * same with replacements. state_ leaves 1 only for 3, and 2 and 3 are final, so once the fallback
 * is in use it stays in use.
 */
#include "platform/prefs/KeychainImpl.h"

#include <libsecret/secret.h>

#include "platform/plist/Value.h"

namespace platform::prefs {

namespace {

// One static instance, built on the first call, gives store, lookup and clear the same schema. The
// zeroed attributes after "key" end the list.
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

KeychainImpl::Service KeychainImpl::secretService() {
  Service s;
  s.reachable = [](std::string* why) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
      *why = takeMessage(error);
      return false;
    }
    // The probe only needs to know that a session opens, so its reference is given back at once.
    g_object_unref(service);
    return true;
  };
  s.store = [](const std::string& key, const std::string& label, const std::string& secret, std::string* why) {
    GError* error = nullptr;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                   nullptr, &error, "key", key.c_str(), nullptr);
    if (!ok) *why = takeMessage(error);
    return ok != FALSE;
  };
  s.read = [](const std::string& key, std::string* why) -> ReadResult {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) {
      if (secret) secret_password_free(secret);
      *why = takeMessage(error);
      return {Status::failed, {}};
    }
    // Null without an error means no item matched, which is not a failure.
    if (!secret) return {Status::notFound, {}};
    ReadResult out{Status::ok, secret};
    // Freed only after ReadResult has copied the text.
    secret_password_free(secret);
    return out;
  };
  s.remove = [](const std::string& key, std::string* why) {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) {
      *why = takeMessage(error);
      return Status::failed;
    }
    return removed ? Status::ok : Status::notFound;
  };
  return s;
}

KeychainImpl::KeychainImpl(LogSink log, Service service) : log_(std::move(log)), service_(std::move(service)) {}

KeychainImpl::~KeychainImpl() = default;

bool KeychainImpl::reachable() const {
  // Runs once: either outcome leaves 0, so the log line below cannot repeat.
  if (state_ == 0) {
    std::string why;
    if (service_.reachable(&why)) {
      state_ = 1;
    } else {
      state_ = 2;
      log_("keychain: no Secret Service reachable (" + why +
           "); secrets are kept for this run only and the user will have to sign in again");
    }
  }
  return state_ == 1;
}

bool KeychainImpl::isPersistent() const {
  MutexLock lock(mutex_);
  return reachable();
}

Keychain::Status KeychainImpl::store(std::string_view key, std::string_view secret) {
  // Filled under the lock but called after it is released, because the callback may use the
  // keychain again and isPersistent(), for one, takes the same mutex.
  std::function<void()> tell;
  Status status = Status::ok;
  {
    MutexLock lock(mutex_);
    if (reachable()) {
      const std::string k(key), s(secret);
      // The service takes secrets as C text.
      if (s.find('\0') != std::string::npos || !plist::isValidUtf8(s) || !plist::isValidUtf8(k)) {
        // A key that is not valid UTF-8 is logged as "?" so that the line stays valid text.
        log_("keychain: refused to store the item \"" + (plist::isValidUtf8(k) ? k : std::string("?")) +
             "\": the secret or key is not text");
        return Status::failed;
      }
      std::string why;
      if (service_.store(k, "Tavrine: " + k, s, &why)) return Status::ok;
      // Asked once: a user who declined the keyring is not asked again for every token.
      log_("keychain: cannot store the item \"" + k + "\": " + why +
           "; secrets are kept for this run only and the sign-in will not be remembered");
      // From here reachable() gives false, so this item and later reads and removals go to the
      // fallback.
      state_ = 3;
    }
    status = fallback_.store(key, secret);
    // Told once a run, whether no service answers or it refused the item.
    if (!toldNotRemembered_) tell = onNotRemembered;
    toldNotRemembered_ = true;
  }
  if (tell) tell();
  return status;
}

Keychain::ReadResult KeychainImpl::read(std::string_view key) const {
  MutexLock lock(mutex_);
  if (!reachable()) return fallback_.read(key);
  const std::string k(key);
  std::string why;
  ReadResult out = service_.read(k, &why);
  if (out.status == Status::failed) log_("keychain: cannot read the item \"" + k + "\": " + why);
  return out;
}

Keychain::Status KeychainImpl::remove(std::string_view key) {
  MutexLock lock(mutex_);
  if (!reachable()) return fallback_.remove(key);
  const std::string k(key);
  std::string why;
  const Status status = service_.remove(k, &why);
  if (status == Status::failed) log_("keychain: cannot remove the item \"" + k + "\": " + why);
  return status;
}

}  // namespace platform::prefs
