#pragma once
// A Git integration of a project as the screens, the wizard and the runner
// take it: an immutable value; a change is a copy that also stamps the
// modification. Encoded (property list) to carry it into the progress window.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/git/records/GitEnums.h"
#include "Tavrine/git/records/GitIntegrationDbModel.h"
#include "Tavrine/git/records/GithubRepository.h"

namespace tavrine {

struct GithubIntegrationViewModel {
  std::string prTitle;
  std::vector<std::string> prLabels;
  std::string prNewBranch;
  GithubRepositoryViewModel repository;
  GithubBranchViewModel sourceBranch;
  std::optional<std::string> prMilestone;
  GitMergingStrategy mergingStrategy = GitMergingStrategy::openPullRequests;

  GithubIntegrationDbModel toDbModel() const;
  friend bool operator==(const GithubIntegrationViewModel&, const GithubIntegrationViewModel&) = default;
};

struct GitIntegrationViewModel {
  using BackingDbModel = GitIntegrationDbModel;

  std::string id;
  std::string projectId;
  std::string orgId;
  std::string name;
  std::optional<std::string> description;
  std::string accountName;
  GitAccountType gitAccountType = GitAccountType::organization;
  GitCompany company = GitCompany::github;
  ExportTemplateViewModel exportRule;
  bool useExportRuleAsReference = false;
  std::optional<GithubIntegrationViewModel> githubIntegration;
  bool isActive = false;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // Empty texts, no settings, inactive, both dates now (two clock readings).
  static GitIntegrationViewModel initEmpty();
  static GitIntegrationViewModel makeEmpty() { return initEmpty(); }
  bool isEmpty() const { return id.empty(); }

  GitIntegrationViewModel withExportRule(const ExportTemplateViewModel& rule) const;
  GitIntegrationViewModel withIsActive(bool active, const std::string& userId) const;
  // An integration already deleted comes back unchanged.
  GitIntegrationViewModel markedDeleted(const std::string& userId) const;
  GitIntegrationDbModel toDbModel() const;

  friend bool operator==(const GitIntegrationViewModel&, const GitIntegrationViewModel&) = default;
};

std::size_t hashValue(const GithubIntegrationViewModel& settings);
std::size_t hashValue(const GitIntegrationViewModel& integration);

// An export template that is new: no id, name or filter, dates now.
ExportTemplateViewModel emptyExportTemplate();

}  // namespace tavrine

template <>
struct platform::plist::Coding<tavrine::GitIntegrationViewModel> {
  static Value encode(const tavrine::GitIntegrationViewModel& integration);
  // Throws DecodingError for a missing required key, a mistyped value or an
  // integer that is no case of its enumeration.
  static tavrine::GitIntegrationViewModel decode(const Value& value);
};
template <>
struct platform::plist::Coding<tavrine::GithubIntegrationViewModel> {
  static Value encode(const tavrine::GithubIntegrationViewModel& settings);
  static tavrine::GithubIntegrationViewModel decode(const Value& value);
};

template <>
struct std::hash<tavrine::GitIntegrationViewModel> {
  std::size_t operator()(const tavrine::GitIntegrationViewModel& v) const { return tavrine::hashValue(v); }
};
