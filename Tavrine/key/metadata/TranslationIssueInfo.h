#pragma once
// What the program shows of a translation issue: its fixed identity, its
// title (key and localized text) and the image of its card. The issue kinds
// themselves are the coded enum TranslationIssue.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/TranslationIssue.h"

namespace tavrine {

// A fixed lower-case UUID text per kind.
std::string_view id(TranslationIssue issue);
std::string_view titleKey(TranslationIssue issue);
std::string localizedTitle(TranslationIssue issue);
std::string_view imageName(TranslationIssue issue);

}  // namespace tavrine
