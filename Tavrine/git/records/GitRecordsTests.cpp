/*
 * Checks how Git integration, repository and settings records read stored maps, turn into view
 * values and are written back, and how the property list form behaves. The two formats differ in
 * tolerance, and the tests pin that down: a stored map with missing, mistyped or unknown values
 * reads with defaults, while the encoded form throws. Most cases start from one of two builders, a
 * stored settings map or a filled integration, and change a single thing in it.
 */
#include <gtest/gtest.h>

#include "Tavrine/git/records/GitIntegrationViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/plist/Coding.h"

namespace tavrine {
namespace git_records_tests {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;

// Settings as they are stored, with the branch under "prNewBranchPrefix" and 90 for a direct
// commit. The milestone is left out so that its default can be observed.
Map settingsMap() {
  return Map{{"prTitle", "Update"},
             {"prLabels", Array{"l10n", "bot"}},
             {"prNewBranchPrefix", "tavrine"},
             {"repository", Map{{"id", int64_t(42)}, {"name", "app"}}},
             {"sourceBranch", Map{{"name", "main"}}},
             {"mergingStrategy", int64_t(90)}};
}

// Account type, host and merging strategy all differ from their defaults, so a value lost on the
// way shows up as a mismatch. The description stays unset for the checks on omitted keys. Dates
// come from the clock, so compare against one sample instead of building two.
GitIntegrationViewModel sampleIntegration() {
  GitIntegrationViewModel v = GitIntegrationViewModel::initEmpty();
  v.id = "i1";
  v.projectId = "p1";
  v.orgId = "o1";
  v.name = "Delivery";
  v.accountName = "acme";
  v.gitAccountType = GitAccountType::user;
  v.company = GitCompany::gitlab;
  v.exportRule.id = "rule-1";
  v.githubIntegration = GithubIntegrationViewModel{
      "Update", {"a", "b"}, "tavrine", {42, "https://x/app", "app", "acme", true, "main"},
      {std::nullopt, "refs/heads/dev", "dev", "abc", false, "https://x/dev"}, "M1", GitMergingStrategy::directCommit};
  v.createdBy = "u1";
  v.modifiedBy = "u2";
  return v;
}

TEST(GitRecords, AnEmptyMapReadsWithEveryDefault) {
  const auto r = GitIntegrationDbModel::initFromDictionary({});
  EXPECT_EQ(r.id, "");
  EXPECT_FALSE(r.description);
  EXPECT_EQ(r.gitAccountType, 0);
  EXPECT_EQ(r.company, "");
  EXPECT_FALSE(r.githubIntegration);
  EXPECT_FALSE(r.isActive);
  EXPECT_FALSE(r.isDeleted);
  // Missing dates read as a fixed reference date, not the current time, so reading the same map
  // twice gives the same record.
  EXPECT_EQ(r.creationDate, referenceDate());
  EXPECT_EQ(r.modifiedDate, referenceDate());
  // A missing user reads as the fallback id, unlike the record's own id, which reads as empty.
  EXPECT_EQ(r.createdBy, fallbackUserId);
  EXPECT_EQ(r.modifiedBy, fallbackUserId);
  const auto v = r.toViewModel();
  // The record keeps the raw "" and 0; defaults for the host are chosen only on conversion to the
  // view value.
  EXPECT_EQ(v.company, GitCompany::github);
  EXPECT_EQ(v.gitAccountType, GitAccountType::organization);
  // Written back unchanged, the dates stay the reference date.
  EXPECT_EQ(r.toDictionary().at("creationDate"), platform::docdb::Value(referenceDate()));
}

TEST(GitRecords, StoredHostAccountAndStrategyFallBack) {
  struct Row {
    platform::docdb::Value company, accountType, strategy;
    GitCompany wantCompany;
    GitAccountType wantType;
    GitMergingStrategy wantStrategy;
  };
  // The first two rows show that the host's case is ignored. The next two hold texts and numbers
  // without a case, such as 2, -1 and "bitbucket", and fall back. The last has the wrong types:
  // the strings "1" and "90" are not parsed as numbers.
  const std::vector<Row> rows = {
      {"GitLab", int64_t(1), int64_t(90), GitCompany::gitlab, GitAccountType::user, GitMergingStrategy::directCommit},
      {"gitlab", int64_t(0), int64_t(26), GitCompany::gitlab, GitAccountType::organization,
       GitMergingStrategy::openPullRequests},
      {"", int64_t(2), int64_t(0), GitCompany::github, GitAccountType::organization,
       GitMergingStrategy::openPullRequests},
      {"bitbucket", int64_t(-1), int64_t(1), GitCompany::github, GitAccountType::organization,
       GitMergingStrategy::openPullRequests},
      {int64_t(1), "1", "90", GitCompany::github, GitAccountType::organization, GitMergingStrategy::openPullRequests},
  };
  for (const auto& row : rows) {
    // A fresh map for each row, so that no strategy carries over from the row before.
    Map settings = settingsMap();
    settings["mergingStrategy"] = row.strategy;
    const auto r = GitIntegrationDbModel::initFromDictionary(
        {{"company", row.company}, {"gitAccountType", row.accountType}, {"githubIntegration", settings}});
    const auto v = r.toViewModel();
    EXPECT_EQ(v.company, row.wantCompany) << row.company.toString();
    EXPECT_EQ(v.gitAccountType, row.wantType) << row.accountType.toString();
    EXPECT_EQ(v.githubIntegration->mergingStrategy, row.wantStrategy) << row.strategy.toString();
  }
  // A stored 0 stays 0 in the record and is written as 26 once converted back.
  Map zero = settingsMap();
  zero["mergingStrategy"] = int64_t(0);
  const auto record = GithubIntegrationDbModel::initFromDictionary(zero);
  EXPECT_EQ(record.mergingStrategy, 0);
  EXPECT_EQ(record.toViewModel().toDbModel().toDictionary().at("mergingStrategy"), platform::docdb::Value(int64_t(26)));
}

TEST(GitRecords, GithubSettingsReadTheirBranchLabelsAndMilestone) {
  Map both = settingsMap();
  // With both keys present, "prNewBranch" wins with "first" over the prefix "tavrine". Writing
  // then uses the prefix key alone and holds "first", so the other key disappears on the next full
  // write.
  both["prNewBranch"] = "first";
  EXPECT_EQ(GithubIntegrationDbModel::initFromDictionary(both).prNewBranch, "first");
  EXPECT_EQ(GithubIntegrationDbModel::initFromDictionary(settingsMap()).prNewBranch, "tavrine");
  const auto written = GithubIntegrationDbModel::initFromDictionary(both).toDictionary();
  EXPECT_FALSE(written.contains("prNewBranch"));
  EXPECT_EQ(written.at("prNewBranchPrefix"), platform::docdb::Value("first"));
  // No milestone reads as an empty one, which is then written.
  EXPECT_EQ(GithubIntegrationDbModel::initFromDictionary(settingsMap()).prMilestone, "");
  EXPECT_EQ(written.at("prMilestone"), platform::docdb::Value(""));
  Map numbers = settingsMap();
  // One element that is not a string empties the whole list: 1 and "x" read as no labels, not as
  // "x" alone.
  numbers["prLabels"] = Array{int64_t(1), "x"};
  EXPECT_TRUE(GithubIntegrationDbModel::initFromDictionary(numbers).prLabels.empty());
  Map none = settingsMap();
  none["prLabels"] = Array{};
  // An empty list is still written as an empty array, so the key does not vanish the way an unset
  // optional does.
  EXPECT_EQ(GithubIntegrationDbModel::initFromDictionary(none).toDictionary().at("prLabels"),
            platform::docdb::Value(Array{}));

  // A value that is not a map reads as no settings at all. An empty map, checked below, does read
  // as settings, with every default and strategy 26.
  for (const platform::docdb::Value& notAMap : {platform::docdb::Value("x"), platform::docdb::Value(int64_t(3)),
                                                 platform::docdb::Value(Array{})}) {
    EXPECT_FALSE(GitIntegrationDbModel::initFromDictionary({{"githubIntegration", notAMap}}).githubIntegration);
  }
  const auto empty = GitIntegrationDbModel::initFromDictionary({{"githubIntegration", Map{}}}).githubIntegration;
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->mergingStrategy, 26);
  EXPECT_EQ(empty->repository, GithubRepositoryDbModel{});
}

TEST(GitRecords, RepositoryRecordsReadTypedValuesOnly) {
  const auto empty = GithubRepositoryDbModel::initFromDictionary({});
  EXPECT_EQ(empty, GithubRepositoryDbModel{});
  // Every field is written even at its default, so an empty repository still gives six keys.
  EXPECT_EQ(empty.toDictionary().size(), 6u);
  // Mistyped values count as missing: the string "7" gives id 0, "yes" gives false and the number
  // 3 gives an empty name.
  const auto mistyped =
      GithubRepositoryDbModel::initFromDictionary({{"id", "7"}, {"isPrivate", "yes"}, {"name", int64_t(3)}});
  EXPECT_EQ(mistyped.id, 0);
  EXPECT_FALSE(mistyped.isPrivate);
  EXPECT_EQ(mistyped.name, "");
  // Address, name and owner hold different letters, so a mix-up between these neighbouring strings
  // would fail the comparison.
  const GithubRepositoryDbModel full{9, "u", "n", "o", true, "main"};
  EXPECT_EQ(GithubRepositoryDbModel::initFromDictionary(full.toDictionary()), full);
  GithubRepositoryViewModel a{9, "u", "n", "o", true, "main"};
  EXPECT_EQ(GithubRepositoryViewModel::fromDbModel(a.toDbModel()), a);
  auto b = a;
  b.defaultBranch = "dev";
  EXPECT_NE(a, b);
  // An absent label and an empty one are different values, so neither may be replaced by the other
  // along the way.
  GithubBranchViewModel absent{std::nullopt, std::nullopt, "m", "s", false, "u"};
  auto emptyLabel = absent;
  emptyLabel.label = "";
  EXPECT_NE(absent, emptyLabel);
}

TEST(GitRecords, WritingLeavesOutWhatIsNotSetAndRoundTrips) {
  // The rule is first passed through its record conversions. Otherwise the comparison of the whole
  // value below could fail on what those conversions change in the rule, not on the integration's
  // own fields.
  auto v = sampleIntegration();
  // The export rule as its own conversions give it back.
  v.exportRule = ExportTemplateDbModel::initFromDictionary(v.exportRule.toDbModel().toDictionary())
                     .toViewModel(LanguageProviderImpl::shared());
  auto map = v.toDbModel().toDictionary();
  EXPECT_FALSE(map.contains("description"));
  EXPECT_EQ(map.at("company"), platform::docdb::Value("gitlab"));
  EXPECT_EQ(map.at("gitAccountType"), platform::docdb::Value(int64_t(1)));
  EXPECT_EQ(GitIntegrationDbModel::initFromDictionary(map).toViewModel(), v);
  // Settings that are reset must leave the map without their key, and reading that map must not
  // bring defaults in their place.
  v.githubIntegration.reset();
  map = v.toDbModel().toDictionary();
  EXPECT_FALSE(map.contains("githubIntegration"));
  EXPECT_FALSE(GitIntegrationDbModel::initFromDictionary(map).toViewModel().githubIntegration);
}

TEST(GitRecords, CopiesStampTheChange) {
  const auto v = sampleIntegration();
  const auto empty = GitIntegrationViewModel::initEmpty();
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.isActive);
  auto named = empty;
  // Emptiness depends on the id alone, so a value that has a name but no id still counts as empty.
  named.name = "x";
  EXPECT_TRUE(named.isEmpty());

