// The API-key form and list adapters without a screen: the rows of a new and of
// a stored key, validation, the creation's reports and their order, failures,
// and revoking (which saves the key revoked and keeps it), also of a key pair that came too late.
#include <gtest/gtest.h>

#include <mutex>

#include "Tavrine/api_keys/adapters/CreateApiKeyAdapter.h"
#include "Tavrine/api_keys/adapters/ManageApiKeysAdapter.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/EventLoopWait.h"

namespace tavrine {
namespace api_key_adapters_tests {

namespace rx = platform::rx;
using platform::ui::AnyHashable;
using Section = CreateApiKeySection;

// Takes the place of the service: both overloads note what was asked and return what `answer`
// makes. No time limit runs here; it is only recorded. A test must set `answer` before creating a
// key, because calling an empty std::function throws.
struct FakeApiKeyService : ApiKeyService {
  std::function<rx::Single<CreateApiKeyResponse>()> answer;
  std::chrono::milliseconds limit{0};
  bool gotLateHandler = false;
  NewApiKey asked;
  rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey& key) override {
    asked = key;
    return answer();
  }
  rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey& key, std::chrono::milliseconds l,
                                                LateApiKeyHandler late) override {
    asked = key;
    limit = l;
    // Only the presence of the handler is noted; the fake does not call it.
    gotLateHandler = static_cast<bool>(late);
    return answer();
  }
};

// What the form sent, in order.
struct Reports {
  // Guards the lists below, since the form's reports may arrive on another thread than the one
  // that waits for them.
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<EntityPayload> payloads;
  std::vector<CreateApiKeyResponse> answers;
  // Declared last and so destroyed first: the subscriptions write to the lists above through
  // `this` and must end before those go.
  rx::DisposeBag bag;
  // Four relays feed one list of words, which makes the order between different relays visible. A
  // test builds this before it starts the creation, so that the first loading report is caught.
  explicit Reports(CreateApiKeyAdapter& form) {
    form.loadingIndicator.asObservable()
        .subscribe([this](LoadingMessage m) { add("loading " + std::to_string(static_cast<int>(m))); })
        .disposed(bag);
    form.entityModificationRelay.asObservable()
        .subscribe([this](const EntityPayload& p) {
          // add() takes the same mutex, which is not recursive, so it has to be called before the
          // lock below is held.
          add("record");
          std::lock_guard lock(mutex);
          payloads.push_back(p);
        })
        .disposed(bag);
    form.displayPrivateKeyRelay.asObservable()
        .subscribe([this](const CreateApiKeyResponse& a) {
          add("answer");
          std::lock_guard lock(mutex);
          answers.push_back(a);
        })
        .disposed(bag);
    form.errorAlert.asObservable().subscribe([this](const std::exception_ptr&) { add("error"); }).disposed(bag);
  }
  void add(const std::string& e) {
    std::lock_guard lock(mutex);
    events.push_back(e);
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return events.size();
  }
};

// Gives the same text that Reports writes for a loading message, so that expectations can be
// compared as plain strings.
std::string loading(LoadingMessage m) { return "loading " + std::to_string(static_cast<int>(m)); }

// The creator "someone" and the fixed creation date differ from the signed-in user "u1" and from
// now, so a test can tell whether an operation kept them or replaced them.
ApiKeyViewModel storedKey(const std::string& id, const std::string& name, bool revoked = false) {
  auto key = ApiKeyViewModel::makeEmpty();
  key.id = id;
  key.name = name;
  key.orgId = "o1";
  key.selectedScopes = {ApiAccessScope::exportKeys};
  key.isRevoked = revoked;
  key.createdBy = "someone";
  key.creationDate = platform::docdb::Timestamp(1000, 0);
  return key;
}

class ApiKeyForm : public ::testing::Test {
 protected:
  ApiKeyForm() {
    // Both scheduler arguments are the same serial queue, so the form's work on either runs one
    // item at a time.
    form = std::make_shared<CreateApiKeyAdapter>(generic, generic, permissions, scope,
                                                 std::make_shared<test::FixedIds>(), service, [](const auto&) {});
    // Set explicitly, because the save row depends on it and the tests should not depend on the
    // platform they run on.
    form->runningInMac = false;
    auto org = OrganizationViewModel::initEmpty();
    // The ids "o1" and "u1" set here are what the creation test later expects in the new record.
    org.id = "o1";
    form->setCurrentOrg(org);
    UserViewModel user;
    user.id = "u1";
    form->setSignedInUser(user);
  }
  std::size_t rows(Section s) { return form->items(s).size(); }
  bool isValid() { return form->validFormRelay().value().isFormValid; }

  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  std::shared_ptr<FakeApiKeyService> service = std::make_shared<FakeApiKeyService>();
  std::shared_ptr<CreateApiKeyAdapter> form;
};

