#pragma once
// HtmlTagDetector over one expression, matched without regard to letter case.
// Immutable; safe for concurrent use.

#include <string>

#include "Tavrine/translations/detection/HtmlTagDetector.h"

namespace tavrine {

class HtmlTagDetectorImpl : public HtmlTagDetector {
 public:
  // A closing tag or the end of a self-closing one, or a line break.
  static constexpr const char* translationPayloadHtmlTagRegex = R"((?:\s*\/[a-z]*\s*>|<br\s*>))";

  explicit HtmlTagDetectorImpl(std::string htmlTagRegex);

  // True when the text holds a match of htmlTagRegex; false (with a console
  // line) when the expression does not compile.
  bool containsHtmlTag(std::string_view text) const override;

  const std::string htmlTagRegex;
};

}  // namespace tavrine
