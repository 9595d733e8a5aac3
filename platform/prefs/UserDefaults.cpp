/*
 * Builds the typed reads on the virtual value(): each passes typed() the accessor of its type, and
 * an absent key or a null from the accessor gives an empty result.
 */
#include "platform/prefs/UserDefaults.h"

namespace platform::prefs {

namespace {

// Calls the accessor through a member pointer on a local copy of the value. The pointer it returns
// leads into that copy, so *p is copied out before the copy dies.
template <class T, class Get>
std::optional<T> typed(const UserDefaults& defaults, std::string_view key, Get get) {
  auto v = defaults.value(key);
  if (!v) return std::nullopt;
  if (const auto* p = ((*v).*get)()) return *p;
  return std::nullopt;
}

}  // namespace

std::optional<plist::Bytes> UserDefaults::data(std::string_view key) const {
  return typed<plist::Bytes>(*this, key, &plist::Value::asData);
}
std::optional<std::string> UserDefaults::string(std::string_view key) const {
  return typed<std::string>(*this, key, &plist::Value::asString);
}
std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
  return typed<std::int64_t>(*this, key, &plist::Value::asInteger);
}
std::optional<bool> UserDefaults::boolean(std::string_view key) const {
  return typed<bool>(*this, key, &plist::Value::asBool);
}
std::optional<double> UserDefaults::real(std::string_view key) const {
  return typed<double>(*this, key, &plist::Value::asReal);
}
std::optional<plist::Date> UserDefaults::date(std::string_view key) const {
  return typed<plist::Date>(*this, key, &plist::Value::asDate);
}
std::optional<plist::Array> UserDefaults::array(std::string_view key) const {
  // The cast names the const signature, so that the compiler can tell which asArray is meant when
  // its address is taken.
  return typed<plist::Array>(*this, key, static_cast<const plist::Array* (plist::Value::*)() const>(&plist::Value::asArray));
}
std::optional<plist::Dictionary> UserDefaults::dictionary(std::string_view key) const {
  return typed<plist::Dictionary>(
      *this, key, static_cast<const plist::Dictionary* (plist::Value::*)() const>(&plist::Value::asDictionary));
}

}  // namespace platform::prefs
