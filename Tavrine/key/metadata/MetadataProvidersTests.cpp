/*
 * Runs the status, tag and term providers against a test backend. Each test writes raw documents
 * into the client's database, opens a provider's stream on them, and compares what is published,
 * or what a later save leaves in the store, with literal expectations. Lists are compared as
 * "name/id" strings, so one comparison covers order, names and ids.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/key/metadata/StatusProvider2.h"
#include "Tavrine/key/metadata/TagProvider2.h"
#include "Tavrine/key/metadata/TermProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine::metadata_providers_tests {
namespace metadata_providers_tests {

using platform::docdb::Map;
using platform::docdb::Source;
using platform::docdb::Timestamp;

template <class ViewModel>
std::vector<std::string> names(const std::vector<ViewModel>& list) {
  std::vector<std::string> out;
  for (const auto& v : list) out.push_back(v.name + "/" + v.id);
  return out;
}
using Names = std::vector<std::string>;

// Turns the callback read into a blocking one: the function waits on the future, so the promise
// captured by reference outlives the callback. A missing document gives an empty result, which
// tests can tell from one with no fields.
std::optional<Map> storedData(platform::docdb::Database& db, const std::string& path) {
  std::promise<std::optional<Map>> read;
  db.document(path).getDocument(Source::Cache, [&](const platform::docdb::DocumentSnapshot& s,
                                                   const platform::docdb::Status&) {
    read.set_value(s.exists() ? std::optional<Map>(s.data()) : std::nullopt);
  });
  return read.get_future().get();
}

// `extra` is taken by value and filled up, so "name" and "modifiedDate" given in it are
// overwritten. All documents get the same date, so an expected order can never come from it.
Map named(const std::string& name, Map extra = {}) {
  extra["name"] = name;
  extra["modifiedDate"] = Timestamp(100, 0);
  return extra;
}

// googletest builds a new fixture for each test, so no documents carry over. Members are
// initialised in the order declared, and `client` is made from `backend`, so `backend` must stay
// first.
struct ProviderFixture : ::testing::Test {
  test::Backend backend;
  test::Client client = backend.client("member");
  std::shared_ptr<test::FakeRemoteSync> sync = std::make_shared<test::FakeRemoteSync>();

  // Writes straight to the database, past the providers, so tests can store fields and values a
  // provider would not write itself.
  void put(const std::string& path, const Map& data) { client.db->document(path).setData(data); }
};

using StatusProviderTests = ProviderFixture;

TEST_F(StatusProviderTests, PublishesAProjectsLiveStatusesSortedWithIdsFromThePath) {
  // "zz" is no colour; the status is expected to be published all the same, with black in its
  // place.
  put("projects/p1/status/s1", named("b", {{"hexColor", "zz"}}));
  // The stored "projectId" and "id" contradict the path on purpose. The expectations below want
  // "s2" and "p1", so the path has to win.
  put("projects/p1/status/s2", named("A", {{"projectId", "elsewhere"}, {"id", "stored"}, {"hexColor", "#00ff00"}}));
  put("projects/p1/status/s3", named("a"));
  put("projects/p1/status/s4", named("gone", {{"isDeleted", true}}));
  put("projects/p2/status/s5", named("other project"));
  auto provider = std::make_shared<StatusProvider2>(client.networkQueue, client.networkScheduler, client.projects, sync);

  test::Events<std::vector<StatusViewModel>> events(provider->entityStreamForStatuses("p1"));
  ASSERT_TRUE(events.waitForValues(1));
  const auto first = events.values().front();
  // The order ignores case, with "A" and "a" side by side before "b". The deleted s4 and the other
  // project's s5 must be missing.
  EXPECT_EQ(names(first), (Names{"A/s2", "a/s3", "b/s1"}));
  EXPECT_EQ(first[0].projectId, "p1");
  EXPECT_EQ(first[0].statusColor, (RgbaColor{0, 1, 0, 1}));
  EXPECT_EQ(first[2].statusColor, (RgbaColor{0, 0, 0, 1}));

  // A write through the provider reloads every open stream; a status goes to its own project.
  auto status = first[2];
  // The provider has a stream open for p1 only, so finding the document under p9 shows that the
  // path comes from the status being saved.
  status.projectId = "p9";
  status.id = "new";
  provider->save(status).subscribe([](const StatusViewModel&) {});
  EXPECT_TRUE(storedData(*client.db, "projects/p9/status/new").has_value());

  // A forced read drops deleted statuses too.
  test::Events<std::vector<StatusViewModel>> forced(provider->fetchEntities(DbQueryParams{.projectId = "p1"}, true));
  ASSERT_TRUE(forced.waitForValues(1));
  EXPECT_EQ(names(forced.values().front()), (Names{"A/s2", "a/s3", "b/s1"}));
}

TEST_F(StatusProviderTests, NeedsAProjectId) {
  auto provider = std::make_shared<StatusProvider2>(client.networkQueue, client.networkScheduler, client.projects, sync);
  // An id of white space only counts as no id: the stream publishes nothing at all, not an empty
  // list.
  test::Events<std::vector<StatusViewModel>> blank(provider->entityStreamForStatuses(" \n"));
  EXPECT_TRUE(blank.settle().empty());

  put("projects/p1/status/s1", named("x"));
  std::promise<platform::docdb::DocumentSnapshot> read;
  client.db->collection("projects/p1/status").getDocuments(
      Source::Cache, [&](const platform::docdb::QuerySnapshot& s, const platform::docdb::Status&) {
        // p1 holds exactly one status here, so the first document is the one named "x".
        read.set_value(s.documents.at(0));
      });
  const auto document = read.get_future().get();
  // The same document gives no model when the query names only an organisation and a model when it
  // names the project, so the parameters decide, not the data.
  EXPECT_FALSE(provider->dbModel(document, DbQueryParams{.orgId = "o1"}).has_value());
  EXPECT_EQ(provider->dbModel(document, DbQueryParams{.projectId = "p1"})->name, "x");
}

using TagProviderTests = ProviderFixture;

TEST_F(TagProviderTests, SortsStablyAndReplacesDocumentsOnSaveButMergesDeletions) {
  put("projects/p1/tags/t1", named("b"));
  put("projects/p1/tags/t2", named("C"));
  put("projects/p1/tags/t3", named("a"));
  // "B" equals "b" when case is ignored, so t1 and t4 test how ties are ordered. The "legacy"
  // field lies outside what the provider writes and shows below whether a write merged or
  // replaced.
  put("projects/p1/tags/t4", named("B", {{"legacy", "kept until replaced"}}));
  auto provider = std::make_shared<TagProvider2>(client.networkQueue, client.networkScheduler, client.projects, sync);

  test::Events<std::vector<TagViewModel>> events(provider->entityStreamForTags("p1"));
  ASSERT_TRUE(events.waitForValues(1));
  EXPECT_EQ(names(events.values().front()), (Names{"a/t3", "b/t1", "B/t4", "C/t2"}));

  // Index 2 is "B/t4" in the list just checked. The copy is taken before the deletion and used
  // again for the later save.
  auto tag = events.values().front()[2];
  provider->update(tag.markedDeleted("u1")).subscribe([](const TagViewModel&) {});
  auto merged = storedData(*client.db, "projects/p1/tags/t4");
  ASSERT_TRUE(merged);
  // The deletion merges into the stored document, so the unknown field survives beside
  // "isDeleted".
  EXPECT_EQ(merged->at("legacy").stringValue(), "kept until replaced");
  EXPECT_TRUE(merged->at("isDeleted").booleanValue());

  tag.name = "renamed";
  // `tag` itself was never marked as deleted, so saving it replaces the whole document and brings
  // t4 back into the list.
  provider->save(tag).subscribe([](const TagViewModel&) {});
  const auto replaced = storedData(*client.db, "projects/p1/tags/t4");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->count("legacy"), 0u);
  EXPECT_EQ(replaced->at("name").stringValue(), "renamed");
  // The open stream catches up some time after the save, so the test polls its latest value. The
  // new name moves t4 from third place to last.
  EXPECT_TRUE(test::eventually(
      [&] { return names(events.values().back()) == Names{"a/t3", "b/t1", "C/t2", "renamed/t4"}; }));
}

using TermProviderTests = ProviderFixture;

// All text fields hold the locale id, so comparing two languages shows at once which one was
// resolved. The code is its first two letters: "pt_BR" gives "pt".
KnownLanguage language(const std::string& localeId) {
  KnownLanguage l;
  l.id = l.localeId = l.localizedName = l.localizedNameAndCountry = localeId;
  l.languageCode = localeId.substr(0, 2);
  return l;
}

// The Brazilian entry is keyed "pt_BR" with an underscore, while the term test stores "pt-BR" with
// a hyphen, so the lookup has to bridge the two spellings.
std::shared_ptr<const LanguageProvider> languages() {
  return std::make_shared<FixedLanguageProvider>(std::map<std::string, KnownLanguage>{
      {"de", language("de")}, {"fr", language("fr")}, {"it", language("it")}, {"pt_BR", language("pt_BR")}});
}

// Goes through the model's own toDictionary, so the stored form follows the model if its fields
// change.
Map translation(const std::string& id, const std::string& localeId, const std::string& text) {
  return TermTranslation{id, localeId, text, Timestamp(1, 0), Timestamp(1, 0), "u1", "u1", false}.toDictionary();
}

TEST_F(TermProviderTests, PublishesAnOrganisationsTermsWithLanguagesResolved) {
  put("organizations/o1/terms/t1", named("beta"));
  put("organizations/o1/terms/t2",
      named("Alpha", {{"orgId", "o2"}, {"translations", std::vector<platform::docdb::Value>{translation("x", "pt-BR", "Alfa")}}}));
  put("organizations/o1/terms/t3", named("alpha"));
  put("organizations/o1/terms/t4", named("deleted", {{"isDeleted", true}}));
  auto provider = std::make_shared<TermProvider2>(client.networkQueue, client.networkScheduler, client.organizations,
                                                  sync, languages());

  test::Events<std::vector<TermViewModel>> events(provider->entityStreamForTerms("o1"));
  ASSERT_TRUE(events.waitForValues(1));
  const auto terms = events.values().front();
  EXPECT_EQ(names(terms), (Names{"Alpha/t2", "alpha/t3", "beta/t1"}));
  // The document stored "o2" as its orgId, but it lies under o1, and the path is what counts.
  EXPECT_EQ(terms[0].orgId, "o1");
  ASSERT_EQ(terms[0].translations.size(), 1u);
  // The language is resolved to the "pt_BR" entry, while the translation keeps its locale id
  // exactly as stored.
  EXPECT_EQ(terms[0].translations[0].language, language("pt_BR"));
  EXPECT_EQ(terms[0].translations[0].localeId, "pt-BR");

  test::Events<std::vector<TermViewModel>> blank(provider->entityStreamForTerms("   "));
  EXPECT_TRUE(blank.settle().empty());
}

// Saving must tell a translation the user removed from one the user never saw. The term has three:
// French is edited, German removed, and Italian belongs to no language of the saving project.
TEST_F(TermProviderTests, SavingFromOneProjectKeepsTranslationsOfLanguagesOnlyOtherProjectsHave) {
  put("organizations/o1/terms/t1",
      named("Dashboard", {{"orgId", "o1"},
                          {"id", "t1"},
                          {"translatable", true},
                          {"extra", "dropped by the replacing write"},
                          {"translations", std::vector<platform::docdb::Value>{translation("fr1", "fr", "Tableau"),
                                                                                translation("it1", "it", "Cruscotto"),
                                                                                translation("de1", "de", "Alt")}}}));
  auto provider = std::make_shared<TermProvider2>(client.networkQueue, client.networkScheduler, client.organizations,
                                                  sync, languages());
  test::Events<std::vector<TermViewModel>> events(provider->entityStreamForTerms("o1"));
  ASSERT_TRUE(events.waitForValues(1));

  // The form of a project with de and fr: French edited, German cleared; Italian is not shown.
  auto edited = events.values().front().at(0);
  // Keeps only French, the first translation. German and Italian are now both missing from the
  // edited term, and only the language list passed to the save tells them apart.
  edited.translations = {edited.translations[0]};
  edited.translations[0].translation = "Tableau de bord";
  std::promise<TermViewModel> saved;
  // German is in this set but not in the term, so it is deleted; Italian is in neither, so it is
  // carried over from the stored term.
  provider->saveKeepingOtherLanguages(edited, {"de", "fr"})
      .subscribe([&](const TermViewModel& t) { saved.set_value(t); },
                 [&](std::exception_ptr e) { saved.set_exception(e); });
  const auto written = saved.get_future().get();
  ASSERT_EQ(written.translations.size(), 2u);
  // The carried-over translation comes after the ones from the form.
  EXPECT_EQ(written.translations[1].localeId, "it");

  // The value handed back by the save is not proof enough, so the document is read again and
  // parsed through the model.
  const auto stored = storedData(*client.db, "organizations/o1/terms/t1");
  ASSERT_TRUE(stored);
  const auto record = TermDbModel::initFromDictionary(*stored);
  ASSERT_EQ(record.translations.size(), 2u);
  EXPECT_EQ(record.translations[0].translation, "Tableau de bord");
  EXPECT_EQ(record.translations[1].translation, "Cruscotto");
  // The write replaces the document, so Italian survived because it was added to the new term, not
  // because of a merge.
  EXPECT_EQ(stored->count("extra"), 0u);

  // A term this machine never stored is written as given.
  auto fresh = edited;
  // The new id has no document behind it, so there is nothing to carry over and the result must
  // equal the input.
  fresh.id = "t-new";
  std::promise<TermViewModel> created;
  provider->saveKeepingOtherLanguages(fresh, {"fr"}).subscribe([&](const TermViewModel& t) { created.set_value(t); });
  EXPECT_EQ(created.get_future().get(), fresh);
  // Both terms have the same name, and "t-new" is expected before "t1", which matches the order of
  // their ids, as '-' sorts before '1'.
  EXPECT_TRUE(
      test::eventually([&] { return names(events.values().back()) == Names{"Dashboard/t-new", "Dashboard/t1"}; }));
}

}  // namespace metadata_providers_tests
}  // namespace tavrine::metadata_providers_tests
