#pragma once
// The words filters describe themselves with: a method's phrase around a
// value, lists shortened with "+ n more", lower-cased labels and dates.

#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/shared/coded/FilteringMethod.h"
#include "Tavrine/shared/coded/TranslationIssue.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

struct KnownLanguage;
struct StatusViewModel;
struct MemberLiteViewModel;

namespace filter_words {

// The method's phrase with `text` as its one argument.
std::string phrase(std::string_view text, FilteringMethod method);
// The names joined with ", "; past `limit` names (a negative limit: none),
// the rest counted as " + n more".
std::string listSummaryWithMore(int limit, const std::vector<std::string>& names);
std::string statusListSummary(int limit, const std::vector<StatusViewModel>& statuses);
std::string languageListSummary(int limit, const std::vector<KnownLanguage>& languages);
std::string issueListSummary(int limit, const std::vector<TranslationIssue>& issues);
// Members by their short names.
std::string memberListSummary(int limit, const std::vector<MemberLiteViewModel>& members);

// A member's short name: the given name, else the family name.
std::string shortPersonName(const std::string& firstName, const std::string& lastName);

// Lower case by the rules of the user's locale, and by rules of no locale.
std::string lowercasedForUser(std::string_view text);
std::string lowercased(std::string_view text);
// The localized text of `key`, lower-cased for the user.
std::string loweredLabel(std::string_view key);
// The day of an instant as the "ddMMyyyy" template gives it, in the user's zone.
std::string dayText(const platform::docdb::Timestamp& date);

}  // namespace filter_words
}  // namespace tavrine
