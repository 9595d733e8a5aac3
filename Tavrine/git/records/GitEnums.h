#pragma once
// The Git host, the account type and the merging strategy of a Git
// integration, with their stored values, display names and icons. The host
// is stored as its lower-case name, the other two as their integer values.

#include <cstdint>
#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GitCompany { github, gitlab };

template <>
struct CodedEnumTable<GitCompany> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<GitCompany, std::int64_t>, 2> cases{{
      {GitCompany::github, 0},
      {GitCompany::gitlab, 1},
  }};
};

// "GitHub" or "GitLab"; not localized.
std::string_view name(GitCompany company);
std::string_view iconName(GitCompany company);
// "github" or "gitlab", as records store it.
std::string_view storedText(GitCompany company);
// Lower-cased: "gitlab" gives gitlab, every other text github.
GitCompany gitCompanyFromText(std::string_view text);

enum class GitAccountType { organization, user };

template <>
struct CodedEnumTable<GitAccountType> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<GitAccountType, std::int64_t>, 2> cases{{
      {GitAccountType::organization, 0},
      {GitAccountType::user, 1},
  }};
};

// The localized "title_organization" or "title_personal".
std::string name(GitAccountType type);
// As records read it: 1 is user, every other number organization.
GitAccountType gitAccountTypeFromStored(std::int64_t stored);

enum class GitMergingStrategy { openPullRequests, directCommit };

template <>
struct CodedEnumTable<GitMergingStrategy> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<GitMergingStrategy, std::int64_t>, 2> cases{{
      {GitMergingStrategy::openPullRequests, 26},
      {GitMergingStrategy::directCommit, 90},
  }};
};

// As records read it: exactly 90 is directCommit, every other number openPullRequests.
GitMergingStrategy gitMergingStrategyFromStored(std::int64_t stored);

}  // namespace tavrine
