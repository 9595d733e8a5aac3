/*
 * Turns a JSON text into a BackendSettings and refuses text or a file that breaks its rules.
 * loadBackendSettings checks the file's owner and mode before it reads anything, then hands the
 * text to parseBackendSettings, which starts from the struct's defaults and overwrites just what
 * the text names. The addresses are trimmed and checked last, so defaults pass the same checks as
 * configured values. Refusals found here are thrown as BackendSettingsError. Names the code
 * doesn't look up are ignored, so a misspelt key silently leaves its default in place.
 */
#include "platform/backend/BackendSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/fs/Folders.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {

namespace {

using nlohmann::json;

// A missing or null key leaves out as it was, which is how the defaults survive. A number or
// boolean is refused, not converted.
void read(const json& section, const char* key, std::string& out) {
  auto it = section.find(key);
  if (it == section.end() || it->is_null()) return;
  if (!it->is_string()) throw BackendSettingsError(std::string("\"") + key + "\" must be text");
  out = it->get<std::string>();
}

void read(const json& section, const char* key, std::size_t& out) {
  auto it = section.find(key);
  if (it == section.end() || it->is_null()) return;
  // The JSON parser stores -5 as signed and 2.5 as floating point, so both fail the first test; 0
  // is unsigned and needs the second.
  if (!it->is_number_unsigned() || it->get<std::size_t>() == 0)
    throw BackendSettingsError(std::string("\"") + key + "\" must be a positive number");
  out = it->get<std::size_t>();
}

// Returns a reference into root, so root must outlive it. An absent or null section yields the
// shared empty object, in which each read finds nothing; it is static so that the reference stays
// valid after the return.
const json& section(const json& root, const char* name) {
  static const json empty = json::object();
  auto it = root.find(name);
  if (it == root.end() || it->is_null()) return empty;
  if (!it->is_object()) throw BackendSettingsError(std::string("\"") + name + "\" must be an object");
  return *it;
}

// Secrets travel only over TLS, or to this machine (tests, a local relay).
void checkAddress(const std::string& url, const char* name) {
  // An empty address passes, since several settings have no default. The comparison is
  // case-sensitive and looks at the start of the text.
  if (url.empty() || url.rfind("https://", 0) == 0 || url.rfind("smtps://", 0) == 0) return;
  for (const char* local : {"http://127.0.0.1", "http://localhost", "http://[::1]", "smtp://127.0.0.1", "smtp://localhost"}) {
    const std::string prefix(local);
    if (url.rfind(prefix, 0) == 0 && (url.size() == prefix.size() || url[prefix.size()] == ':' || url[prefix.size()] == '/'))
      return;
  }
  // Plain SMTP elsewhere is allowed only because the sender demands STARTTLS.
  if (url.rfind("smtp://", 0) == 0) return;
  throw BackendSettingsError(std::string("the address of \"") + name + "\" must start with https://");
}

std::string trimmedSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

BackendSettings parseBackendSettings(const std::string& text) {
  const json root = platform::parseJsonOrDiscarded(text);
  if (root.is_discarded() || !root.is_object()) throw BackendSettingsError("the backend settings are not a JSON object");
  // Holds the defaults from here on; each read below replaces a field only when its key has a
  // value.
  BackendSettings s;
  const auto& deepl = section(root, "deepl");
  read(deepl, "authKey", s.deepl.authKey);
  read(deepl, "url", s.deepl.url);
  read(deepl, "maxTextsPerRequest", s.deepl.maxTextsPerRequest);
  const auto& google = section(root, "google");
  read(google, "apiKey", s.google.apiKey);
  read(google, "url", s.google.url);
  read(google, "maxTextsPerRequest", s.google.maxTextsPerRequest);
  const auto& chat = section(root, "chat");
  read(chat, "apiKey", s.chat.apiKey);
  read(chat, "url", s.chat.url);
  read(chat, "model", s.chat.model);
  const auto& stripe = section(root, "stripe");
  read(stripe, "secretKey", s.stripe.secretKey);
  read(stripe, "url", s.stripe.url);
  read(stripe, "apiVersion", s.stripe.apiVersion);
  const auto& github = section(root, "github");
  read(github, "appId", s.github.appId);
  read(github, "privateKey", s.github.privateKeyPem);
  read(github, "url", s.github.url);
  read(github, "clientId", s.github.clientId);
  read(github, "clientSecret", s.github.clientSecret);
  read(github, "webUrl", s.github.webUrl);
  read(github, "callbackUrl", s.github.callbackUrl);
  const auto& gengo = section(root, "gengo");
  read(gengo, "publicKey", s.gengo.publicKey);
  read(gengo, "privateKey", s.gengo.privateKey);
  read(gengo, "url", s.gengo.url);
  const auto& email = section(root, "email");
  read(email, "smtpUrl", s.email.smtpUrl);
  read(email, "smtpUser", s.email.smtpUser);
  read(email, "smtpPassword", s.email.smtpPassword);
  read(email, "from", s.email.from);
  read(email, "serviceKey", s.email.serviceKey);
  read(email, "serviceUrl", s.email.serviceUrl);
  const auto& sms = section(root, "sms");
  read(sms, "accountSid", s.sms.accountSid);
  read(sms, "authToken", s.sms.authToken);
  read(sms, "from", s.sms.from);
  read(sms, "url", s.sms.url);
  // Unlike the keys inside sections, a null here is refused, because it is not an unsigned number.
  if (auto it = root.find("providerTimeoutSeconds"); it != root.end()) {
    if (!it->is_number_unsigned() || it->get<int>() <= 0)
      throw BackendSettingsError("\"providerTimeoutSeconds\" must be a positive number");
    s.providerTimeout = std::chrono::seconds(it->get<int>());
  }
  if (auto it = root.find("requestTimeLimitSeconds"); it != root.end()) {
    // 29 is accepted and 30 refused: the answer must leave before the program stops waiting.
    if (!it->is_number_unsigned() || it->get<int>() <= 0 || it->get<int>() >= 30)
      throw BackendSettingsError("\"requestTimeLimitSeconds\" must be a number of seconds below the program's wait of 30");
    s.requestTimeLimit = std::chrono::seconds(it->get<int>());
  }
  if (auto it = root.find("orderSettlingSeconds"); it != root.end()) {
    // Zero is allowed here, unlike for the two limits above; the upper bound works out to 604800
    // seconds.
    if (!it->is_number_unsigned() || it->get<std::int64_t>() > 7 * 24 * 3600)
      throw BackendSettingsError("\"orderSettlingSeconds\" must be a number of seconds, at most a week");
    s.orderSettlingTime = std::chrono::seconds(it->get<std::int64_t>());
  }

  // The callback and SMTP addresses are not in this list and stay exactly as written.
  for (auto* url : {&s.deepl.url, &s.google.url, &s.chat.url, &s.stripe.url, &s.github.url, &s.github.webUrl, &s.gengo.url, &s.email.serviceUrl, &s.sms.url})
    *url = trimmedSlash(*url);
  checkAddress(s.deepl.url, "deepl");
  checkAddress(s.google.url, "google");
  checkAddress(s.chat.url, "chat");
  checkAddress(s.stripe.url, "stripe");
  checkAddress(s.github.url, "github");
  checkAddress(s.github.webUrl, "github");
  // The host sends the sign-in's code there.
  checkAddress(s.github.callbackUrl, "github");
  checkAddress(s.gengo.url, "gengo");
  checkAddress(s.email.serviceUrl, "email");
  checkAddress(s.email.smtpUrl, "email");
  checkAddress(s.sms.url, "sms");
  return s;
}

BackendSettings loadBackendSettings(const std::filesystem::path& file) {
  struct stat st {};
  // No file is a normal state: the defaults carry no keys, so the providers count as not
  // configured.
  if (::stat(file.c_str(), &st) != 0) return BackendSettings{};
  if (st.st_uid != ::geteuid()) throw BackendSettingsError(file.string() + " belongs to another user");
  // Any group or other bit refuses the file: mode 0640 leaves 0040 after the mask, 0600 leaves 0.
  if (st.st_mode & (S_IRWXG | S_IRWXO))
    throw BackendSettingsError(file.string() + " must be readable only by its owner (chmod 600)");
  std::ifstream in(file);
  if (!in) throw BackendSettingsError(file.string() + " cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  try {
    return parseBackendSettings(text.str());
  } catch (const BackendSettingsError& e) {
    // Rethrown as the same type with the path in front, so callers catch one type and the message
    // tells which file to mend.
    throw BackendSettingsError(file.string() + ": " + e.what());
  }
}

std::filesystem::path defaultBackendSettingsFile() { return fs::dataDir() / "backend.json"; }

}  // namespace platform::backend
