// A key's holder exports a project's keys with the key alone: the program's
// own files, and nothing for a key that is revoked, deleted, of another
// organisation or without the export scope.
#include "Tavrine/backend/keys/ProgramKeyTransfer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/backend/ApiKeys.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace program_key_transfer_tests {

namespace be = platform::backend;
using nlohmann::json;
using tavrine::access::Role;

// Each test sends whole requests through backend->handle, so the key check, the scope check and
// the transfer run together against the records seeded here. Project p1 holds one live and one
// deleted key; p2 belongs to another organisation.
class KeyExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // keysCount is 1 although two key records are stored below, since the deleted one does not
    // count. The import test builds on this number.
    env.store->put("projects/p1", {{"id", "p1"}, {"name", "Game"}, {"organizationId", "o1"}, {"baseLanguage", "en"},
                                   {"additionalLanguages", platform::docdb::Array{"de"}}, {"keysCount", 1}});
    // The keys made by newKey belong to o1, so this project exists but lies outside their reach.
    env.store->put("projects/p2", {{"id", "p2"}, {"name", "Other"}, {"organizationId", "o2"}, {"baseLanguage", "en"}});
    auto key = test::exportKey("save_button", {{"en", PluralForm::one, "Save"}, {"de", PluralForm::one, "Speichern"}});
    key.projectId = "p1";
    env.store->put("projects/p1/translationKeys/save_button", key.toDbModel().toDictionary());
    auto gone = test::exportKey("old_button", {{"en", PluralForm::one, "Old"}});
    gone.projectId = "p1";
    // The deleted key stays in the store as a record with a flag, so an export has to filter it
    // out; its absence from the collection would prove nothing.
    gone.isDeleted = true;
    env.store->put("projects/p1/translationKeys/old_button", gone.toDbModel().toDictionary());
    be::test::addMember(*env.store, "owner", "o1", "", Role::owner);
    // The transfer is put into env before the backend is made from it on the next line.
    env.keyTransfer = std::make_shared<ProgramKeyTransfer>();
    backend.emplace(env.make());
  }
  // "<public>.<private>" of a new key with these scopes.
  std::string newKey(std::vector<std::string> scopes) {
    // The key is created by a request rather than written into the store, because the private part
    // is taken from the answer and has to match what the backend recorded.
    auto r = backend->handle(be::test::post("/api/createapikey/v1",
                                            json{{"orgId", "o1"}, {"name", "CI"}, {"scopes", scopes}}.dump(), "owner"));
    // ASSERT_EQ cannot be used here: it returns without a value, which a function returning a
    // string does not allow.
    EXPECT_EQ(r.status, 201) << r.body;
    auto answer = platform::parseJson(r.body);
    // The dot separates the two parts; setRecord cuts at it to find the record, which is named by
    // the public part.
    return answer["publicKey"].get<std::string>() + "." + answer["privateKey"].get<std::string>();
  }
  be::BackendResponse exportWith(const std::string& key, const std::string& project = "p1",
                                 const std::string& query = "format=json&languages=de") {
    be::BackendRequest r;
    r.method = platform::http::Method::get;
    r.path = "/api/v1/projects/" + project + "/keys/export";
    r.query = query;
    // An empty key leaves the header out altogether instead of sending "Bearer " with nothing
    // behind it, which is what the "no key" case needs.
    if (!key.empty()) r.headers.emplace_back("Authorization", "Bearer " + key);
    return backend->handle(r);
  }
  be::BackendResponse importWith(const std::string& key, const std::string& body,
                                 const std::string& query = "format=json&language=de") {
    be::BackendRequest r = be::test::post("/api/v1/projects/p1/keys/import", body, "");
    r.query = query;
    // The assignment replaces whatever headers the helper put on the request, so the API key is
    // the only credential sent.
    r.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + key}};
    return backend->handle(r);
  }
  // The stored text of a key's value, "" when there is none.
  std::string storedText(const std::string& keyId, const std::string& valueId) {
    auto doc = env.store->get("projects/p1/translationKeys/" + keyId);
    // A missing record gives a text of its own, so a test can tell a key that was never inserted
    // from a key without this value.
    if (!doc) return "<no key>";
    KeyConversionContext context;
    context.languageProvider = &LanguageProviderImpl::shared();
    auto key = TranslationKeyDbModel::initFromDictionary(*doc).toViewModel(context);
    // A value id joins the language and the plural form, as in "de|~|one".
    auto it = key.translationValues.find(valueId);
    return it == key.translationValues.end() ? "" : it->second.phrase.string;
  }
  void setRecord(const std::string& key, const char* field, bool value) {
    // The trailing true merges the field into the record instead of replacing it: an export works
    // again once isRevoked is set back, which needs the other fields intact.
    env.store->commit({{std::string(be::kApiKeys) + "/" + key.substr(0, key.find('.')),
                        be::Map{{field, be::Value(value)}}, true}});
  }

  be::test::TestBackend env;
  // Optional because it can be built only after SetUp has filled env. Declared after env, it is
  // destroyed first.
  std::optional<be::Backend> backend;
};

