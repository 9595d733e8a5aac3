/*
 * Holds the typed subject and message, decides whether they may be sent, and turns them into a
 * thread record. Each edit goes into the locked form fields first, then refreshes its row,
 * revalidates and signals the draft relay, whose debounced subscriber stores the text. bindForm
 * sets up the subscriptions that restore and store drafts, so it has to run before those signals
 * have any effect. Saving and deleting share one builder and one payload wrapper and differ in the
 * relay they use.
 */
#include "Tavrine/discussions/support/adapters/CreateThreadAdapter.h"

#include <algorithm>

#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using ThreadFormSec = CreateThreadSection;

namespace {

// An empty string counts as blank, because all_of is true for an empty range; so does " \n".
// Taking each character as unsigned char matters: isspace is undefined for the negative values
// that plain char can give for non-ASCII bytes.
bool isBlankThreadText(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

// One fixed, default-built value, so a consumer that combines it with the user stream is not left
// waiting for an organisation to be chosen.
rx::Observable<OrganizationViewModel> SupportScopeSettings::selectedOrganization() const {
  return rx::Observable<OrganizationViewModel>::just(OrganizationViewModel{});
}

rx::Observable<ProjectViewModel> SupportScopeSettings::selectedProject() const {
  return rx::Observable<ProjectViewModel>::just(ProjectViewModel::makeEmpty());
}

CreateThreadAdapter::CreateThreadAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                         std::shared_ptr<PermissionResolver> permissionResolver,
                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                         std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                         std::shared_ptr<SupportDrafts> drafts)
    : FieldsFormAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                        std::move(userSettingsProvider), std::move(entityIdGenerator)),
      drafts(std::move(drafts)) {
  // Only the workflow is set here. The subscriptions wait for bindForm, because shared_from_this
  // cannot be used until a shared_ptr owns the object.
  setWorkflow(ViewWorkflow::createEntity);
}

// shared_from_this comes from a base class, hence the downcast. The adapter must already be owned
// by a shared_ptr when this is called.
std::shared_ptr<CreateThreadAdapter> CreateThreadAdapter::self() {
  return std::static_pointer_cast<CreateThreadAdapter>(shared_from_this());
}

std::string CreateThreadAdapter::formThreadSubject() const { return withFields([](Fields& f) { return f.subject; }); }
std::string CreateThreadAdapter::formInitialMessage() const { return withFields([](Fields& f) { return f.message; }); }

void CreateThreadAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // The subscriptions are kept in the adapter's own disposeBag, so capturing a strong pointer
  // would form a cycle and keep the adapter alive.
  std::weak_ptr<CreateThreadAdapter> weak = self();
  formReadySubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const rx::Unit&) {
        auto s = weak.lock();
        if (!s) return;
        // The draft of this user comes back once the user is known, unless something is typed already
        // (also while the draft is read: the check and the fill are one step).
        if (s->drafts && s->formThreadSubject().empty() && s->formInitialMessage().empty()) {
          const auto draft = s->drafts->newThread(s->signedInUser().id);
          s->withFields([&](Fields& f) {
            // If the user types "H" while the stored draft is being read, the earlier check has
            // already passed, but this one sees "H" and leaves it alone.
            if (!f.subject.empty() || !f.message.empty()) return;
            f.subject = draft.subject;
            f.message = draft.message;
          });
        }
        // The fill above bypasses didChangeName and didChangeText, so validity and the visible
        // rows must be brought up to date here.
        s->validateForm();
        s->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
  // With the default delay of 400 ms, edits at 0, 100 and 300 ms cause one write, at about 700 ms.
  // The delay is read while binding, so a different draftDelay must be set before bindForm.
  draftChangedRelay.asObservable()
      .debounce(draftDelay, genericScheduler)
      .subscribe([weak](bool) {
        if (auto s = weak.lock()) s->flushDraft();
      })
      .disposed(disposeBag);
}

void CreateThreadAdapter::flushDraft() {
  if (!drafts) return;
  const std::string userId = signedInUser().id;
  // Drafts are stored per user; until the user is known there is no key to store under.
  if (userId.empty()) return;
  // Both fields are copied in one locked step, so the pair belongs together. Blank values are
  // written too, which lets a cleared form replace an older draft.
  const Fields f = withFields([](Fields& fields) { return fields; });
  drafts->setNewThread(userId, {f.subject, f.message});
}

std::vector<platform::ui::AnyHashable> CreateThreadAdapter::items(ThreadFormSec section) {
  switch (section) {
    case ThreadFormSec::subject:
      return {AnyHashable(EntityNameViewModel{formThreadSubject(), localized("message_subject"), TextFieldPurpose::name,
                                              userInteractionStatusForEntity()})};
    case ThreadFormSec::initialMessage: {
      TextEntryViewModel entry;
      entry.text = formInitialMessage();
      entry.placeholder = localized("please_describe_your_issue");
      entry.returnKeyType = ReturnKeyType::done;
      entry.autocorrectionType = entry.spellCheckingType = TriState::platformDefault;
      return {AnyHashable(entry)};
    }
    case ThreadFormSec::sendMessage: {
      // The button follows the last published validity and does not judge the text again, so
      // validateForm must publish before this row is refreshed.
      const ValidForm valid = validFormRelay().value();
      return {AnyHashable(EntitySaveViewModel{localized("title_send"), valid.isFormValid && valid.canUserEditEntity,
                                              TransactionMode::createOrUpdate})};
    }
  }
  return {};
}

