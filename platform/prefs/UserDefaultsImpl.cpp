/*
 * Persists the defaults as one JSON file. The constructor reads it once through load() and hands
 * the dictionary to the in-memory base, which serves reads from then on. Each real change comes
 * back through didChange(), which encodes the full dictionary and replaces the file. encodeValue()
 * and decodeValue() mirror each other: a type added to one needs its tag in the other, or the next
 * start sets the file aside as corrupt.
 */
#include "platform/prefs/UserDefaultsImpl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/crypto/Crypto.h"
#include "platform/fs/Folders.h"
#include "platform/prefs/AtomicFile.h"

namespace platform::prefs {

namespace {

using Json = nlohmann::ordered_json;
constexpr int kFormatVersion = 1;
// As deep as a property list may nest; a file nested deeper is no file of
// ours, and reading it by recursion would overflow the stack.
constexpr int kMaxDepth = 512;

// Each value is an object with one member naming its type, so that data,
// dates and texts stay apart: {"string": "a"}, {"data": "<base64>"},
// {"date": <microseconds since 1970 UTC>}, {"array": [...]}, {"dict": {...}}.
Json encodeValue(const plist::Value& v) {
  using T = plist::Value::Type;
  switch (v.type()) {
    // The double braces matter: the library reads a list holding one name and value pair as an
    // object, here {"bool": true}.
    case T::boolean: return {{"bool", *v.asBool()}};
    case T::integer: return {{"integer", *v.asInteger()}};
    case T::real: return {{"real", *v.asReal()}};
    case T::string: return {{"string", *v.asString()}};
    case T::data: return {{"data", crypto::base64Encode(*v.asData())}};
    case T::date: return {{"date", v.asDate()->time_since_epoch().count()}};
    case T::array: {
      Json items = Json::array();
      for (const auto& item : *v.asArray()) items.push_back(encodeValue(item));
      return {{"array", std::move(items)}};
    }
    case T::dictionary: {
      Json members = Json::object();
      for (const auto& [key, item] : *v.asDictionary()) members[key] = encodeValue(item);
      return {{"dict", std::move(members)}};
    }
  }
  throw std::runtime_error("unknown value type");
}

plist::Value decodeValue(const Json& j, int depth = 0) {
  // Exactly one member, so the tag is never in doubt: {} and {"integer": 1, "real": 1} are both
  // refused.
  if (!j.is_object() || j.size() != 1) throw std::runtime_error("a value must be an object with one member");
  // Values directly under a key have depth 0, so an item at depth 512 is accepted and one at 513
  // refused.
  if (depth > kMaxDepth) throw std::runtime_error("values nest deeper than " + std::to_string(kMaxDepth));
  const auto member = j.begin();
  const std::string& type = member.key();
  const Json& v = member.value();
  if (type == "bool" && v.is_boolean()) return plist::Value(v.get<bool>());
  // A number written as 2.0 is not an integer here, while "real" also takes a plain 2.
  if (type == "integer" && v.is_number_integer()) return plist::Value(v.get<std::int64_t>());
  if (type == "real" && v.is_number()) return plist::Value(v.get<double>());
  if (type == "string" && v.is_string()) return plist::Value(v.get<std::string>());
  if (type == "data" && v.is_string()) {
    auto bytes = crypto::base64Decode(v.get_ref<const std::string&>());
    if (!bytes) throw std::runtime_error("data is not Base64");
    return plist::Value(std::move(*bytes));
  }
  if (type == "date" && v.is_number_integer()) {
    return plist::Value(plist::Date(std::chrono::microseconds(v.get<std::int64_t>())));
  }
  if (type == "array" && v.is_array()) {
    plist::Array items;
    for (const auto& item : v) items.push_back(decodeValue(item, depth + 1));
    return plist::Value(std::move(items));
  }
  if (type == "dict" && v.is_object()) {
    plist::Dictionary members;
    for (const auto& [key, item] : v.items()) members.set(key, decodeValue(item, depth + 1));
    return plist::Value(std::move(members));
  }
  // Reached for an unknown tag and for a known tag with the wrong kind of value, such as {"bool":
  // 1}.
  throw std::runtime_error("bad value of type \"" + type + "\"");
}

plist::Dictionary load(const std::filesystem::path& file, const LogSink& log) {
  // Never through a link, nor a file of another user or a pipe, in its place.
  const int fd = fs::openPrivateFile(file, O_RDONLY);
  if (fd < 0) {
    // A file that does not exist, as on a first run, gives an empty dictionary without a log line.
    if (errno == ELOOP || errno == EPERM) log("user defaults: " + fs::whyNotOpened(file, errno) + "; starting empty");
    return {};
  }
  std::string text;
  char chunk[8192];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(chunk, size_t(n));
  }
  ::close(fd);
  try {
    return UserDefaultsImpl::fromJson(text);
  } catch (const std::exception& e) {
    auto aside = file;
    // The name gains a suffix, as in user_defaults.json.corrupt; without the move the next save
    // would replace the unreadable content.
    aside += ".corrupt";
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    log("user defaults: " + file.string() + " cannot be read (" + e.what() + "); moved to " + aside.string() +
        ", starting empty");
    return {};
  }
}

}  // namespace

LogSink standardErrorLog() {
  return [](const std::string& line) { std::cerr << line << std::endl; };
}

// The base is built before the members, so load() sees file and log before they are moved from.
// Loaded values go in without didChange(), so starting up does not rewrite the file.
UserDefaultsImpl::UserDefaultsImpl(std::filesystem::path file, LogSink log)
    : InMemoryUserDefaults(load(file, log)), file_(std::move(file)), log_(std::move(log)) {}

std::filesystem::path UserDefaultsImpl::defaultPath() { return fs::configDir() / "user_defaults.json"; }

std::string UserDefaultsImpl::toJson(const plist::Dictionary& values) {
  Json members = Json::object();
  for (const auto& [key, item] : values) members[key] = encodeValue(item);
  Json doc = {{"version", kFormatVersion}, {"values", std::move(members)}};
  return doc.dump(1, '\t') + "\n";
}

plist::Dictionary UserDefaultsImpl::fromJson(std::string_view json) {
  Json doc;
  try {
    doc = Json::parse(json);
  } catch (const Json::exception& e) {
    throw std::runtime_error(e.what());
  }
  if (!doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) {
    throw std::runtime_error("no \"values\" object");
  }
  if (!doc.contains("version") || doc["version"] != kFormatVersion) throw std::runtime_error("unknown version");
  plist::Dictionary out;
  for (const auto& [key, item] : doc["values"].items()) out.set(key, decodeValue(item));
  return out;
}

// Runs with the base's save lock held, so saves do not overlap and lastWriteFailed_ has one writer
// at a time. After a failure the change stays in memory, and the next change writes it too,
// because a save holds the full dictionary.
void UserDefaultsImpl::didChange(const plist::Dictionary& all) {
  std::string error;
  if (writeFileAtomically(file_, toJson(all), error)) {
    // A success rearms the message: fail, fail, succeed, fail logs two lines.
    lastWriteFailed_ = false;
    return;
  }
  // One line per run of failures, not one per change.
  if (!lastWriteFailed_) log_("user defaults: cannot save " + file_.string() + ": " + error);
  lastWriteFailed_ = true;
}

}  // namespace platform::prefs
