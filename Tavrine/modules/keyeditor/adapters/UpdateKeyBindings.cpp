// The update-key adapter's bindings: its own relays, the project context and
// the key it is asked to show.
#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/tasks/TaskValues.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;
using S = UpdateTranslationSection;
using Self = UpdateTranslationKeyAdapter;

// Fills the three statuses from the workflow: both filtered workflows show without editing,
// creation asks the permission resolver, and other workflows end as notAllowed. It reads
// projectSettings, so the project context has to be in the form before this runs.
void UpdateTranslationKeyAdapter::resolveInteractionStatuses() {
  Lock l(mutex_);
  const ProjectViewModel& project = state_.form.projectSettings;
  // The rights are asked for the project as a whole, so an unknown language is passed in place of
  // a particular one.
  const KnownLanguage unknown = KnownLanguage::makeUnknown();
  switch (workflow()) {
    case ViewWorkflow::displayOnlyFilteredItems:
    case ViewWorkflow::displayOnlyFilteredItemsInSeparateScene:
      state_.keyInteractionStatus = state_.tagInteractionStatus = state_.statusInteractionStatus =
          UserInteractionStatus::displayOnlyMode;
      break;
    case ViewWorkflow::createEntity: {
      auto grant = [](bool yes) {
        return yes ? UserInteractionStatus::interactionEnabled : UserInteractionStatus::insufficientPermissions;
      };
      state_.keyInteractionStatus =
          grant(services.permissionResolver->canWriteInProject(EntityType::translationKey, unknown, project));
      state_.tagInteractionStatus = grant(services.permissionResolver->canWriteInProject(EntityType::tag, unknown, project));
      // Read access is enough here, while key and tag ask for write access.
      state_.statusInteractionStatus =
          grant(services.permissionResolver->canReadInProject(EntityType::translationStatus, unknown, project));
      break;
    }
    default:
      state_.keyInteractionStatus = state_.tagInteractionStatus = state_.statusInteractionStatus =
          UserInteractionStatus::notAllowed;
      break;
  }
}

// Adds one target id per project language, base language first, built from the singular form. A
// project with base English and additional German and French adds three ids.
void UpdateTranslationKeyAdapter::prepareDropTargets() {
  Lock l(mutex_);
  const ProjectViewModel& project = state_.form.projectSettings;
  std::vector<KnownLanguage> languages{project.baseLanguage};
  languages.insert(languages.end(), project.additionalLanguages.begin(), project.additionalLanguages.end());
  for (const auto& language : languages)
    state_.dropTargets.insert(translationValueId(language.id, toRaw(singularForm(language))));
}