TEST_F(KeyExport, TheKeyAloneExportsTheProjectsKeysInTheProgramsFormat) {
  const std::string key = newKey({std::string(be::kExportKeysScope)});
  auto r = exportWith(key);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(platform::http::findHeader(r.headers, "Content-Type"), "application/zip");
  EXPECT_NE(platform::http::findHeader(r.headers, "Content-Disposition").value_or("").find("p1-json.zip"), std::string::npos);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. The bytes still belong to r.body, so r has to
  // outlive the archive.
  zip_source_t* source = zip_source_buffer_create(r.body.data(), r.body.size(), 0, &error);
  auto entries = test::readZipEntries(zip_open_from_source(source, ZIP_RDONLY, &error));
  // Only "de" was asked for, hence one file. The check is fatal because the next line dereferences
  // begin().
  ASSERT_EQ(entries.size(), 1u);
  const std::string& file = entries.begin()->second;
  EXPECT_NE(file.find("\"save_button\""), std::string::npos) << file;
  EXPECT_NE(file.find("Speichern"), std::string::npos) << file;
  EXPECT_EQ(file.find("old_button"), std::string::npos) << "a deleted key is not exported";

  // The key is valid in both calls, so the 400 comes from the request itself: first an unknown
  // format, then an unknown language.
  EXPECT_EQ(exportWith(key, "p1", "format=babel").status, 400);
  EXPECT_EQ(exportWith(key, "p1", "format=json&languages=xx-nowhere").status, 400);
}

TEST_F(KeyExport, TheKeyAloneImportsAFileAsTheProgramDoesKeepingWhatItDoesNotHold) {
  // Each key carries a single scope, so the 403 below can only come from the scope that is
  // lacking.
  const std::string importing = newKey({std::string(be::kImportKeysScope)});
  const std::string exporting = newKey({std::string(be::kExportKeysScope)});
  // One name is already in the project and one is new, which gives one update and one insert in
  // the answer.
  const std::string file = R"({"save_button": "Sichern", "new_button": "Neu"})";
  EXPECT_EQ(importWith(exporting, file).status, 403) << "the export scope imports nothing";
  // The refused import must not have written anything before it was turned down.
  EXPECT_EQ(storedText("save_button", "de|~|one"), "Speichern");

  auto r = importWith(importing, file);
  ASSERT_EQ(r.status, 200) << r.body;
  auto answer = platform::parseJson(r.body);
  EXPECT_EQ(answer["updated"], 1) << r.body;
  EXPECT_EQ(answer["inserted"], 1) << r.body;
  EXPECT_EQ(storedText("save_button", "de|~|one"), "Sichern");
  EXPECT_EQ(storedText("save_button", "en|~|one"), "Save") << "the other language is kept";
  // The project's counts, which its card shows, count the key the import added.
  const auto project = env.store->get("projects/p1");
  // One seeded key plus one inserted makes 2; the updated key is not counted again and the deleted
  // one stays out.
  EXPECT_EQ(project->at("keysCount").integerValue(), 2);
  EXPECT_EQ(project->at("blankCount").integerValue(), 0);

  // An unknown format, an empty body and malformed JSON are all answered as errors of the caller.
  EXPECT_EQ(importWith(importing, file, "format=babel").status, 400);
  EXPECT_EQ(importWith(importing, "").status, 400);
  EXPECT_EQ(importWith(importing, "{not json").status, 400);
}

