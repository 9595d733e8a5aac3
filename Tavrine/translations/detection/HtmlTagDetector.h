#pragma once
// Tells whether a text carries HTML, so that a translation request is sent as HTML.

#include <string_view>

namespace tavrine {

class HtmlTagDetector {
 public:
  virtual ~HtmlTagDetector() = default;
  virtual bool containsHtmlTag(std::string_view text) const = 0;
};

}  // namespace tavrine