TEST_F(ApiKeyForm, NewKeyNeedsANameAndAScopeKeptInTheOrderTicked) {
  form->configure(std::nullopt, false);
  // Resolved before the rows are read, because whether the form may be edited is decided here.
  form->resolvePermissions(form->currentOrg(), ProjectViewModel::makeEmpty());
  ASSERT_TRUE(form->canUserEditEntity());
  EXPECT_EQ(form->transactionMode(), TransactionMode::create);
  // The row counts of a new key: no prefix, no usage text and no deletion yet, but one row for
  // each of the two scopes and a save row.
  const std::vector<std::pair<Section, std::size_t>> expected = {
      {Section::apiKeyName, 1}, {Section::separator1, 0},       {Section::apiKeyPrefix, 0},
      {Section::apiKeyPrefixDescription, 0}, {Section::selectScopeTitle, 1}, {Section::selectApiScope, 2},
      {Section::apiKeyUsageDescription, 0}, {Section::saveApiKey, 1},        {Section::deleteSection, 0}};
  for (auto [section, count] : expected) EXPECT_EQ(rows(section), count) << static_cast<int>(section);
  const auto scopes = form->items(Section::selectApiScope);
  const auto* first = scopes[0].as<SelectableOptionViewModel>();
  ASSERT_TRUE(first);
  // The options follow the order of the scopes in the enum, import first, and not the order of
  // ticking.
  EXPECT_EQ(first->option.id, std::string(toRaw(ApiAccessScope::importKeys)));
  EXPECT_FALSE(first->isSelected);
  // An incomplete form still shows its save row, only disabled.
  EXPECT_FALSE(form->items(Section::saveApiKey)[0].as<EntitySaveViewModel>()->isSaveEnabled);

  const auto importing = apiScopeOption(ApiAccessScope::importKeys);
  const auto exporting = apiScopeOption(ApiAccessScope::exportKeys);
  form->didChangeName("CI", TextFieldPurpose::name);
  // A name alone is not enough; the first scope ticked below makes the form valid.
  EXPECT_FALSE(isValid());
  form->didSelectOption(exporting);
  EXPECT_TRUE(isValid());
  form->didSelectOption(importing);
  // Export was ticked first and so comes first, the reverse of the order in which the rows are
  // shown.
  EXPECT_EQ(form->formSelectedScopes(), (std::vector{ApiAccessScope::exportKeys, ApiAccessScope::importKeys}));
  // The id belongs to no scope, so the selection stays at two.
  form->didSelectOption(IdentifiableOptionWithName{"not a scope", "", ""});
  EXPECT_EQ(form->formSelectedScopes().size(), 2u);
  form->didDeselectOption(exporting);
  form->didDeselectOption(importing);
  // The name is still "CI" here, so it is the missing scope that makes the form invalid.
  EXPECT_FALSE(isValid());
  form->didSelectOption(importing);
  form->didChangeName("  ", TextFieldPurpose::name);  // spaces are a name
  EXPECT_TRUE(isValid());
  form->didChangeName("", TextFieldPurpose::name);
  EXPECT_FALSE(isValid());

  // The bottom bar saves on the desktop: no save row there.
  form->runningInMac = true;
  EXPECT_EQ(rows(Section::saveApiKey), 0u);
}

