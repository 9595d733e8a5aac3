#pragma once
// A Git integration as stored: one document per integration at
// organizations/{orgId}/gitIntegrations/{id}, with its GitHub settings and
// its export rule (a whole export template record) nested. Readers never
// fail: a missing, null or mistyped key takes its default.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/GithubBranchDbModel.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/git/records/GithubRepository.h"

namespace tavrine {

struct GitIntegrationViewModel;
struct GithubIntegrationViewModel;

struct GithubIntegrationDbModel {
  std::string prTitle;
  std::vector<std::string> prLabels;
  std::string prNewBranch;  // written as "prNewBranchPrefix"
  GithubRepositoryDbModel repository;
  GithubBranchDbModel sourceBranch;
  std::optional<std::string> prMilestone;
  std::int64_t mergingStrategy = 26;  // as read; only the view model interprets it

  platform::docdb::Map toDictionary() const;
  static GithubIntegrationDbModel initFromDictionary(const platform::docdb::Map& map);
  GithubIntegrationViewModel toViewModel() const;
  friend bool operator==(const GithubIntegrationDbModel&, const GithubIntegrationDbModel&) = default;
};

struct GitIntegrationDbModel {
  std::string id;
  std::string projectId;
  std::string orgId;
  std::string name;
  std::optional<std::string> description;
  std::string accountName;
  std::int64_t gitAccountType = 0;
  std::string company;
  ExportTemplateDbModel exportRule;
  bool useExportRuleAsReference = false;
  std::optional<GithubIntegrationDbModel> githubIntegration;
  bool isActive = false;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static GitIntegrationDbModel initFromDictionary(const platform::docdb::Map& map);
  GitIntegrationViewModel toViewModel() const;
  friend bool operator==(const GitIntegrationDbModel&, const GitIntegrationDbModel&) = default;
};

}  // namespace tavrine
