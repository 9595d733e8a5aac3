#pragma once
// A result, or the news that the work was cancelled (no payload, flag set).

#include <cstddef>
#include <functional>
#include <optional>

namespace tavrine {

template <class T>
struct Cancelable {
  std::optional<T> payload;
  bool isCanceled = false;

  static Cancelable canceled() { return Cancelable{std::nullopt, true}; }
  static Cancelable value(T payload) { return Cancelable{std::move(payload), false}; }

  friend bool operator==(const Cancelable&, const Cancelable&) = default;
};

}  // namespace tavrine

template <class T>
struct std::hash<tavrine::Cancelable<T>> {
  std::size_t operator()(const tavrine::Cancelable<T>& c) const {
    std::size_t h = c.payload ? std::hash<T>()(*c.payload) * 31 + 1 : 0;
    return h * 31 + (c.isCanceled ? 1 : 0);
  }
};