  // The flag is set to the value it already has, and the copy still differs because the user goes
  // from u2 to u9.
  const auto active = v.withIsActive(v.isActive, "u9");
  EXPECT_NE(active, v);
  EXPECT_EQ(active.modifiedBy, "u9");
  auto rule = v.exportRule;
  rule.id = "rule-2";
  const auto refreshed = v.withExportRule(rule);
  // Replacing the rule names no user, so u2 remains.
  EXPECT_EQ(refreshed.modifiedBy, v.modifiedBy);
  EXPECT_EQ(refreshed.exportRule.id, "rule-2");
  const auto deleted = v.markedDeleted("u3");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "u3");
  // The second deletion changes neither date nor user: u3 stays, not u4.
  EXPECT_EQ(deleted.markedDeleted("u4"), deleted);
}

TEST(GitRecords, TheEncodedFormRoundTripsAndRefusesBadValues) {
  using platform::plist::Coding;
  using platform::plist::Value;
  const auto v = sampleIntegration();
  const Value encoded = Coding<GitIntegrationViewModel>::encode(v);
  EXPECT_FALSE(encoded.asDictionary()->contains("description"));
  // Compared field by field, because the export rule passes through its record conversions and may
  // not come back equal as a whole.
  const auto decoded = Coding<GitIntegrationViewModel>::decode(encoded);
  EXPECT_EQ(decoded.githubIntegration, v.githubIntegration);
  EXPECT_EQ(decoded.exportRule.id, "rule-1");
  EXPECT_EQ(decoded.name, v.name);
  EXPECT_EQ(decoded.company, GitCompany::gitlab);

  // Gives a copy of the encoded integration with one key replaced, or removed when no value is
  // passed. The dictionary is rebuilt without the key, so the shared encoded value stays intact
  // for the next check.
  auto edited = [&](const std::string& key, std::optional<Value> value) {
    Value copy = encoded;
    auto* dict = copy.asDictionary();
    platform::plist::Dictionary out;
    for (const auto& [k, item] : *dict) {
      if (k != key) out.set(k, item);
    }
    if (value) out.set(key, *value);
    return Value(std::move(out));
  };
  EXPECT_FALSE(Coding<GitIntegrationViewModel>::decode(edited("githubIntegration", std::nullopt)).githubIntegration);
  EXPECT_THROW(Coding<GitIntegrationViewModel>::decode(edited("accountName", std::nullopt)),
               platform::plist::DecodingError);
  // In a stored record the same 2 falls back to organization; here it is refused.
  EXPECT_THROW(Coding<GitIntegrationViewModel>::decode(edited("gitAccountType", Value(int64_t(2)))),
               platform::plist::DecodingError);
  Value settings = Coding<GithubIntegrationViewModel>::encode(*v.githubIntegration);
  // 27 lies next to the valid 26 but is no case, so decoding must throw and not pick the nearest
  // or default strategy.
  settings.asDictionary()->set("mergingStrategy", Value(int64_t(27)));
  EXPECT_THROW(Coding<GithubIntegrationViewModel>::decode(settings), platform::plist::DecodingError);
  // A branch without label and reference has neither key; one without its SHA fails.
  Value branch = Coding<GithubBranchViewModel>::encode({std::nullopt, std::nullopt, "m", "s", false, "u"});
  EXPECT_FALSE(branch.asDictionary()->contains("label"));
  // Copies every entry except the SHA, so that its absence is the only possible cause of the
  // error.
  platform::plist::Dictionary noSha;
  for (const auto& [k, item] : *branch.asDictionary()) {
    if (k != "referenceSha") noSha.set(k, item);
  }
  EXPECT_THROW(Coding<GithubBranchViewModel>::decode(Value(noSha)), platform::plist::DecodingError);
}

}  // namespace git_records_tests
}  // namespace tavrine