TEST_F(ApiKeyForm, StoredKeyIsShownReadOnlyWithItsPrefix) {
  form->configure(storedKey("AbCdEfGhIjKl", "Build server"), false);
  const auto permissionsSeen = form->resolvePermissions(form->currentOrg(), ProjectViewModel::makeEmpty());
  // A stored key offers reading alone, although the same fixture lets a new key be edited.
  EXPECT_EQ(permissionsSeen.permissions, (std::vector{Permission::read}));
  EXPECT_FALSE(form->canUserEditEntity());  // even for a writer
  EXPECT_EQ(form->userInteractionStatusForEntity(), UserInteractionStatus::insufficientPermissions);
  // Called before the scope rows are read, so that the stored key's scope can show as ticked.
  form->restoreSelections();

  // These are the rows that a new key leaves out; the save row goes in turn, as there is nothing
  // to save.
  for (Section s : {Section::separator1, Section::apiKeyPrefix, Section::apiKeyPrefixDescription,
                    Section::apiKeyUsageDescription})
    EXPECT_EQ(rows(s), 1u) << static_cast<int>(s);
  EXPECT_EQ(rows(Section::saveApiKey), 0u);
  EXPECT_EQ(rows(Section::deleteSection), 0u);
  const auto prefixRows = form->items(Section::apiKeyPrefix);
  const auto* prefix = prefixRows[0].as<EntityNameViewModel>();
  // The prefix is the first six characters of "AbCdEfGhIjKl"; an id shorter than that, like "abc"
  // below, is returned whole.
  EXPECT_EQ(prefix->name, "AbCdEf");
  EXPECT_EQ(prefix->userInteractionStatus, UserInteractionStatus::notAllowed);
  EXPECT_EQ(form->items(Section::apiKeyName)[0].as<EntityNameViewModel>()->name, "Build server");
  const auto scopes = form->items(Section::selectApiScope);
  // The stored key has the export scope only, which is the second row; the import row before it
  // stays unticked.
  EXPECT_FALSE(scopes[0].as<SelectableOptionViewModel>()->isSelected);
  EXPECT_TRUE(scopes[1].as<SelectableOptionViewModel>()->isSelected);
  EXPECT_FALSE(scopes[1].as<SelectableOptionViewModel>()->allowsSelection);
  EXPECT_EQ(CreateApiKeyAdapter::prefixOf("abc"), "abc");

  // A reused form goes back to a new key.
  form->configure(std::nullopt, false);
  // Prefix, name and ticks must all be gone, or the next key would start with values of the last
  // one shown.
  EXPECT_EQ(rows(Section::apiKeyPrefix), 0u);
  EXPECT_TRUE(form->formApiKeyName().empty());
  EXPECT_TRUE(form->selectedItemIds().empty());
}

TEST_F(ApiKeyForm, CreationReportsTheRecordBeforeTheAnswerAndNeverTheSecretInIt) {
  // Answers at once, so the reports that follow depend on the form and not on a backend.
  service->answer = [] { return rx::Single<CreateApiKeyResponse>::just({"PUB0123456789", "s3cr3t-part"}); };
  form->configure(std::nullopt, false);
  form->didChangeName("Nightly export", TextFieldPurpose::name);
  form->didSelectOption(apiScopeOption(ApiAccessScope::exportKeys));
  // Listening starts once the form is filled and before the creation, so the four reports awaited
  // are those of the creation.
  Reports reports(*form);
  form->createKey();
  ASSERT_TRUE(test::waitUntil([&] { return reports.count() == 4; }));
  // The record is handed on before the answer, so the key is already on its way to storage when
  // its secret is shown. The loading indicator is hidden between the two.
  EXPECT_EQ(reports.events, (std::vector<std::string>{loading(LoadingMessage::loading), "record",
                                                      loading(LoadingMessage::hideWithSuccess), "answer"}));
  // The form passes a limit of 60000 ms, one minute, together with a handler for an answer that
  // comes later.
  EXPECT_EQ(service->limit, std::chrono::milliseconds(60000));
  EXPECT_TRUE(service->gotLateHandler);
  // The backend is told what to bind the key to.
  EXPECT_EQ(service->asked.orgId, "o1");
  EXPECT_EQ(service->asked.name, "Nightly export");
  EXPECT_EQ(service->asked.scopes, std::vector<ApiAccessScope>{ApiAccessScope::exportKeys});

  const EntityPayload& payload = reports.payloads.at(0);
  // The payload asks for createOrUpdate, although the form's own mode for a new key is create.
  EXPECT_EQ(payload.transactionMode, TransactionMode::createOrUpdate);
  EXPECT_EQ(payload.entityType, EntityType::apiKey);
  const auto* key = payload.data.at(0).as<ApiKeyViewModel>();
  ASSERT_TRUE(key);
  // The record takes the public part of the answer as its id.
  EXPECT_EQ(key->id, "PUB0123456789");
  EXPECT_EQ(key->name, "Nightly export");
  EXPECT_EQ(key->orgId, "o1");
  EXPECT_EQ(key->createdBy, "u1");
  EXPECT_EQ(key->creationDate, key->modifiedDate);
  EXPECT_FALSE(key->isRevoked);
  EXPECT_FALSE(key->isDeleted);
  // A secret stored under a field of its own would add an entry, so the count must equal that of
  // an empty record.
  EXPECT_EQ(key->toDbModel().toDictionary().size(), ApiKeyViewModel{}.toDbModel().toDictionary().size());
  // The private part travels only with the answer, on the relay that displays it.
  EXPECT_EQ(reports.answers.at(0).privateKey, "s3cr3t-part");
}