// The API key asks what the project's import card asks of its kind.
TEST_F(KeyExport, AProjectOfDocumentsTakesNoFileOfTextKeysThroughAKey) {
  // Only the kind of the project changes. Its organisation and languages remain, so the refusal
  // below cannot come from them.
  env.store->commit({{"projects/p1", be::Map{{"keyType", be::Value(std::int64_t{20})}}, true}});
  const std::string importing = newKey({std::string(be::kImportKeysScope)});
  auto r = importWith(importing, R"({"save_button": "Sichern", "new_button": "Neu"})");
  EXPECT_EQ(r.status, 400) << r.body;
  EXPECT_NE(r.body.find("documents"), std::string::npos) << r.body;
  // Neither the update nor the insert may have happened: the file is refused as a whole.
  EXPECT_EQ(storedText("save_button", "de|~|one"), "Speichern");
  EXPECT_EQ(storedText("new_button", "de|~|one"), "<no key>");
}

TEST_F(KeyExport, EveryCallChecksTheKeyItsScopeAndItsFlags) {
  const std::string exporting = newKey({std::string(be::kExportKeysScope)});
  const std::string importing = newKey({std::string(be::kImportKeysScope)});
  struct Case {
    const char* what;
    std::string key, project;
    int status;
  };
  // A key that does not prove itself gives 401, a genuine key without the scope 403. A foreign
  // project and a missing one both give 404, so the answer does not tell them apart. In the third
  // case substr(0, 21) keeps the 20 characters of the public part and the dot, and only the secret
  // is wrong.
  const std::vector<Case> cases{
      {"no key", "", "p1", 401},
      {"a made-up key", "ABCDEFGHIJKLMNOPQRST.nothing", "p1", 401},
      {"the right public part with another secret", exporting.substr(0, 21) + "wrong", "p1", 401},
      {"a key without the export scope", importing, "p1", 403},
      {"another organisation's project", exporting, "p2", 404},
      {"a project that does not exist", exporting, "p9", 404},
  };
  for (const auto& c : cases) EXPECT_EQ(exportWith(c.key, c.project).status, c.status) << c.what;
  // Shows that the key works before its flags change, so the 401 answers that follow come from the
  // flags.
  ASSERT_EQ(exportWith(exporting).status, 200);

  // Revoked, or deleted, the key opens nothing any more.
  setRecord(exporting, "isRevoked", true);
  EXPECT_EQ(exportWith(exporting).status, 401);
  // Revocation is taken back and the export tried again, so that the next refusal is due to
  // isDeleted alone.
  setRecord(exporting, "isRevoked", false);
  ASSERT_EQ(exportWith(exporting).status, 200);
  setRecord(exporting, "isDeleted", true);
  EXPECT_EQ(exportWith(exporting).status, 401);
  // A record given a scope it was not made with does not widen the key.
  env.store->commit({{std::string(be::kApiKeys) + "/" + importing.substr(0, 20),
                      be::Map{{"selectedScopes", be::Value(platform::docdb::Array{be::Value(std::string(be::kExportKeysScope))})}},
                      true}});
  // The answer is 403 and not 401: the key is still accepted as genuine, and only the scope is
  // refused.
  EXPECT_EQ(exportWith(importing).status, 403);
}

}  // namespace program_key_transfer_tests
}  // namespace tavrine
