/*
 * Gives each error case its name and code, builds the log text and recovers a TavrineError from a
 * general exception. The lookup table and the Case enum expand the same rows in the same order, so
 * a case's number is its index in the table.
 */
#include "Tavrine/shared/TavrineError.h"

#include <array>

namespace tavrine {

namespace {

struct CaseInfo {
  std::string_view name;
  int code;
};

constexpr std::array kCases = {
#define X(name, shape, code, ...) CaseInfo{#name, code},
#include "Tavrine/shared/TavrineErrorCases.def"
#undef X
};

const CaseInfo& info(TavrineError::Case c) { return kCases[static_cast<std::size_t>(c)]; }

}  // namespace

// The log text is built here because what() is noexcept and returns a pointer into it.
TavrineError::TavrineError(Case c, std::optional<std::string> first, std::optional<std::string> second)
    : case_(c), first_(std::move(first)), second_(std::move(second)) {
  what_ = "TavrineError." + std::string(caseName()) + " (" + std::to_string(code()) + ")";
}

std::string_view TavrineError::caseName() const { return info(case_).name; }

int TavrineError::code() const { return info(case_).code; }

std::size_t TavrineError::hash() const {
  std::size_t h = std::hash<int>()(static_cast<int>(case_));
  const auto mix = [&h](const std::optional<std::string>& text) {
    // An absent text mixes in 0 and a present one its hash plus 1, which keeps absent apart from
    // "". Multiplying first makes the order of the texts count.
    h = h * 1000003u ^ (text ? std::hash<std::string>()(*text) + 1 : 0);
  };
  mix(first_);
  mix(second_);
  return h;
}

std::optional<TavrineError> castToTavrineError(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const TavrineError& e) {
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<TavrineError> castToTavrineError(const std::exception& error) {
  if (const auto* e = dynamic_cast<const TavrineError*>(&error)) return *e;
  return std::nullopt;
}

}  // namespace tavrine
