#pragma once
// A value or the error that stopped it, for outcomes published on relays:
// failures travel as values, so the relays never end.

#include <exception>
#include <optional>
#include <utility>

namespace tavrine {

template <class T>
class Outcome {
 public:
  static Outcome success(T value) { return Outcome(std::move(value), nullptr); }
  static Outcome failure(std::exception_ptr error) { return Outcome(std::nullopt, std::move(error)); }

  bool isSuccess() const { return value_.has_value(); }
  const T& value() const { return *value_; }
  const std::exception_ptr& error() const { return error_; }

 private:
  Outcome(std::optional<T> value, std::exception_ptr error) : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::exception_ptr error_;
};

}  // namespace tavrine
