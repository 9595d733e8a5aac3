/*
 * Converts a Git integration between its stored map, its database record and its view model. The
 * record keeps numbers and the host text as they were read; toViewModel is the step that
 * interprets them as enums. The nested GitHub settings have the same three conversions, called
 * from those of the outer record. Optional fields without a value are left out of the written map
 * instead of being stored as null.
 */
#include "Tavrine/git/records/GitIntegrationDbModel.h"

#include "Tavrine/git/records/GitIntegrationViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Value;

namespace {

// A stored 0 is a present integer and comes back as 0; the fallback is for a missing key or a
// value of another type.
std::int64_t integerOr(const Map& map, const std::string& key, std::int64_t fallback) {
  auto it = map.find(key);
  return it != map.end() && it->second.ifInteger() ? *it->second.ifInteger() : fallback;
}

// Null covers both a missing key and a value that is not a map. The pointer refers into the given
// map, so it must not outlive it.
const Map* mapAt(const Map& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second.ifMap();
}

// An array of strings only; any other element makes it another type.
std::vector<std::string> textsAt(const Map& map, const std::string& key) {
  auto it = map.find(key);
  if (it == map.end() || !it->second.ifArray()) return {};
  std::vector<std::string> out;
  for (const auto& v : *it->second.ifArray()) {
    // One wrong element discards the whole list: "a", 5, "b" gives an empty vector, not "a" and
    // "b".
    if (!v.ifString()) return {};
    out.push_back(*v.ifString());
  }
  return out;
}

}  // namespace

Map GithubIntegrationDbModel::toDictionary() const {
  Array labels(prLabels.begin(), prLabels.end());
  Map map{{"prTitle", prTitle},
          {"prLabels", std::move(labels)},
          {"prNewBranchPrefix", prNewBranch},
          {"repository", repository.toDictionary()},
          {"sourceBranch", sourceBranch.toDictionary()},
          {"mergingStrategy", mergingStrategy}};
  if (prMilestone) map.emplace("prMilestone", *prMilestone);
  return map;
}

GithubIntegrationDbModel GithubIntegrationDbModel::initFromDictionary(const Map& map) {
  GithubIntegrationDbModel g;
  g.prTitle = record::text(map, "prTitle");
  g.prLabels = textsAt(map, "prLabels");
  // Two keys are accepted. Text under "prNewBranch" wins; without it the value comes from
  // "prNewBranchPrefix", the key toDictionary writes.
  if (auto branch = record::optionalText(map, "prNewBranch")) {
    g.prNewBranch = *branch;
  } else {
    g.prNewBranch = record::text(map, "prNewBranchPrefix");
  }
  const Map* repository = mapAt(map, "repository");
  // A missing repository is read as an empty map, so its defaults are decided by the repository's
  // own reader and not repeated here. The source branch works the same way.
  g.repository = GithubRepositoryDbModel::initFromDictionary(repository ? *repository : Map{});
  const Map* branch = mapAt(map, "sourceBranch");
  g.sourceBranch = GithubBranchDbModel::initFromDictionary(branch ? *branch : Map{});
  g.prMilestone = record::text(map, "prMilestone");
  // The raw number is kept so that unknown values survive a round trip: a stored 40 is written
  // back as 40, although the view model shows it as openPullRequests.
  g.mergingStrategy = integerOr(map, "mergingStrategy", 26);
  return g;
}

GithubIntegrationViewModel GithubIntegrationDbModel::toViewModel() const {
  // The values are matched to fields by position, so this order must follow the view model's
  // declaration. prTitle and prNewBranch are both strings, and swapping them would still compile.
  return {prTitle,
          prLabels,
          prNewBranch,
          GithubRepositoryViewModel::fromDbModel(repository),
          GithubBranchViewModel::fromDbModel(sourceBranch),
          prMilestone,
          gitMergingStrategyFromStored(mergingStrategy)};
}

Map GitIntegrationDbModel::toDictionary() const {
  Map map{{"id", id},
          {"projectId", projectId},
          {"orgId", orgId},
          {"name", name},
          {"accountName", accountName},
          {"gitAccountType", gitAccountType},
          {"company", company},
          {"exportRule", exportRule.toDictionary()},
          {"useExportRuleAsReference", useExportRuleAsReference},
          {"isActive", isActive},
          {"modifiedDate", modifiedDate},
          {"creationDate", creationDate},
          {"modifiedBy", modifiedBy},
          {"createdBy", createdBy},
          {"isDeleted", isDeleted}};
  if (description) map.emplace("description", *description);
  if (githubIntegration) map.emplace("githubIntegration", githubIntegration->toDictionary());
  return map;
}

GitIntegrationDbModel GitIntegrationDbModel::initFromDictionary(const Map& map) {
  using namespace record;
  GitIntegrationDbModel g;
  g.id = text(map, "id");
  g.projectId = text(map, "projectId");
  g.orgId = text(map, "orgId");
  g.name = text(map, "name");
  g.description = optionalText(map, "description");
  g.accountName = text(map, "accountName");
  g.gitAccountType = integerOr(map, "gitAccountType", 0);
  g.company = text(map, "company");
  const Map* rule = mapAt(map, "exportRule");
  g.exportRule = ExportTemplateDbModel::initFromDictionary(rule ? *rule : Map{});
  g.useExportRuleAsReference = flag(map, "useExportRuleAsReference");
  // Absence is preserved here, unlike for exportRule, which is filled with defaults.
  // IntegrationsAdapter picks the subject for a run by whether these settings exist, so a default
  // record would change its choice.
  if (const Map* github = mapAt(map, "githubIntegration")) {
    g.githubIntegration = GithubIntegrationDbModel::initFromDictionary(*github);
  }
  g.isActive = flag(map, "isActive");
  g.modifiedDate = timestamp(map, "modifiedDate");
  g.creationDate = timestamp(map, "creationDate");
  // Records without an author get fallbackUserId for both user fields.
  g.createdBy = text(map, "createdBy", fallbackUserId);
  g.modifiedBy = text(map, "modifiedBy", fallbackUserId);
  g.isDeleted = flag(map, "isDeleted");
  return g;
}

GitIntegrationViewModel GitIntegrationDbModel::toViewModel() const {
  GitIntegrationViewModel v;
  v.id = id;
  v.projectId = projectId;
  v.orgId = orgId;
  v.name = name;
  v.description = description;
  v.accountName = accountName;
  // Unknown stored values become defaults in the view model: account type 7 gives organization,
  // and an empty company gives github. The database record itself keeps what was read.
  v.gitAccountType = gitAccountTypeFromStored(gitAccountType);
  v.company = gitCompanyFromText(company);
  v.exportRule = exportRule.toViewModel(LanguageProviderImpl::shared());
  v.useExportRuleAsReference = useExportRuleAsReference;
  if (githubIntegration) v.githubIntegration = githubIntegration->toViewModel();
  v.isActive = isActive;
  v.creationDate = creationDate;
  v.modifiedDate = modifiedDate;
  v.createdBy = createdBy;
  v.modifiedBy = modifiedBy;
  v.isDeleted = isDeleted;
  return v;
}

}  // namespace tavrine
