/*
 * Builds the rows of the API-key form, takes in the edits its cells report and turns them into a
 * request for a key pair. The transaction mode set by configure decides which rows items returns,
 * which permission rule applies and which stored values makeApiKey keeps. Chosen scopes are held
 * twice, as enum values in the locked fields for the request and as raw id strings in the
 * selection for the checkmarks, so the select and deselect handlers change both. Subscriptions
 * made by the form hold it weakly, so a pending answer does not keep it alive.
 */
#include "Tavrine/api_keys/adapters/CreateApiKeyAdapter.h"

#include <algorithm>

#include <QByteArray>
#include <QUuid>

#include "Tavrine/api_keys/ApiKeyProvider.h"
#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/shared/RandomIds.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using Section = CreateApiKeySection;

// The id is the raw scope string, which didSelectOption and didDeselectOption parse back with
// fromRaw, so toRaw and fromRaw have to stay inverse to each other.
IdentifiableOptionWithName apiScopeOption(ApiAccessScope scope) {
  return IdentifiableOptionWithName{std::string(toRaw(scope)), name(scope), description(scope)};
}

CreateApiKeyAdapter::CreateApiKeyAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                         std::shared_ptr<PermissionResolver> permissionResolver,
                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                         std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                         std::shared_ptr<ApiKeyService> service, LateApiKeyHandler late)
    : FieldsFormAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      apiKeyService(std::move(service)),
      lateAnswer(std::move(late)) {}

// Needs an owning shared_ptr to exist already, so bindForm and createKey, which call this, cannot
// run from the constructor.
std::shared_ptr<CreateApiKeyAdapter> CreateApiKeyAdapter::self() {
  return std::static_pointer_cast<CreateApiKeyAdapter>(shared_from_this());
}

std::string CreateApiKeyAdapter::formApiKeyName() const { return withFields([](Fields& f) { return f.name; }); }
std::vector<ApiAccessScope> CreateApiKeyAdapter::formSelectedScopes() const {
  return withFields([](Fields& f) { return f.scopes; });
}

void CreateApiKeyAdapter::configure(const std::optional<ApiKeyViewModel>& key, bool reload) {
  if (!key) {
    setDefaultValues();
    // Drops the name and scopes of a key shown earlier, so a reused form starts empty.
    withFields([](Fields& f) { f = Fields{}; });
    setTransactionMode(TransactionMode::create);
  } else {
    setRegisteredEntity(*key);
    // The stored values go into the same fields the user types into, so items and makeApiKey read
    // the name from one place in both modes.
    withFields([&](Fields& f) {
      f.name = key->name;
      f.scopes = key->selectedScopes;
    });
    setTransactionMode(TransactionMode::update);
  }
  // Comes last, so that whoever reacts to the reload finds the new mode and fields in place.
  if (reload) reloadViewRelay.accept(true);
}

// Replaces the whole selection with the registered key's scopes, as raw strings, because items
// compares raw strings when it sets the checkmarks.
void CreateApiKeyAdapter::restoreSelections() {
  std::set<std::string> ids;
  for (ApiAccessScope s : registeredEntity().selectedScopes) ids.insert(std::string(toRaw(s)));
  setSelectedItemIds(std::move(ids));
}

void CreateApiKeyAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  std::weak_ptr<CreateApiKeyAdapter> weak = self();
  // take(1) limits the restore to the first ready signal; a later one would otherwise put back the
  // registered scopes over ticks the user has changed since.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(genericScheduler)
      .subscribe([weak](const rx::Unit&) {
        auto s = weak.lock();
        if (!s) return;
        // The selection has to be set before the reload, since the scope rows read it while they
        // are built.
        s->restoreSelections();
        s->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
}

PermissionAwareEntity CreateApiKeyAdapter::resolvePermissions(const OrganizationViewModel& org,
                                                              const ProjectViewModel& project) {
  // A new key follows the base rules; the rest of this method is for a key that already exists.
  if (transactionMode() != TransactionMode::update) return BaseCreateEntityAdapter::resolvePermissions(org, project);
  // A stored key is never changed: at most it may be read.
  const bool read = project.id.empty()
                        ? permissionResolver->canReadInOrg(EntityType::apiKey, org.id)
                        : permissionResolver->canReadInProject(EntityType::apiKey, KnownLanguage::makeUnknown(), project);
  // Starts without permissions and gains read only if the check passed, so a user who may not read
  // the key gets an empty list.
  PermissionAwareEntity result{EntityType::apiKey, {}, PermissionAwareEntity::DisplayPurpose::inspect};
  if (read) result.permissions.push_back(Permission::read);
  // Both values are set whatever the read check gave. The flag reaches the scope rows through
  // canEdit in items, and the status goes to the name row.
  setCanUserEditEntity(false);
  setUserInteractionStatusForEntity(UserInteractionStatus::insufficientPermissions);
  return result;
}

// ---- rows

namespace {

FooterViewModel noteFooter(const std::string& key) {
  FooterViewModel footer;
  footer.callout = localized(key);
  footer.viewAlignment = ViewAlignment(2);
  return footer;
}

}  // namespace

// An empty list is how a section is hidden. A new key shows no separator, prefix or notes, and an
// existing one shows no save row.
std::vector<platform::ui::AnyHashable> CreateApiKeyAdapter::items(Section section) {
  const bool update = transactionMode() == TransactionMode::update;
  const bool canEdit = canUserEditEntity();
  switch (section) {
    case Section::apiKeyName:
      return {AnyHashable(EntityNameViewModel{formApiKeyName(), localized("member_name_placeholder"),
                                              TextFieldPurpose::name, userInteractionStatusForEntity()})};
    case Section::separator1:
      if (!update) return {};
      return {AnyHashable(SeparatorAlignment::none)};
    case Section::apiKeyPrefix:
      if (!update) return {};
      // The prefix is cut from the id and is not a form field, so it is notAllowed whatever the
      // form's status. An id "Ab3xYz.Qk9" shows as "Ab3xYz", and an id shorter than six characters
      // shows whole.
      return {AnyHashable(EntityNameViewModel{prefixOf(registeredEntity().id), localized("title_prefix"),
                                              TextFieldPurpose::name, UserInteractionStatus::notAllowed})};
    case Section::apiKeyPrefixDescription:
      if (!update) return {};
      return {AnyHashable(noteFooter("api_key_prefix_description"))};
    case Section::selectScopeTitle:
      return {AnyHashable(HeaderWithTitleViewModel{localized("select_scope"), localized("select_scope_strategy"),
                                                   false, std::nullopt, -1, std::nullopt})};
    case Section::selectApiScope: {
      // Read once before the loop, so that all the rows reflect the same state of the selection.
      const auto chosen = selectedItemIds();
      std::vector<AnyHashable> rows;
      for (ApiAccessScope s : allCases<ApiAccessScope>())
        rows.emplace_back(SelectableOptionViewModel{apiScopeOption(s), chosen.count(std::string(toRaw(s))) > 0, false,
                                                    canEdit});
      return rows;
    }
    case Section::apiKeyUsageDescription:
      if (!update) return {};
      return {AnyHashable(noteFooter("api_key_cannot_be_modified"))};
    case Section::saveApiKey:
      if (update || !canEdit || runningInMac) return {};
      // Takes the validity held at this moment, so a row built after an edit starts in the right
      // state.
      return {AnyHashable(saveRow(validFormRelay().value()))};
    case Section::deleteSection:
      if (!update || !canEdit || runningInMac) return {};
      return {AnyHashable(EntityDeleteViewModel::standard())};
  }
  return {};
}

std::string CreateApiKeyAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<Section>(path.section)) {
    case Section::separator1: return "SeparatorCCell";
    case Section::apiKeyPrefixDescription:
    case Section::apiKeyUsageDescription: return "FooterCCell";
    case Section::selectScopeTitle: return "HeaderCCell";
    case Section::selectApiScope: return "OptionWCheckmarkCell";
    case Section::saveApiKey: return "EntitySaveCCell";
    case Section::deleteSection: return "EntityDeleteCCell";
    // Covers the name and prefix sections, which both hold an EntityNameViewModel. A new section
    // with another row type needs a case of its own, or it gets this cell.
    default: return "EntityNameCCell";
  }
}

// ---- editing

void CreateApiKeyAdapter::validateForm() {
  // Works on a copy, so the lock is not held while validity is published and rows refresh, and
  // both rules judge the same state.
  const Fields f = withFields([](Fields& fields) { return fields; });
  // White space counts as a name: the name is the user's label, kept as typed.
  const bool valid = !f.name.empty() && !f.scopes.empty();
  publishValidity(valid);
  // Refreshes one section, the first that still lacks something. No name gives the name row, the
  // name "CI" without scopes gives the scope rows, and a name with one scope gives the save row.
  refreshSectionItems(f.name.empty() ? Section::apiKeyName : f.scopes.empty() ? Section::selectApiScope
                                                                              : Section::saveApiKey);
}

void CreateApiKeyAdapter::didChangeName(const std::string& text, TextFieldPurpose) {
  withFields([&](Fields& f) { f.name = text; });
  validateForm();
}

void CreateApiKeyAdapter::didSelectOption(const IdentifiableOptionWithName& option) {
  const auto scope = fromRaw<ApiAccessScope>(option.id);
  // An unknown id is dropped before either copy of the choice is touched, so the two stay in step.
  if (!scope) return;
  // Appends, so the request lists scopes in the order they were ticked, not in the order of the
  // rows.
  withFields([&](Fields& f) { f.scopes.push_back(*scope); });
  auto ids = selectedItemIds();
  ids.insert(option.id);
  setSelectedItemIds(std::move(ids));
  validateForm();
}

void CreateApiKeyAdapter::didDeselectOption(const IdentifiableOptionWithName& option) {
  const auto scope = fromRaw<ApiAccessScope>(option.id);
  if (!scope) return;
  withFields([&](Fields& f) {
    // The check on end matters: erasing the end iterator is undefined, and the scope may be absent
    // from the fields.
    if (auto it = std::find(f.scopes.begin(), f.scopes.end(), *scope); it != f.scopes.end()) f.scopes.erase(it);
  });
  auto ids = selectedItemIds();
  ids.erase(option.id);
  setSelectedItemIds(std::move(ids));
  validateForm();
}

