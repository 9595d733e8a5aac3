/*
 * Runs a Backend from test::TestBackend through handle() and checks statuses, answers and what is
 * left in the store. Most tests follow an API key through creation by an organisation's owner,
 * checking against its hash, slowing of wrong guesses, and ending with its creator's membership.
 * Another deletes an account in two attempts, and the last refuses a path that is not valid UTF-8.
 * Order matters within a test: limiter counts, store records and ended keys carry over from one
 * request to the next.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <atomic>
#include <thread>

#include "platform/backend/ApiKeys.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {
namespace {

using nlohmann::json;
using tavrine::access::Role;

// std::string copies of the scope ids, since the helpers here take std::string and the header
// holds string_views.
const std::string kImport(kImportKeysScope), kExport(kExportKeysScope);

// An empty `scopes` is still sent, as "scopes":[], so a refusal of it concerns the empty list and
// not a missing field.
std::string keyRequest(const std::string& orgId, std::vector<std::string> scopes, const std::string& name = "CI") {
  return json{{"orgId", orgId}, {"name", name}, {"scopes", scopes}}.dump();
}

// Compares the creation's answer with the two records it leaves: the one with the hash, and the
// key's own record.
TEST(ApiKeys, ANewKeyIsShownOnceAndOnlyItsHashBoundToItsOrganisationAndScopesIsKept) {
  test::TestBackend env;
  test::addMember(*env.store, "ada", "o1", "", Role::owner);
  auto backend = env.make();
  auto r = backend.handle(test::post("/api/createapikey/v1", keyRequest("o1", {kExport}, "Nightly"), "ada"));
  ASSERT_EQ(r.status, 201) << r.body;
  auto key = platform::parseJson(r.body);
  const std::string publicKey = key["publicKey"], privateKey = key["privateKey"];
  // The private part is the whole secret, so its length is held to at least 32 characters.
  EXPECT_GE(privateKey.size(), 32u);
  auto stored = env.store->get(std::string(kApiKeySecrets) + "/" + publicKey);
  ASSERT_TRUE(stored);
  // The search is for a substring in each text field, so a private part stored inside a longer
  // value fails the test too, not just one stored alone.
  for (const auto& [field, value] : *stored)
    if (value.type() == Value::Type::String) {
      EXPECT_EQ(value.stringValue().find(privateKey), std::string::npos) << field;
    }
  // rfind at position 0 asks whether the text begins so: the hash carries its algorithm's name in
  // front.
  EXPECT_EQ(stored->at("hash").stringValue().rfind("$argon2id$", 0), 0u);
  EXPECT_TRUE(apiKeyMatches(*stored, privateKey));
  EXPECT_FALSE(apiKeyMatches(*stored, privateKey + "x"));
  EXPECT_EQ(stored->at("createdBy").stringValue(), "ada");
  // The hash holds only for the organisation and scopes it was made for.
  auto moved = *stored;
  moved["orgId"] = Value("o2");
  EXPECT_FALSE(apiKeyMatches(moved, privateKey));
  // Same organisation, one scope more: a key made for export must not gain import by an edit of
  // its record.
  auto widened = *stored;
  widened["scopes"] = Value(docdb::Array{Value(kExport), Value(kImport)});
  EXPECT_FALSE(apiKeyMatches(widened, privateKey));

  // The key's record is the backend's, in the organisation, not revoked.
  auto record = env.store->get(std::string(kApiKeys) + "/" + publicKey);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->at("id").stringValue(), publicKey);
  EXPECT_EQ(record->at("name").stringValue(), "Nightly");
  EXPECT_EQ(record->at("orgId").stringValue(), "o1");
  EXPECT_EQ(record->at("selectedScopes"), Value(docdb::Array{Value(kExport)}));
  EXPECT_EQ(record->at("isRevoked"), Value(false));
  EXPECT_EQ(record->at("isDeleted"), Value(false));
  // The two records name the creator differently: the secret's record holds the sign-in uid "ada",
  // this one the id of the user record, "u-ada".
  EXPECT_EQ(record->at("createdBy").stringValue(), "u-ada");

  // A second key by the same owner must share neither part with the first.
  auto again = platform::parseJson(backend.handle(test::post("/api/createapikey/v1", keyRequest("o1", {kImport}), "ada")).body);
  EXPECT_NE(again["publicKey"], key["publicKey"]);
  EXPECT_NE(again["privateKey"], key["privateKey"]);
}

// Sorts refusals by cause: 401 without a usable token, 403 without the right to manage the
// organisation, 400 when an owner asks for scopes that cannot be granted.
TEST(ApiKeys, OnlyThoseWhoMayManageTheOrganisationCreateOne) {
  test::TestBackend env;
  // A user record without any membership: signed in, yet with no role anywhere.
  env.store->put("users/u-loner", {{"id", "u-loner"}, {"firebaseUserId", "loner"}});
  test::addMember(*env.store, "owner", "o1", "", Role::owner);
  test::addMember(*env.store, "translator", "o1", "p1", Role::translator);
  test::addMember(*env.store, "viewer", "o1", "p1", Role::viewer);
  // An owner, but of o2: the role has to be held in the organisation the request names.
  test::addMember(*env.store, "stranger", "o2", "", Role::owner);
  auto backend = env.make();
  auto r = backend.handle(test::post("/api/createapikey/v1", "", ""));
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(platform::parseJson(r.body)["errorNumber"], 7001);
  // No header gave 7001 above; a header whose token fails verification gives 7002, so a client can
  // tell the two 401s apart.
  auto forged = test::post("/api/createapikey/v1", "", "");
  forged.headers.emplace_back("Authorization", "Bearer nonsense");
  EXPECT_EQ(platform::parseJson(backend.handle(forged).body)["errorNumber"], 7002);
  struct Case {
    std::string who, body;
    int status;
  };
  // An owner sending no body gets 403, like those without the role. The 400s need a body that
  // names the owner's organisation and then lists no scope, or one that does not exist.
  for (const auto& c : std::vector<Case>{{"loner", keyRequest("o1", {kExport}), 403},
                                         {"translator", keyRequest("o1", {kExport}), 403},
                                         {"viewer", keyRequest("o1", {kExport}), 403},
                                         {"stranger", keyRequest("o1", {kExport}), 403},
                                         {"owner", "", 403},
                                         {"owner", keyRequest("o1", {}), 400},
                                         {"owner", keyRequest("o1", {"everything"}), 400}}) {
    auto refused = backend.handle(test::post("/api/createapikey/v1", c.body, c.who));
    EXPECT_EQ(refused.status, c.status) << c.who << " " << c.body << ": " << refused.body;
  }
  // The loop reads the store's documents directly, so it holds the store's mutex itself.
  std::lock_guard lock(env.store->mutex);
  // The prefix "apiKey" covers both "apiKeys/" and "apiKeySecrets/": a refused request must leave
  // neither record behind.
  for (const auto& [path, data] : env.store->docs) EXPECT_NE(path.rfind("apiKey", 0), 0u) << path;
}

// Ada belongs to two organisations and shares o1 with bob, so the test can tell removal of all her
// records from removal of her colleague's.
TEST(AccountDeletion, RemovesTheRecordsThenTheAccountAndCanBeSentAgain) {
  test::TestBackend env;
  test::addMember(*env.store, "ada", "o1", "", Role::owner);
  test::addMember(*env.store, "ada", "o2", "p2", Role::translator);
  test::addMember(*env.store, "bob", "o1", "", Role::developer);
  env.store->put("notificationTokens/u-ada", {{"tokens", docdb::Array{}}});
  env.store->put("messaging/ada-installation", {{"uid", "ada"}});
  env.store->put("messaging/bob-installation", {{"uid", "bob"}});
  auto backend = env.make();
  // Built with the post helper for its sign-in, then turned into a DELETE. `target` goes into the
  // path as written, so a case can send a broken escape.
  auto del = [&](const std::string& who, const std::string& target) {
    auto r = test::post("/api/delete_user/v1/" + target, "", who);
    r.method = http::Method::del;
    return backend.handle(r);
  };
  EXPECT_EQ(del("bob", "ada").status, 403) << "only the account itself";
  EXPECT_EQ(del("", "ada").status, 401);

  // The account's deletion fails once: the records are gone, a second request finishes.
  env.failAccountDeletion = [] { throw std::runtime_error("identity service unavailable"); };
  EXPECT_EQ(del("ada", "ada").status, 503);
  EXPECT_FALSE(env.store->get("users/u-ada"));
  env.failAccountDeletion = nullptr;
  // The record users/u-ada is already gone here, so this request has to be let through on the
  // token's uid alone; needing the user record would leave the account impossible to finish
  // deleting.
  EXPECT_EQ(del("ada", "ada").status, 200);
  // One entry for two attempts: the failed one did not count as a deletion.
  EXPECT_EQ(env.deletedAccounts, std::vector<std::string>{"token-ada"});
  EXPECT_TRUE(env.store->where("membership", "userId", "u-ada").empty());
  EXPECT_FALSE(env.store->get("notificationTokens/u-ada"));
  EXPECT_FALSE(env.store->get("messaging/ada-installation")) << "no notice reaches the deleted account";
  EXPECT_TRUE(env.store->get("messaging/bob-installation"));
  EXPECT_TRUE(env.store->get("users/u-bob"));
  EXPECT_EQ(env.store->where("membership", "userId", "u-bob").size(), 1u);
  // "a%2" ends in the middle of an escape and is refused as such, before any comparison with the
  // signed-in account.
  EXPECT_EQ(del("ada", "a%2").status, 400);
}

// Whoever has seen a key's public part guesses at its secret from one
// address: that address waits, while the key's holder, calling from another,
// goes on; and guesses from many addresses cost a few Argon2id checks at a time.
TEST(ApiKeys, WrongSecretsSlowTheAddressThatSendsThemNeverTheKeysHolderElsewhere) {
  test::TestBackend env;
  test::addMember(*env.store, "owner", "o1", "", Role::owner);
  env.store->put("projects/p1", {{"organizationId", "o1"}});
  auto backend = env.make();
  auto made = platform::parseJson(backend.handle(test::post("/api/createapikey/v1", keyRequest("o1", {kExport}), "owner")).body);
  // What a caller sends is the public part, a dot and the private part.
  const std::string publicKey = made["publicKey"], key = publicKey + "." + made["privateKey"].get<std::string>();
  // Sends an export with the key as bearer token from a chosen address and gives back the status
  // alone. The address matters because wrong guesses are counted by it.
  auto exportFrom = [&](const std::string& address, const std::string& k) {
    BackendRequest r;
    r.path = "/api/v1/projects/p1/keys/export";
    r.headers = {{"Authorization", "Bearer " + k}};
    r.remoteAddress = address;
    return backend.handle(r).status;
  };
  // Past the key's checks, this backend serves no export: 503 stands for "let in".
  const std::string wrong = publicKey + ".guess";
  struct Step {
    const char* what;
    std::string address, key;
    int status;
  };
  // The steps share one backend and run in order, each relying on the failures counted before it.
  std::vector<Step> steps;
  // Five wrong secrets are still answered 401; the next request from this address gets 429. The
  // right key gets 429 there as well, so the wait is decided before the secret is looked at.
  for (int i = 0; i < 5; ++i) steps.push_back({"a wrong secret", "203.0.113.9", wrong, 401});
  steps.insert(steps.end(), {
      {"a sixth from the guessing address", "203.0.113.9", wrong, 429},
      {"even the right one from there", "203.0.113.9", key, 429},
      {"the right secret from the build machine", "198.51.100.4", key, 503},
      {"again, without a hash check", "198.51.100.4", key, 503},
      {"a made-up public part from another address", "198.51.100.7", "ABCDEFGHIJKLMNOPQRST.nothing", 401},
  });
  // The addresses ::1 to ::5 differ only in their last group, yet their failures add up: one
  // machine can use any address of its /64, so counting single addresses would not slow it.
  for (int i = 0; i < 5; ++i) steps.push_back({"guesses from one IPv6 machine's addresses", "2001:db8:1:2::" + std::to_string(i + 1), wrong, 401});
  // 2001:db8:1:2:ffff::1 shares the first four groups with the guesses above and waits.
  // 2001:db8:1:3::1 differs in the fourth group and is let in.
  steps.insert(steps.end(), {
      {"its /64 waits", "2001:db8:1:2:ffff::1", wrong, 429},
      {"another /64 does not", "2001:db8:1:3::1", key, 503},
  });
  for (const auto& step : steps) EXPECT_EQ(exportFrom(step.address, step.key), step.status) << step.what << " (" << step.address << ")";

  // Many addresses at once on a key not checked yet: the checks queue within their time, none is refused for the crowd.
  made = platform::parseJson(backend.handle(test::post("/api/createapikey/v1", keyRequest("o1", {kExport}), "owner")).body);
  const std::string fresh = made["publicKey"].get<std::string>() + "." + made["privateKey"].get<std::string>();
  const std::string guess = made["publicKey"].get<std::string>() + ".guess";
  std::vector<std::thread> crowd;
  std::atomic<int> letIn{0};
  // Odd i sends the right key and even i the guess, so 1, 3, 5 and 7 are let in: four of eight.
  // Each address sends one request, so none reaches the limit of its own failures. `i` is captured
  // by value because the loop goes on changing it while threads run.
  for (int i = 0; i < 8; ++i)
    crowd.emplace_back([&, i] { letIn += exportFrom("192.0.2." + std::to_string(i), i % 2 ? fresh : guess) == 503; });
  // The threads hold references to this test's locals, and the count is complete only once all
  // have ended.
  for (auto& t : crowd) t.join();
  EXPECT_EQ(letIn.load(), 4);
}

// A key holds while its creator may still manage the organisation's keys, as
// their membership says at each call: removed or made a viewer, it ends.
TEST(ApiKeys, AKeyEndsWhenItsCreatorIsRemovedOrNoLongerMayManageKeys) {
  test::TestBackend env;
  test::addMember(*env.store, "owner", "o1", "", Role::owner);
  env.store->put("projects/p1", {{"organizationId", "o1"}});
  auto backend = env.make();
  struct Case {
    const char* what;
    Map change;
    int status;
    const char* says;
  };
  // A changed role answers 403 and a removed membership 401, with words of its own; "no longer"
  // alone would also match the removal's message.
  const std::vector<Case> cases{
      {"made a viewer", {{"role", Value(std::string(tavrine::access::roleId(Role::viewer)))}}, 403, "no longer"},
      {"made a developer", {{"role", Value(std::string(tavrine::access::roleId(Role::developer)))}}, 403, "no longer"},
      {"removed", {{"isDeleted", Value(true)}}, 401, "no longer the member"},
  };
  // An import with a new key of the owner's.
  const auto importWithNewKey = [&] {
    auto made = platform::parseJson(backend.handle(test::post("/api/createapikey/v1", keyRequest("o1", {kImport, kExport}), "owner")).body);
    BackendRequest call;
    call.method = http::Method::post;
    call.path = "/api/v1/projects/p1/keys/import";
    call.query = "format=json";
    call.body = "{}";
    call.headers = {{"Authorization", "Bearer " + made["publicKey"].get<std::string>() + "." + made["privateKey"].get<std::string>()}};
    return call;
  };
  for (const auto& c : cases) {
    test::addMember(*env.store, "owner", "o1", "", Role::owner);
    const BackendRequest call = importWithNewKey();
    ASSERT_EQ(backend.handle(call).status, 503) << c.what << ": let in while the creator is an owner";
    // The path is that of the membership added above for "owner" in o1 with an empty project.
    env.store->commit({{"membership/m-owner-o1-", c.change, true}});
    const auto r = backend.handle(call);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_NE(platform::parseJson(r.body)["errorMessage"].get<std::string>().find(c.says), std::string::npos) << c.what << ": " << r.body;
    // Ended for good: the role or membership given back does not bring it back.
    test::addMember(*env.store, "owner", "o1", "", Role::owner);
    const auto again = backend.handle(call);
    // 401 in all cases now, also where the first refusal was 403: the key itself is over, whatever
    // the creator's role.
    EXPECT_EQ(again.status, 401) << c.what << ": " << again.body;
    EXPECT_NE(again.body.find("has ended"), std::string::npos) << c.what << ": " << again.body;
  }
  // Removed and invited back before the key is used: a new membership is not the one the key was made under.
  const BackendRequest call = importWithNewKey();
  env.store->commit({{"membership/m-owner-o1-", {}}});
  // Same user, organisation and role under another document id, so the id is what sets this
  // membership apart from the old one.
  env.store->put("membership/m-owner-o1-again", {{"userId", "u-owner"}, {"orgId", "o1"}, {"projectId", ""},
                                                 {"role", std::string(tavrine::access::roleId(Role::owner))}});
  // This is the key's first use, so the membership it depends on must have been settled at
  // creation and not when first called.
  const auto r = backend.handle(call);
  EXPECT_EQ(r.status, 401) << r.body;
  EXPECT_NE(r.body.find("has ended"), std::string::npos) << r.body;
}

// An address's escapes are undone before routing, so a refusal may name bytes
// that are no UTF-8 text: it is still sent, with those bytes replaced.
TEST(Refusals, NamingBytesThatAreNoTextTheyAreStillAnswered) {
  test::TestBackend env;
  const auto r = env.make().handle(test::post("/api/x\xff\xfe", "{}", "u1"));
  // No route matches, so handle() ends in its 404, whose message quotes the path.
  EXPECT_EQ(r.status, 404);
  // Parsed without throwing, so an answer that is not JSON fails the next assertion with the body
  // shown.
  const auto body = platform::parseJsonOrDiscarded(r.body);
  ASSERT_TRUE(body.is_object()) << r.body;
  EXPECT_EQ(body["errorCode"], "notFound");
  // Each of the two bytes becomes one replacement character; the readable part of the path stays.
  EXPECT_NE(body["errorMessage"].get<std::string>().find("/api/x\uFFFD\uFFFD"), std::string::npos) << r.body;
}

}  // namespace
}  // namespace platform::backend
