#pragma once
// A value or the TavrineError that stopped it: what operations that "fail
// silently" deliver instead of ending with an error.

#include <utility>
#include <variant>

#include "Tavrine/shared/TavrineError.h"

namespace tavrine {

template <class T>
class Result {
 public:
  static Result success(T value) { return Result(std::move(value)); }
  static Result failure(TavrineError error) { return Result(std::move(error)); }

  bool isSuccess() const { return std::holds_alternative<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  const TavrineError& error() const { return std::get<TavrineError>(v_); }

  friend bool operator==(const Result&, const Result&) = default;

 private:
  explicit Result(T value) : v_(std::move(value)) {}
  explicit Result(TavrineError error) : v_(std::move(error)) {}
  std::variant<T, TavrineError> v_;
};

}  // namespace tavrine
