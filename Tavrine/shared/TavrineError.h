#pragma once
// The one error type of the program: a case with its payload texts, a fixed
// four-digit code per case and a localized message (errorDescription) of one
// to three lines: main text, optional additional information, error code.
// The cases, payloads, codes and message rules are the rows of
// TavrineErrorCases.def. Thrown as a C++ exception; a value type.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

class TavrineError : public std::exception {
 public:
  enum class Case {
#define X(name, ...) name,
#include "Tavrine/shared/TavrineErrorCases.def"
#undef X
  };

  // One factory per case, named after it, taking the case's payload.
#define TAVRINE_ERROR_None(name) \
  static TavrineError name() { return TavrineError(Case::name, std::nullopt, std::nullopt); }
#define TAVRINE_ERROR_Text(name) \
  static TavrineError name(std::string text) { return TavrineError(Case::name, std::move(text), std::nullopt); }
#define TAVRINE_ERROR_OptText(name)                                              \
  static TavrineError name(std::optional<std::string> text = std::nullopt) {    \
    return TavrineError(Case::name, std::move(text), std::nullopt);             \
  }
#define TAVRINE_ERROR_TextText(name)                                            \
  static TavrineError name(std::string first, std::string second) {             \
    return TavrineError(Case::name, std::move(first), std::move(second));       \
  }
#define TAVRINE_ERROR_TextOptText(name)                                                          \
  static TavrineError name(std::string first, std::optional<std::string> second = std::nullopt) { \
    return TavrineError(Case::name, std::move(first), std::move(second));                        \
  }
#define X(name, shape, ...) TAVRINE_ERROR_##shape(name)
#include "Tavrine/shared/TavrineErrorCases.def"
#undef X
#undef TAVRINE_ERROR_None
#undef TAVRINE_ERROR_Text
#undef TAVRINE_ERROR_OptText
#undef TAVRINE_ERROR_TextText
#undef TAVRINE_ERROR_TextOptText

  Case errorCase() const { return case_; }
  std::string_view caseName() const;
  int code() const;
  // First and second payload texts in declaration order (description, text,
  // additionalInfo, fileName, pathToFile, ...); absent when the case has none.
  const std::optional<std::string>& first() const { return first_; }
  const std::optional<std::string>& second() const { return second_; }

  // The user-visible message from the string table (see the .def rules).
  std::string errorDescription() const;
  // Not localized: "TavrineError.<case> (<code>)", for logs.
  const char* what() const noexcept override { return what_.c_str(); }

  friend bool operator==(const TavrineError& a, const TavrineError& b) {
    return a.case_ == b.case_ && a.first_ == b.first_ && a.second_ == b.second_;
  }
  std::size_t hash() const;

 private:
  TavrineError(Case c, std::optional<std::string> first, std::optional<std::string> second);

  Case case_;
  std::optional<std::string> first_;
  std::optional<std::string> second_;
  std::string what_;
};

// The TavrineError inside `error`, or nothing when it holds another type.
std::optional<TavrineError> castToTavrineError(const std::exception_ptr& error);
std::optional<TavrineError> castToTavrineError(const std::exception& error);

// The message to show for any error: the catalogue's message for a
// TavrineError, else the error's own description.
std::string localizedDescription(const std::exception_ptr& error);

}  // namespace tavrine

template <>
struct std::hash<tavrine::TavrineError> {
  std::size_t operator()(const tavrine::TavrineError& e) const { return e.hash(); }
};