TEST_F(ApiKeyForm, FailedCreationShowsTheErrorAndReportsNothing) {
  service->answer = [] {
    return rx::Single<CreateApiKeyResponse>::error(
        std::make_exception_ptr(TavrineError::unexpectedErrorWhileCreatingApiKey("The backend refused.")));
  };
  form->configure(std::nullopt, false);
  form->didChangeName("CI", TextFieldPurpose::name);
  form->didSelectOption(apiScopeOption(ApiAccessScope::importKeys));
  Reports reports(*form);
  form->createKey();
  // Three reports are expected and neither "record" nor "answer" among them, so a failed creation
  // leaves nothing to store.
  ASSERT_TRUE(test::waitUntil([&] { return reports.count() == 3; }));
  EXPECT_EQ(reports.events, (std::vector<std::string>{loading(LoadingMessage::loading),
                                                      loading(LoadingMessage::hideWithFailure), "error"}));
  EXPECT_EQ(form->formApiKeyName(), "CI");  // the form stays as it was
}

TEST_F(ApiKeyForm, DeletionHandsOnTheKeyRevoked) {
  const auto stored = storedKey("KEY123456", "Old");
  form->configure(stored, false);
  std::vector<EntityPayload> asked;
  // The payload is expected by the time requestKeyDeletion returns, so there is no waiting and the
  // subscription can end straight after.
  auto d = form->didIndicateToDeleteEntityRelay.asObservable().subscribe(
      [&](const EntityPayload& p) { asked.push_back(p); });
  form->requestKeyDeletion();
  d.dispose();
  ASSERT_EQ(asked.size(), 1u);
  // The mode says delete, yet the key inside is marked revoked and not deleted, so the record
  // itself can be kept.
  EXPECT_EQ(asked[0].transactionMode, TransactionMode::delete_);
  const auto* key = asked[0].data.at(0).as<ApiKeyViewModel>();
  EXPECT_EQ(key->id, "KEY123456");
  // Date and creator come from the stored key; they are not replaced by the time of the request or
  // by "u1".
  EXPECT_EQ(key->creationDate, stored.creationDate);
  EXPECT_EQ(key->createdBy, "someone");
  EXPECT_TRUE(key->isRevoked);
  EXPECT_FALSE(key->isDeleted);
}

// ---- the list

class ApiKeyList : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration: the client needs the backend, the
  // provider the client, and the list the provider and the members above it. Moving a field would
  // hand on something not yet built.
  ApiKeyList()
      : client(backend.client("c")),
        provider(std::make_shared<ApiKeyProvider>(client.networkQueue, client.networkScheduler,
                                                  client.topLevel("apiKeys"), std::make_shared<test::FakeRemoteSync>())),
        list(std::make_shared<ManageApiKeysAdapter>(generic, client.networkScheduler, provider, scope, permissions,
                                                    std::make_shared<test::FixedIds>())) {}
  ~ApiKeyList() override {
    // Ends the list's subscriptions first and then waits for the writes, while the client is still
    // alive.
    list->disposeBag = rx::DisposeBag();
    test::waitForPendingWrites(*client.db);
  }

  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  test::Backend backend;
  test::Client client;
  std::shared_ptr<ApiKeyProvider> provider;
  std::shared_ptr<ManageApiKeysAdapter> list;
};

TEST_F(ApiKeyList, HeaderOnlyOverKeysAndTheCreateCardOnlyForWriters) {
  // One row of the table: the number of keys, the right to write, the workflow, and the expected
  // rows in header and card.
  struct Case {
    std::size_t keys;
    bool write;
    ViewWorkflow workflow;
    std::size_t header, card;
    bool writeInOrg = true;  // a project's developer writes the project, not the organisation
  };
  // The header depends on there being keys, the card on the right to write. A filter workflow
  // hides the card even from a writer, and so does lacking the right in the organisation, as the
  // last row has it.
  for (const Case& c : {Case{0, true, ViewWorkflow::manageEntity, 0, 1}, Case{2, true, ViewWorkflow::manageEntity, 1, 1},
                        Case{2, false, ViewWorkflow::manageEntity, 1, 0},
                        Case{1, true, ViewWorkflow::filterCreation, 1, 0},
                        Case{1, true, ViewWorkflow::manageEntity, 1, 0, false}}) {
    permissions->mayWriteInOrg = c.writeInOrg;
    // The same list serves all cases, so the keys of the previous one have to go. They are put in
    // directly, without the provider.
    list->filteredEntityList.clear();
    // The second key is revoked, so the cases with two keys hold one of each kind.
    for (std::size_t i = 0; i < c.keys; ++i)
      list->filteredEntityList.push_back(storedKey("K" + std::to_string(i), "n", i == 1));
    list->canUserEditEntity = c.write;
    list->setWorkflow(c.workflow);
    EXPECT_EQ(list->items(ManageApiKeysSection::apiKeysTitle).size(), c.header);
    EXPECT_EQ(list->items(ManageApiKeysSection::apiKeys).size(), c.keys);  // revoked keys too
    EXPECT_EQ(list->items(ManageApiKeysSection::createNewApiKey).size(), c.card);
  }
}

