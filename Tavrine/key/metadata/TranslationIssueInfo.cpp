/*
 * Gives an issue kind its fixed id, title key, localized title and image name. The accessors share
 * one table lookup, indexed by the kind's raw value, so the rows must stay in step with the enum.
 */
#include "Tavrine/key/metadata/TranslationIssueInfo.h"

#include <array>

#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// The views point at string literals, so those handed out stay valid for the whole run.
struct IssueInfo {
  std::string_view id;
  std::string_view titleKey;
  std::string_view imageName;
};

// In raw-value order.
constexpr std::array<IssueInfo, 7> kIssues{{
    {"a7d57133-027d-4ec4-9d48-e15a158aa1df", "missing_placeholder", "icon_missing_placeholder"},
    {"6c43f384-1ac5-4f35-86ff-514410e0a68c", "incorrect_placeholder", "icon_incorrect_placeholder_format"},
    {"81bafd67-aec4-40a9-81ea-d4801718b495", "case_mismatch", "icon_case_mismatch"},
    {"e4bec2a4-df38-4611-896e-0cea1e4a9dc6", "missing_punctuation", "icon_missing_punctuation"},
    {"c0b92cda-f5c9-42b6-b9c3-b40c0e861eab", "incorrect_spelling", "icon_incorrect_spelling"},
    {"7e69cf3c-f156-4b36-9b69-ad7bba335e8d", "over_char_limit", "icon_over_char_limit"},
    {"e5ffac16-f93b-4c59-971b-cdf5f36f8633", "translated_by_bot", "icon_translated_by_bot"},
}};

// at() throws std::out_of_range for a raw value that has no row, where [] would read past the
// table. missingPlaceholder, the first kind, gets row 0.
const IssueInfo& info(TranslationIssue issue) { return kIssues.at(static_cast<std::size_t>(toRaw(issue))); }

}  // namespace

std::string_view id(TranslationIssue issue) { return info(issue).id; }
std::string_view titleKey(TranslationIssue issue) { return info(issue).titleKey; }
// The text is looked up at each call and returned as a string the caller owns, unlike the views.
std::string localizedTitle(TranslationIssue issue) { return platform::strings::localized(titleKey(issue)); }
std::string_view imageName(TranslationIssue issue) { return info(issue).imageName; }

}  // namespace tavrine
