/*
 * Maps the Git enums to names, icons and stored text, and reads stored values back, with a default
 * for unknown input instead of a failure.
 */
#include "Tavrine/git/records/GitEnums.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string_view name(GitCompany company) { return company == GitCompany::gitlab ? "GitLab" : "GitHub"; }

std::string_view iconName(GitCompany company) {
  return company == GitCompany::gitlab ? "icon_action_gitlab" : "icon_action_github";
}

std::string_view storedText(GitCompany company) { return company == GitCompany::gitlab ? "gitlab" : "github"; }

// Folds ASCII letters only, whatever the locale. "GitLab" becomes "gitlab" and matches, while "
// gitlab" with a leading space gives github, as nothing is trimmed.
GitCompany gitCompanyFromText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "gitlab" ? GitCompany::gitlab : GitCompany::github;
}

std::string name(GitAccountType type) {
  return platform::strings::localized(type == GitAccountType::user ? "title_personal" : "title_organization");
}

GitAccountType gitAccountTypeFromStored(std::int64_t stored) {
  return stored == 1 ? GitAccountType::user : GitAccountType::organization;
}

// 26 and an unknown 27 both give openPullRequests, so an unrecognised number does not select
// direct commits.
GitMergingStrategy gitMergingStrategyFromStored(std::int64_t stored) {
  return stored == 90 ? GitMergingStrategy::directCommit : GitMergingStrategy::openPullRequests;
}

}  // namespace tavrine