// A key pair whose answer came after the form gave up is stored revoked, in the
// selected organisation, by the signed-in user.
TEST_F(ApiKeyList, ALateKeyPairIsStoredRevoked) {
  // revokeLateApiKeys returns the handler for late answers; it is called here directly with a
  // pair, without a form or a time limit.
  revokeLateApiKeys(provider, scope)({"LATE123456", "secret"});
  list->bind();
  // Saving and listing are asynchronous, so the test waits until the stored record has come back
  // through the provider.
  ASSERT_TRUE(test::waitUntil([&] { return list->primaryEntities().size() == 1; }));
  const auto key = list->primaryEntities()[0];
  EXPECT_EQ(key.id, "LATE123456");
  EXPECT_TRUE(key.isRevoked);
  // The pair holds neither organisation nor user; both are taken from the scope.
  EXPECT_EQ(key.orgId, "o1");
  EXPECT_EQ(key.createdBy, "u1");
}

TEST_F(ApiKeyList, RevokingSavesTheKeyRevokedAndKeepsItListed) {
  // The key is saved before the list is bound, and the wait makes sure that the save has reported
  // back.
  test::Events<ApiKeyViewModel> saved(provider->save(storedKey("KEEPME1234", "CI")).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  list->bind();
  ASSERT_TRUE(test::waitUntil([&] { return list->primaryEntities().size() == 1; }));

  std::vector<ApiKeyViewModel> asked;
  auto d = list->didIndicateToDeleteEntity.asObservable().subscribe([&](const EntityInView<ApiKeyViewModel>& e) {
    // The entity is optional in this event, so it is tested before it is read.
    if (e.entity) asked.push_back(*e.entity);
  });
  // Revoking hands on a changed copy through the subject above; the test passes it back below as
  // the change to carry out.
  list->revokeApiKey(list->primaryEntities()[0]);
  d.dispose();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].isRevoked);
  // The signed-in user becomes the one who modified the key, while the name is left alone.
  EXPECT_EQ(asked[0].modifiedBy, "u1");
  EXPECT_FALSE(asked[0].isDeleted);
  EXPECT_EQ(asked[0].name, "CI");

  // From here the change goes through the provider and returns in the bound list. Still one entry,
  // now revoked, means that the record was updated in place and neither removed nor doubled.
  list->entityModificationSubject.onNext(ManageApiKeysAdapter::revocationPayload(asked[0]));
  ASSERT_TRUE(test::waitUntil([&] {
    return list->primaryEntities().size() == 1 && list->primaryEntities()[0].isRevoked;
  }));
  // The id may become active after the list has changed, so this is waited for and not read once.
  EXPECT_TRUE(test::waitUntil([&] { return list->activeItemIds->contains("KEEPME1234"); }));

  // A deletion coming from the form is a revocation too: the record stays.
  auto other = storedKey("SECOND1234", "Other");
  // This key was neither stored nor revoked before. The delete payload alone makes the list save
  // it as revoked, which is why the number of entries grows from one to two.
  list->entityModificationSubject.onNext(
      entityPayload(AnyHashable(other), EntityType::apiKey, TransactionMode::delete_));
  ASSERT_TRUE(test::waitUntil([&] { return list->primaryEntities().size() == 2; }));
  // Both routes, the list's own revocation and the form's deletion, must end in the same state.
  for (const auto& k : list->primaryEntities()) {
    EXPECT_TRUE(k.isRevoked) << k.id;
    EXPECT_FALSE(k.isDeleted) << k.id;
  }
}

}  // namespace api_key_adapters_tests
}  // namespace tavrine