// Connects the relays to their handlers; the subscriptions live in disposeBag. It needs an adapter
// already owned by a shared_ptr, because weak_from_this is empty before that (in a constructor,
// say) and the callbacks would then do nothing.
void UpdateTranslationKeyAdapter::configureBindings() {
  std::weak_ptr<UpdateTranslationKeyAdapter> weak = weak_from_this();
  // Wraps a handler so that it holds the adapter weakly. A strong capture would sit in the
  // adapter's own disposeBag and keep it alive for good; with this, an event that arrives after
  // its end is dropped.
  auto on = [weak](auto f) {
    return [weak, f](const auto& value) {
      if (auto self = weak.lock()) f(*self, value);
    };
  };
  const auto generic = services.genericScheduler;

  reloadDataRelay.asObservable().observeOn(generic).subscribe(on([](Self& s, bool animated) { s.applySnapshot(animated); }))
      .disposed(disposeBag);
  reloadSectionRelay.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, const std::pair<S, bool>& r) { s.reloadSections({r.first}, r.second); }))
      .disposed(disposeBag);
  reloadSectionsRelay.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, const std::pair<std::vector<S>, bool>& r) { s.reloadSections(r.first, r.second); }))
      .disposed(disposeBag);
  entitySelectionSubject.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, const EntityPayload& p) { s.didSelectEntities(p.data, p.entityType, p.requester); }))
      .disposed(disposeBag);

  // The context of the moment the editor was bound: the first project only.
  using Context = std::tuple<UserViewModel, ProjectViewModel, OrganizationViewModel>;
  using Loaded = std::tuple<ProjectViewModel, std::vector<TermViewModel>, std::vector<StatusViewModel>, bool>;
  auto userSettings = services.userSettingsProvider;
  // The order of this chain matters: the context is stored, terms and statuses are loaded for that
  // project, the interaction statuses are resolved, and then the keys to show are listened to.
  // populateForm therefore runs with all of these in place.
  rx::combineLatest(userSettings->signedInUser(), userSettings->selectedProject(), userSettings->selectedOrganization())
      .observeOn(services.networkScheduler)
      .map([weak](const Context& context) {
        if (auto self = weak.lock()) self->setContext(std::get<1>(context), std::get<2>(context), std::get<0>(context));
        return std::get<1>(context);
      })
      .take(1)
      .flatMapLatest([weak](const ProjectViewModel& project) -> rx::Observable<Loaded> {
        auto self = weak.lock();
        if (!self) return rx::Observable<Loaded>::empty();
        // combineLatest emits once each source has a value, so without a tasks service a single
        // true takes the place of the signal; a source with no value would hold back the whole
        // form. When terms, statuses or the signal emit again, the steps below run again and
        // flatMapLatest replaces the earlier key subscription.
        auto signal = self->services.tasks ? self->services.tasks->projectTasksSignal(project.id)
                                           : rx::Observable<bool>::just(true);
        return rx::combineLatest(rx::Observable<ProjectViewModel>::just(project),
                                 self->services.recordStreams->terms(project.organizationId),
                                 self->services.recordStreams->statuses(project.id), signal)
            .observeOn(self->services.networkScheduler);
      })
      .map([weak](const Loaded& loaded) {
        if (auto self = weak.lock()) {
          {
            // The lock covers this one assignment and is released before setStatuses is called.
            Lock l(self->mutex_);
            self->state_.savedTerms = std::get<1>(loaded);
          }
          self->setStatuses(std::get<2>(loaded));
        }
        return std::get<0>(loaded);
      })
      .observeOn(generic)
      .flatMapLatest([weak](const ProjectViewModel& project) -> rx::Observable<std::tuple<ProjectViewModel, LastSelectedKey>> {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::tuple<ProjectViewModel, LastSelectedKey>>::empty();
        // Resolved before the next line publishes the key status, so subscribers get the new value
        // and not the one from before the project was known.
        self->resolveInteractionStatuses();
        self->keyInteractionStatusRelay.accept(self->keyInteractionStatus());
        if (project.keyType == ProjectKeyType::localizableAssets) self->prepareDropTargets();
        return rx::combineLatest(rx::Observable<ProjectViewModel>::just(project),
                                 self->replayableDataRegisterRelay.asObservable())
            .observeOn(self->services.genericScheduler);
      })
      .subscribe(on([](Self& s, const std::tuple<ProjectViewModel, LastSelectedKey>& next) {
        const LastSelectedKey& selected = std::get<1>(next);
        // When the incoming key can be taken in under the current edits, the form is redrawn
        // without populateForm, which would replace those edits.
        if (s.rebaseEditsOnto(selected)) {
          s.reloadDataRelay.accept(false);
          return;
        }
        // The edits of the key in the form are reported before another replaces it.
        s.emitChangesIfModified(false, true);
        s.populateForm(selected.translationKey, selected.shouldResetForm);
        // A selection may carry no key; the form is populated all the same, but there is no stored
        // version to note.
        if (selected.translationKey) s.noteStoredVersion(*selected.translationKey);
        s.reloadDataRelay.accept(false);
      }))
      .disposed(disposeBag);

  storedVersionRelay.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, const TranslationKeyViewModel& newer) {
        if (s.followStoredVersion(newer)) s.reloadDataRelay.accept(false);
      }))
      .disposed(disposeBag);
  refusedSaveUndoneRelay.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, const TranslationKeyViewModel& stored) {
        if (s.undoRefusedSave(stored)) s.reloadDataRelay.accept(false);
      }))
      .disposed(disposeBag);
  didFinishEditingTranslationRelay.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, const KeyAndEditedTranslation& finished) { s.finishEditing(finished); }))
      .disposed(disposeBag);
  didChangeTranslationRelay.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, const KeyAndEditedTranslation& edit) { s.processAfterEachKeyStroke(edit); }))
      .disposed(disposeBag);
  reevaluateKeyLockStatusRelay.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, bool) {
        Lock l(s.mutex_);
        // The lock status is worked out from the additional translations, so it has to be asked
        // for again after code replaces that list, as switchPlural does.
        s.state_.keyLockedStatus = s.services.pendingTaskDetector->keyLockStatus(s.state_.form.formAddtnlTranslations);
      }))
      .disposed(disposeBag);
  autoSaveKeyRelay.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, bool) { s.emitChangesIfModified(false); }))
      .disposed(disposeBag);
  didBeginEditingTranslationRelay.asObservable()
      .observeOn(generic)
      .subscribe(on([](Self& s, const KeyAndEditedTranslation& edit) { s.beginEditing(edit); }))
      .disposed(disposeBag);
  // Handled on the network scheduler, unlike the other relays here; requestMachineTranslation
  // brings its result back to the generic scheduler.
  machineTranslationRequestRelay.asObservable()
      .observeOn(services.networkScheduler)
      .subscribe(on([](Self& s, MachineTranslationProvider provider) { s.requestMachineTranslation(provider); }))
      .disposed(disposeBag);
  reevaluateTranslationNotificationsAfterCharLimitChangeRelay.asObservable()
      .map([weak](std::int64_t limit) {
        // The key id is read before the hop to the generic scheduler. If another key enters the
        // form in between, refreshCharacterLimit sees that the ids differ and drops the limit
        // instead of giving it to the wrong key.
        auto self = weak.lock();
        return std::make_pair(self ? self->formFields().formTranslationKeyId : std::string(), limit);
      })
      .observeOn(generic)
      .subscribe(on([](Self& s, const std::pair<std::string, std::int64_t>& change) {
        s.refreshCharacterLimit(change.first, change.second);
      }))
      .disposed(disposeBag);
}

}  // namespace tavrine
