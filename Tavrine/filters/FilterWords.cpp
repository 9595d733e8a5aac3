/*
 * Makes the texts filters describe themselves with. phrase finds a method's localized pattern and
 * fills in the value. The typed list summaries only pick a name for each item and leave joining
 * and shortening to listSummaryWithMore. Lower-casing comes in two kinds: by ICU's default locale,
 * as loweredLabel uses for labels, and by the root locale, which does not depend on the user's
 * settings.
 */
#include "Tavrine/filters/FilterWords.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Tavrine/members/MemberLiteViewModel.h"
#include "Tavrine/key/metadata/TranslationIssueInfo.h"
#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/IcuUtf8.h"
#include "platform/strings/Strings.h"

namespace tavrine::filter_words {
namespace {

using FM = FilteringMethod;

std::string_view phraseKey(FM method) {
  switch (method) {
    case FM::equals: return "phrase_equals";
    case FM::doesNotEqual: return "phrase_doesNotEqual";
    case FM::contains: return "phrase_contains";
    case FM::doesNotContain: return "phrase_doesNotContain";
    case FM::startsWith: return "phrase_startsWith";
    case FM::endsWith: return "phrase_endsWith";
    case FM::currentMilestone: return "phrase_currentMilestone";
    case FM::nextMilestone: return "phrase_nextMilestone";
    case FM::before: return "phrase_before";
    case FM::onOrBefore: return "phrase_onOrBefore";
    case FM::on: return "phrase_on";
    case FM::onOrAfter: return "phrase_onOrAfter";
    case FM::after: return "phrase_after";
    case FM::doesHave: return "phrase_doesHave";
    case FM::doesNotHave: return "phrase_doesNotHave";
    case FM::is: return "phrase_is";
    case FM::isNot: return "phrase_isNot";
    case FM::allows: return "phrase_allows";
    // This key uses underscores where its neighbours use camel case, so the keys cannot be built
    // from the enumerators' names.
    case FM::doesNotAllow: return "phrase_does_not_allow";
    case FM::none: return "common_none";
  }
  // Reached by a value that no case lists, such as a number cast to the enum; it reads like none.
  return "common_none";
}

// The locale decides letters such as capital I, which becomes a dotless ı under Turkish rules and
// a plain i under the root ones.
std::string lower(std::string_view text, const icu::Locale& locale) {
  icu::UnicodeString u = fromUtf8(text);
  u.toLower(locale);
  std::string out;
  u.toUTF8String(out);
  return out;
}

template <class Items, class Name>
std::string summaryOf(int limit, const Items& items, Name name) {
  // Items past the limit get a name too, because listSummaryWithMore works out the remainder from
  // the length of this list.
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const auto& item : items) names.push_back(name(item));
  return listSummaryWithMore(limit, names);
}

}  // namespace

std::string phrase(std::string_view text, FilteringMethod method) {
  return platform::strings::localizedFormat(phraseKey(method), {text});
}

std::string listSummaryWithMore(int limit, const std::vector<std::string>& names) {
  // With a limit of 2, the names a, b, c, d, e give "a, b" and a remainder of 3. A list that fits
  // gets no suffix.
  const std::size_t shown = limit < 0 ? names.size() : std::min(names.size(), std::size_t(limit));
  std::string out;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) out += ", ";
    out += names[i];
  }
  if (shown < names.size()) {
    out += " " + platform::strings::localizedFormat("plus_n_more", {static_cast<long long>(names.size() - shown)});
  }
  return out;
}

std::string statusListSummary(int limit, const std::vector<StatusViewModel>& statuses) {
  return summaryOf(limit, statuses, [](const StatusViewModel& s) { return s.name; });
}

std::string languageListSummary(int limit, const std::vector<KnownLanguage>& languages) {
  return summaryOf(limit, languages, [](const KnownLanguage& l) { return l.localizedName; });
}

std::string issueListSummary(int limit, const std::vector<TranslationIssue>& issues) {
  return summaryOf(limit, issues, [](TranslationIssue issue) { return localizedTitle(issue); });
}

std::string memberListSummary(int limit, const std::vector<MemberLiteViewModel>& members) {
  return summaryOf(limit, members,
                   [](const MemberLiteViewModel& m) { return shortPersonName(m.firstName, m.lastName); });
}

std::string shortPersonName(const std::string& firstName, const std::string& lastName) {
  return firstName.empty() ? lastName : firstName;
}

std::string lowercasedForUser(std::string_view text) {
  // The default locale is read at each call, so a change to it shows in the next text.
  return lower(text, icu::Locale::getDefault());
}

std::string lowercased(std::string_view text) {
  return lower(text, icu::Locale::getRoot());
}

std::string loweredLabel(std::string_view key) {
  return lowercasedForUser(platform::strings::localized(key));
}

std::string dayText(const platform::docdb::Timestamp& date) {
  // Dividing by the floating-point 1e9 keeps the fraction: 10 seconds and 500000000 nanoseconds
  // become 10.5.
  return localizedString(Date(date.seconds()) + date.nanoseconds() / 1e9, DateTemplate::ddMMyyyy);
}

}  // namespace tavrine::filter_words
