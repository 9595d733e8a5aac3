#pragma once
// The attributes of plain body text, which every blank value carries, and
// joining two attributed texts while leaving out a blank one.

#include <map>
#include <string>

#include "Tavrine/shared/AttributedText.h"

namespace tavrine {

// Exactly the font of the body text style and the label colour.
std::map<std::string, std::string> bodyTextAttributes();

// `receiver`, then a line feed when `newline` is set and both are not blank,
// then `other`; a blank part is left out whole. Two blank parts give the
// empty text without attributes.
AttributedText appendingNonBlank(const AttributedText& receiver, const AttributedText& other, bool newline);

}  // namespace tavrine
