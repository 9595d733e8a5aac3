#include "platform/prefs/InMemoryUserDefaults.h"

#include <stdexcept>

namespace platform::prefs {

namespace {

void checkTree(const plist::Value& value) {
  if (auto* s = value.asString()) {
    if (!plist::isValidUtf8(*s)) throw std::invalid_argument("user defaults: text is not valid UTF-8");
  } else if (auto* a = value.asArray()) {
    for (const auto& item : *a) checkTree(item);
  } else if (auto* d = value.asDictionary()) {
    for (const auto& [k, item] : *d) {
      if (!plist::isValidUtf8(k)) throw std::invalid_argument("user defaults: key is not valid UTF-8");
      checkTree(item);
    }
  }
}

}  // namespace

void checkUtf8(std::string_view key, const plist::Value& value) {
  if (!plist::isValidUtf8(key)) throw std::invalid_argument("user defaults: key is not valid UTF-8");
  checkTree(value);
}

std::optional<plist::Value> InMemoryUserDefaults::value(std::string_view key) const {
  MutexLock lock(mutex_);
  if (const auto* v = values_.find(key)) return *v;
  return std::nullopt;
}

void InMemoryUserDefaults::set(std::string_view key, plist::Value value) {
  checkUtf8(key, value);
  MutexLock saving(saveMutex_);
  plist::Dictionary all;
  {
    MutexLock lock(mutex_);
    // The same value again changes nothing: no file rewrite for it.
    if (const auto* held = values_.find(key); held && *held == value) return;
    values_.set(std::string(key), std::move(value));
    all = values_;
  }
  // Saved from the copy so that readers never wait for the disk; the save
  // lock keeps the saves in the order of their changes.
  didChange(all);
}

void InMemoryUserDefaults::remove(std::string_view key) {
  MutexLock saving(saveMutex_);
  plist::Dictionary all;
  {
    MutexLock lock(mutex_);
    if (!values_.erase(key)) return;
    all = values_;
  }
  didChange(all);
}

plist::Dictionary InMemoryUserDefaults::dictionaryRepresentation() const {
  MutexLock lock(mutex_);
  return values_;
}

}  // namespace platform::prefs