std::string CreateThreadAdapter::reuseIdentifier(IndexPath path) const {
  // Section numbers are the enum's values, the same mapping saveRowIndexPath uses. Reordering the
  // enum moves the rows.
  switch (static_cast<ThreadFormSec>(path.section)) {
    case ThreadFormSec::subject: return "EntityNameCCell";
    case ThreadFormSec::initialMessage: return "EditableTextAreaCell";
    case ThreadFormSec::sendMessage: return "EntitySaveCCell";
  }
  return "EntityNameCCell";
}

void CreateThreadAdapter::validateForm() {
  {
    // The typing (GUI thread) and the permission evaluation (network thread) both
    // validate; reading the fields and publishing is one step, so an older reading
    // never lands after a newer one and leaves a filled form unsendable.
    std::lock_guard lock(validityMutex_);
    const Fields f = withFields([](Fields& fields) { return fields; });
    // Subject "Login" with message "  " publishes false; both need at least one non-space
    // character.
    publishValidity(!isBlankThreadText(f.subject) && !isBlankThreadText(f.message));
  }
  // Runs after the lock's scope has ended; the rebuilt send row reads the value just published.
  refreshSectionItems(ThreadFormSec::sendMessage);
}

void CreateThreadAdapter::didChangeName(const std::string& text, TextFieldPurpose) {
  // Stored first, since the row refresh and the validation below both read the field back.
  withFields([&](Fields& f) { f.subject = text; });
  refreshSectionItems(ThreadFormSec::subject);
  validateForm();
  draftChangedRelay.accept(true);
}

void CreateThreadAdapter::didChangeText(const std::string& text, bool heightChanged) {
  withFields([&](Fields& f) { f.message = text; });
  refreshSectionItems(ThreadFormSec::initialMessage);
  validateForm();
  if (heightChanged) requestLayoutRelay.accept(rx::Unit{});
  draftChangedRelay.accept(true);
}

// In create mode every call draws fresh ids, so two calls describe two different threads. In the
// other modes the id, last message id, creation date and creator come from the registered entity,
// while the texts and modification data always come from the form, the clock and the signed-in
// user.
ThreadViewModel CreateThreadAdapter::buildThread(bool isDeleted) {
  const platform::docdb::Timestamp now = clock ? clock() : platform::docdb::Timestamp::now();
  const UserViewModel user = signedInUser();
  const Fields f = withFields([](Fields& fields) { return fields; });
  ThreadViewModel t;
  if (transactionMode() == TransactionMode::create) {
    t.id = entityIdGenerator->newDocumentId();
    t.lastMessageId = entityIdGenerator->newDocumentId();
    t.creationDate = now;
    t.createdBy = user.id;
  } else {
    const ThreadViewModel registered = registeredEntity();
    t.id = registered.id;
    t.lastMessageId = registered.lastMessageId;
    t.creationDate = registered.creationDate;
    t.createdBy = registered.createdBy;
  }
  t.subject = f.subject;
  t.lastMessage = f.message;
  t.lastMessageDate = now;
  t.createdByUser = user;
  // The creator has seen their own message, so this must come after lastMessageId is set in either
  // branch above.
  t.messageIdSeenByCreator = t.lastMessageId;
  t.messageIdSeendByKelm = user.isKelm ? t.lastMessageId : std::string();
  t.isSeenByUser = true;
  t.modifiedDate = now;
  t.modifiedBy = user.id;
  t.isDeleted = isDeleted;
  return t;
}

EntityPayload CreateThreadAdapter::payload(const ThreadViewModel& thread, TransactionMode mode) const {
  EntityPayload p;
  p.data = {AnyHashable(thread)};
  p.entityType = EntityType::thread;
  p.filteringMethod = FilteringMethod::none;
  p.wizardStep = WizardStep::notAStep;
  p.navigationIntent = NavigationIntent::notApplicable;
  p.transactionMode = mode;
  p.isEphemeralEntity = false;
  return p;
}

void CreateThreadAdapter::saveThread() {
  // Nothing half-typed goes out: the send controls follow the same rule.
  const ValidForm valid = validFormRelay().value();
  if (!valid.isFormValid || !valid.canUserEditEntity) return;
  // Sending within the debounce delay would otherwise leave the stored draft behind the text that
  // is being sent.
  flushDraft();
  entityModificationRelay.accept(payload(buildThread(false), TransactionMode::createOrUpdate));
}

void CreateThreadAdapter::deleteThread() {
  // Form validity is not consulted here, so a thread can be deleted while its fields are blank.
  didIndicateToDeleteEntityRelay.accept(payload(buildThread(true), TransactionMode::delete_));
}

CreateThreadAdapter::~CreateThreadAdapter() = default;

}  // namespace tavrine
