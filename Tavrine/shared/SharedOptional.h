#pragma once
// An optional immutable value kept on the heap and shared by copies: the
// size of a pointer pair where std::optional would hold the whole value in
// place. For rarely present or widely repeated parts of values that exist by
// the hundred thousand. Reads like std::optional; to change it, assign anew.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

template <class T>
class SharedOptional {
 public:
  SharedOptional() = default;
  SharedOptional(std::nullopt_t) {}  // NOLINT: as std::optional
  // From anything a T is made of, as std::optional takes it ("" for a text).
  template <class U = T>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, SharedOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>)
  SharedOptional(U&& value) : value_(std::make_shared<const T>(std::forward<U>(value))) {}  // NOLINT
  SharedOptional(const std::optional<T>& value)  // NOLINT
      : value_(value ? std::make_shared<const T>(*value) : nullptr) {}
  SharedOptional(std::optional<T>&& value)  // NOLINT
      : value_(value ? std::make_shared<const T>(std::move(*value)) : nullptr) {}

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  const T& value() const {
    if (!value_) throw std::bad_optional_access();
    return *value_;
  }
  template <class U>
  T value_or(U&& fallback) const {
    return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }
  void reset() { value_.reset(); }
  std::optional<T> toOptional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

  friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
    if (a.value_ == b.value_) return true;
    return a.value_ && b.value_ && *a.value_ == *b.value_;
  }
  friend bool operator==(const SharedOptional& a, std::nullopt_t) { return !a.value_; }
  friend bool operator==(const SharedOptional& a, const std::optional<T>& b) {
    return a.value_ ? b && *a.value_ == *b : !b;
  }
  friend bool operator==(const SharedOptional& a, const T& b) { return a.value_ && *a.value_ == b; }

 private:
  std::shared_ptr<const T> value_;
};

template <class T>
void hashCombine(std::size_t& seed, const SharedOptional<T>& value) {
  hashMix(seed, value ? 1 : 0);
  if (value) hashCombine(seed, *value);
}

}  // namespace tavrine