void CreateApiKeyAdapter::didRequestInfo(const IdentifiableOptionWithName& option) {
  infoAlert.accept(InfoAlert{localized("common_learn_more"), option.description, std::nullopt});
}

void CreateApiKeyAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& viewModel) {
  infoAlert.accept(InfoAlert{viewModel.titleText, viewModel.infoButtonText.value_or(""), std::nullopt});
}

// ---- building and reporting

namespace {

// Gives six random characters, a dot and the Base64 of the UUID's text. The text has 36
// characters, which encode to 48, so the id is 6 + 1 + 48 = 55 long. It serves only until
// createKey puts the backend's public key in its place.
std::string provisionalKeyId() {
  const QByteArray uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
  const std::string tail = uuid.isEmpty() ? randomAlphanumericString(36) : uuid.toBase64().toStdString();
  return randomAlphanumericString(6) + "." + tail;
}

}  // namespace

ApiKeyViewModel CreateApiKeyAdapter::makeApiKey(bool isRevoked) {
  // One reading of the clock serves both dates, so a new key has equal creationDate and
  // modifiedDate.
  const auto now = platform::docdb::Timestamp::now();
  const ApiKeyViewModel shown = registeredEntity();
  const std::string userId = signedInUser().id;
  const bool update = transactionMode() == TransactionMode::update;
  const Fields f = withFields([](Fields& fields) { return fields; });
  ApiKeyViewModel key;
  // In update mode the id, creation date and creator come from the registered key, so the result
  // still names the same record; modifiedDate and modifiedBy are renewed in both modes.
  key.id = update ? shown.id : provisionalKeyId();
  key.creationDate = update ? shown.creationDate : now;
  key.createdBy = update ? shown.createdBy : userId;
  key.name = f.name;
  key.orgId = currentOrg().id;
  key.selectedScopes = f.scopes;
  key.isRevoked = isRevoked;
  key.modifiedDate = now;
  key.modifiedBy = userId;
  key.isDeleted = false;
  return key;
}

void CreateApiKeyAdapter::createKey() {
  // Leaves before the loading indicator is shown, as no answer would come to hide it.
  if (!apiKeyService) return;
  loadingIndicator.accept(LoadingMessage::loading);
  std::weak_ptr<CreateApiKeyAdapter> weak = self();
  // Only the organisation, name and scopes of this record are sent; its provisional id is not.
  const ApiKeyViewModel asked = makeApiKey(false);
  apiKeyService->createApiKey({asked.orgId, asked.name, asked.selectedScopes}, creationLimit, lateAnswer)
      .observeOn(networkScheduler)
      .subscribe(
          [weak](const CreateApiKeyResponse& answer) {
            auto s = weak.lock();
            if (!s) return;
            ApiKeyViewModel key = s->makeApiKey(false);
            // The public key becomes the record's id, so the prefix row later shows the first six
            // characters of that key.
            key.id = answer.publicKey;
            s->entityModificationRelay.accept(
                entityPayload(AnyHashable(key), EntityType::apiKey, TransactionMode::createOrUpdate));
            s->loadingIndicator.accept(LoadingMessage::hideWithSuccess);
            // Sent after the record is out and the indicator is closed. Only publicKey was copied
            // from the answer, so the record does not carry the secret.
            s->displayPrivateKeyRelay.accept(answer);
          },
          [weak](std::exception_ptr error) {
            auto s = weak.lock();
            if (!s) return;
            // The fields are left as they were, so the user can save again without retyping.
            s->loadingIndicator.accept(LoadingMessage::hideWithFailure);
            s->errorAlert.accept(error);
          })
      .disposed(disposeBag);
}

// Writes nothing itself: it announces the wish, with a record that already has isRevoked set and
// the signed-in user as its modifier.
void CreateApiKeyAdapter::requestKeyDeletion() {
  didIndicateToDeleteEntityRelay.accept(
      entityPayload(AnyHashable(makeApiKey(true)), EntityType::apiKey, TransactionMode::delete_));
}

LateApiKeyHandler revokeLateApiKeys(std::shared_ptr<ApiKeyProvider> provider,
                                    std::shared_ptr<UserSettingsProvider> settings) {
  // Captures shared pointers and not the form, so the handler still works once the form is gone.
  return [provider, settings](const CreateApiKeyResponse& answer) {
    // The record needs both the organisation and the user, hence the nesting. Each take(1) ends
    // its stream after one value, so a later change of organisation or user cannot save the same
    // answer again.
    settings->selectedOrganization().take(1).subscribe([provider, settings, answer](const OrganizationViewModel& org) {
      settings->signedInUser().take(1).subscribe([provider, answer, orgId = org.id](const UserViewModel& user) {
        provider->save(revokedKeyRecord(answer, orgId, user.id)).asObservable().subscribe([](const auto&) {});
      });
    });
  };
}

CreateApiKeyAdapter::~CreateApiKeyAdapter() = default;

}  // namespace tavrine
