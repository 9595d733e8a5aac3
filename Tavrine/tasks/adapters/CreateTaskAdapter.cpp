/*
 * Runs the task wizard by reacting to reports from its step screens. bindForm() wires the streams:
 * a ready form shows the first step and loads keys and milestones, and these meet the chosen
 * filter in updateKeysInScope(). handleStepReport() records a step's data, moves the highlight
 * and, at the naming step, sends out what makeTask() builds. The form state is read and changed
 * under stateMutex_, while relays fire after the lock is released, since a subscriber may run at
 * once and call a getter that locks. configure() has to come before the form is ready, because it
 * fills the step list.
 */
#include "Tavrine/tasks/adapters/CreateTaskAdapter.h"

#include <algorithm>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/KeysInScope.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/tasks/TaskJobs.h"
#include "Tavrine/tasks/TaskValues.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Format.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::ui::AnyHashable;

CreateTaskAdapter::CreateTaskAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                     std::shared_ptr<PermissionResolver> permissionResolver,
                                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                     std::shared_ptr<EntityIdGenerator> entityIdGenerator, Services services)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      services(std::move(services)) {}

CreateTaskAdapter::~CreateTaskAdapter() = default;

// shared_from_this() needs a shared_ptr that already owns the adapter, so this cannot be used from
// the constructor. Subscriptions capture the weak pointer because a strong one would let the
// adapter's own streams keep it alive.
std::weak_ptr<CreateTaskAdapter> CreateTaskAdapter::weakSelf() {
  return std::static_pointer_cast<CreateTaskAdapter>(shared_from_this());
}

void CreateTaskAdapter::configure(const std::optional<TaskViewModel>& task) {
  {
    platform::MutexLock lock(stateMutex_);
    // The order here is the wizard's order: the next and previous steps are found by walking this
    // list.
    availableWizardSteps_ = {WizardStep::selectScope, WizardStep::selectLanguage, WizardStep::assignUsers,
                             WizardStep::dueDate, WizardStep::nameTask};
    if (task) {
      formTask_ = *task;
      formTaskName_ = task->name;
      selectedDueDate_ = task->dueDate;
      temporaryLanguageAssignments_.clear();
      // Only the temporary list is filled from the edited task; the final one waits for a complete
      // report from the assignUsers step.
      for (const auto& a : task->assignments) temporaryLanguageAssignments_.push_back({a.language, a.member});
      mode_ = TransactionMode::update;
    } else {
      mode_ = TransactionMode::create;
    }
  }
  selectedFilterRelay.accept(task ? task->appliedFilterViewModel : std::nullopt);
}

void CreateTaskAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  auto weak = weakSelf();

  selectedEntitySubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const EntityPayload& payload) {
        if (auto self = weak.lock()) self->handleStepReport(payload);
      })
      .disposed(disposeBag);

  // Listening before the keys can arrive: the readiness is told once.
  rx::combineLatest(isReadyForFiltering.asObservable(), selectedFilterRelay.asObservable())
      .observeOn(services.computationScheduler ? services.computationScheduler : genericScheduler)
      .subscribe([weak](const std::tuple<bool, std::optional<FilterViewModel>>& both) {
        // The flag itself is ignored. It holds combineLatest back until the keys are loaded; after
        // that each filter change arrives here with the flag's last value.
        if (auto self = weak.lock()) self->updateKeysInScope(std::get<1>(both));
      })
      .disposed(disposeBag);

  using Loaded = std::tuple<std::vector<TranslationKeyViewModel>, std::vector<MilestoneViewModel>, bool>;
  // take(1) keeps a form that becomes ready again from reloading the data and jumping back to the
  // first step.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const rx::Unit&) -> rx::Observable<Loaded> {
        auto self = weak.lock();
        // An empty stream completes without a value, so the subscriber below does not run.
        if (!self) return rx::Observable<Loaded>::empty();
        std::optional<WizardStep> first;
        {
          platform::MutexLock lock(self->stateMutex_);
          if (!self->availableWizardSteps_.empty()) first = self->availableWizardSteps_.front();
          self->highlightedStep_ = first;
        }
        // The highlight is already set, so a host that reloads now reads the first step as the
        // current one.
        self->reloadViewRelay.accept(false);
        if (first) self->displayWizardStepScreenRelay.accept(*first);
        // Without both sources the first screen still shows, but filtering does not become ready
        // from here and no scope is computed.
        if (!self->services.translationKeys || !self->services.milestones) return rx::Observable<Loaded>::empty();
        const auto project = self->currentProject();
        // Nothing comes through until keys, milestones and the first screen's signal have all
        // arrived. A later value from one of them runs the subscriber again, which replaces both
        // lists and has the scope recounted.
        return rx::combineLatest(self->services.translationKeys(project.id, project.organizationId),
                                 self->services.milestones(project.id),
                                 self->didFirstScreenLoadSubject.asObservable())
            .observeOn(self->networkScheduler);
      })
      .subscribe([weak](const Loaded& loaded) {
        auto self = weak.lock();
        if (!self) return;
        {
          platform::MutexLock lock(self->stateMutex_);
          self->allTranslationKeys_ = std::get<0>(loaded);
          self->allMilestonesInProject_ = std::get<1>(loaded);
        }
        // Signalled after the lists are stored, because updateKeysInScope() reads them from the
        // members rather than from the signal.
        self->isReadyForFiltering.accept(true);
      })
      .disposed(disposeBag);
}

void CreateTaskAdapter::updateKeysInScope(const std::optional<FilterViewModel>& filter) {
  std::vector<TranslationKeyViewModel> keys;
  std::vector<MilestoneViewModel> milestones;
  {
    // The lists are copied so that filtering can run without holding the lock and blocking the
    // getters.
    platform::MutexLock lock(stateMutex_);
    keys = allTranslationKeys_;
    milestones = allMilestonesInProject_;
  }
  auto scope = keysInScope(services.filterApplicator.get(), filter, std::move(keys), milestones, currentProject());
  // Asked before the keys are moved out of the scope below.
  const bool valid = !scope.isEmpty();
  {
    platform::MutexLock lock(stateMutex_);
    inScopeKeys_ = std::move(scope.keys);
  }
  // The new keys are in place before the notice and the validity go out, so a subscriber that
  // calls inScopeKeys() finds the keys these describe.
  numberOfKeysInScopeTitle.accept(scope.notice);
  validScopeForTaskCreation.onNext(valid);
}

std::string CreateTaskAdapter::suggestedTaskName() const {
  platform::MutexLock lock(stateMutex_);
  // A name already entered wins; a blank one gives way to the default.
  if (!isBlank(formTaskName_)) return formTaskName_;
  std::string languages;
  for (const auto& a : temporaryLanguageAssignments_) {
    if (!languages.empty()) languages += ", ";
    languages += a.language.localeId;
  }
  // With 12 keys in scope and the languages de and fr, the format receives 12 and "de, fr".
  return platform::strings::format(platform::strings::localized("default_task_name"),
                                   {static_cast<long long>(inScopeKeys_.size()), languages});
}

std::optional<TaskViewModel> CreateTaskAdapter::makeTask(bool isDeleted) const {
  std::optional<TaskViewModel> edited;
  TaskViewModel task;
  std::vector<TranslationKeyViewModel> keys;
  TransactionMode mode;
  {
    // The form is copied in one locked block, so the name, assignments, due date and keys belong
    // to the same moment.
    platform::MutexLock lock(stateMutex_);
    if (!selectedDueDate_) return std::nullopt;
    mode = mode_;
    edited = formTask_;
    task.name = formTaskName_;
    task.assignments = finalLanguageAssignments_;
    task.dueDate = *selectedDueDate_;
    keys = inScopeKeys_;
  }
  const auto now = platform::docdb::Timestamp::now();
  const auto user = signedInUser();
  // An edited task keeps its id, creator and creation date; the other fields are set anew from the
  // form and the current project, organisation and user.
  if (mode != TransactionMode::create && edited) {
    task.id = edited->id;
    task.createdBy = edited->createdBy;
    task.creationDate = edited->creationDate;
  } else {
    // Without a generator the id stays empty, and isEmpty() then holds for the task.
    task.id = entityIdGenerator ? entityIdGenerator->newDocumentId() : std::string();
    task.createdBy = user.id;
    task.creationDate = now;
  }
  task.projectId = currentProject().id;
  task.orgId = currentOrg().id;
  task.appliedFilterViewModel = selectedFilterRelay.value();
  task.closedDate.reset();
  task.modifiedDate = now;
  task.modifiedBy = user.id;
  task.isDeleted = isDeleted;
  // Jobs are made from the keys in scope and the final assignments; without a converter the map
  // stays empty.
  if (services.taskToJobsConverter) task.jobs = services.taskToJobsConverter->makeJobs(keys, task.assignments);
  return task;
}

// Leaving selectLanguage highlights and returns assignUsers. Leaving the last step clears the
// highlight and ends the wizard; a step that is not in the list ends it too but leaves the
// highlight alone.
std::optional<WizardStep> CreateTaskAdapter::nextWizardStep(WizardStep leaving) {
  const auto& steps = availableWizardSteps_;
  auto it = std::find(steps.begin(), steps.end(), leaving);
  if (it == steps.end()) return WizardStep::endWizard;
  if (std::next(it) == steps.end()) {
    highlightedStep_.reset();
    return WizardStep::endWizard;
  }
  highlightedStep_ = *std::next(it);
  return highlightedStep_;
}

// Both the step left and the one returned to lose their completion mark, so each has to be
// reported again. Going back from assignUsers unmarks it and selectLanguage and highlights the
// latter; from the first step there is nowhere to go and the highlight is cleared.
void CreateTaskAdapter::previousWizardStep(WizardStep leaving) {
  const auto& steps = availableWizardSteps_;
  stepCompletionTracker_[leaving] = false;
  auto it = std::find(steps.begin(), steps.end(), leaving);
  if (it != steps.end() && it != steps.begin()) {
    highlightedStep_ = *std::prev(it);
    stepCompletionTracker_[*highlightedStep_] = false;
  } else {
    highlightedStep_.reset();
  }
}

void CreateTaskAdapter::handleStepReport(const EntityPayload& payload) {
  const auto step = payload.wizardStep;
  const auto intent = payload.navigationIntent;
  // Two levels: the outer optional says whether the filter changes at all, the inner one is the
  // new filter, where none means no filter.
  std::optional<std::optional<FilterViewModel>> newFilter;
  std::optional<WizardStep> show;
  bool handOn = false;
  bool reload = true;
  {
    platform::MutexLock lock(stateMutex_);
    bool known = true;
    switch (step) {
      case WizardStep::selectScope:
        // A filter is taken from reports that do not navigate; going forward or back leaves the
        // chosen one alone.
        if (intent == NavigationIntent::notApplicable) {
          if (payload.data.empty()) {
            newFilter = std::optional<FilterViewModel>();
          } else if (const auto* filter = payload.first<FilterViewModel>()) {
            newFilter = *filter;
          }
        }
        stepCompletionTracker_[step] = true;
        break;
      case WizardStep::selectLanguage: {
        std::vector<KnownLanguage> languages;
        // all_of stops at the first item of another type and leaves the list partial, so the
        // languages are used only when it returns true. It is also true for no items, which lets a
        // report other than going back clear the selection.
        const bool all = std::all_of(payload.data.begin(), payload.data.end(), [&](const AnyHashable& item) {
          const auto* language = item.as<KnownLanguage>();
          if (language) languages.push_back(*language);
          return language != nullptr;
        });
        // Going back says nothing of the languages: they stay as chosen.
        if (all && !(intent == NavigationIntent::goBack && payload.data.empty())) {
          std::vector<TempLangAssignmentViewModel> rebuilt;
          for (const auto& language : languages) {
            // A language that stays selected keeps its member: with de given to someone and de and
            // fr now reported, de keeps that member and fr starts with none.
            auto kept = std::find_if(temporaryLanguageAssignments_.begin(), temporaryLanguageAssignments_.end(),
                                     [&](const TempLangAssignmentViewModel& a) { return a.language == language; });
            rebuilt.push_back({language, kept == temporaryLanguageAssignments_.end() ? std::nullopt : kept->member});
          }
          temporaryLanguageAssignments_ = std::move(rebuilt);
        }
        stepCompletionTracker_[step] = !temporaryLanguageAssignments_.empty();
        break;
      }
      case WizardStep::assignUsers: {
        std::vector<TempLangAssignmentViewModel> pairs;
        const bool all = std::all_of(payload.data.begin(), payload.data.end(), [&](const AnyHashable& item) {
          const auto* pair = item.as<LangAssignmentViewModel>();
          if (pair) pairs.push_back({pair->language, pair->member});
          return pair != nullptr;
        });
        if (all && intent == NavigationIntent::goBack) {
          // Going back keeps every language, with the members chosen so far.
          for (const auto& pair : pairs)
            for (auto& row : temporaryLanguageAssignments_)
              if (row.language == pair.language) row.member = pair.member;
        } else if (all) {
          temporaryLanguageAssignments_ = std::move(pairs);
        }
        const bool complete = std::none_of(temporaryLanguageAssignments_.begin(), temporaryLanguageAssignments_.end(),
                                           [](const TempLangAssignmentViewModel& a) { return !a.member; });
        stepCompletionTracker_[step] = complete;
        // The final list is rewritten only once no language lacks a member; until then it keeps
        // the last complete set.
        if (complete) {
          finalLanguageAssignments_.clear();
          for (const auto& a : temporaryLanguageAssignments_) {
            if (a.member) finalLanguageAssignments_.push_back({a.language, *a.member, {}});
          }
        }
        break;
      }
      case WizardStep::dueDate:
        // A report without a date keeps the earlier one, and the step then still counts as
        // completed.
        if (const auto* date = payload.first<DueDate>()) selectedDueDate_ = date->date;
        stepCompletionTracker_[step] = selectedDueDate_.has_value();
        break;
      case WizardStep::nameTask:
        if (const auto* name = payload.first<std::string>()) formTaskName_ = *name;
        stepCompletionTracker_[step] = true;
        break;
      default:
        // Other steps set no mark and do not navigate; only the reload at the end follows.
        known = false;
    }
    if (known) {
      if (intent == NavigationIntent::goForward) {
        if (step == WizardStep::nameTask) {
          // makeTask() takes the lock itself, so building the task is put off until this block has
          // released it.
          handOn = true;
          reload = false;
        } else {
          show = nextWizardStep(step);
        }
      } else if (intent == NavigationIntent::goBack) {
        // Going back moves the marks and the highlight but names no screen to show.
        previousWizardStep(step);
        if (step == WizardStep::selectScope) reload = false;
      }
    }
  }
  // Sent after the lock is released; once the keys are loaded this leads to updateKeysInScope().
  if (newFilter) selectedFilterRelay.accept(*newFilter);
  if (handOn) {
    // Without a due date there is no task and nothing is handed on.
    if (auto task = makeTask(false)) {
      EntityPayload out;
      out.data = {AnyHashable(*task)};
      out.entityType = EntityType::task;
      out.filteringMethod = FilteringMethod::none;
      out.wizardStep = WizardStep::notAStep;
      out.navigationIntent = NavigationIntent::notApplicable;
      // The same mode goes out whether the task is new or edited.
      out.transactionMode = TransactionMode::createOrUpdate;
      out.isEphemeralEntity = false;
      saveTaskRelay.accept(out);
    }
    platform::MutexLock lock(stateMutex_);
    // Runs after the task is handed on, so the save request precedes the end of the wizard. The
    // naming step is the last one, so this clears the highlight and gives endWizard.
    show = nextWizardStep(step);
  }
  if (show) displayWizardStepScreenRelay.accept(*show);
  if (reload) reloadViewRelay.accept(false);
}

std::vector<AnyHashable> CreateTaskAdapter::items(CreateTaskSection) {
  platform::MutexLock lock(stateMutex_);
  std::vector<AnyHashable> out;
  for (const auto step : availableWizardSteps_) {
    auto it = stepCompletionTracker_.find(step);
    // A step with no entry yet counts as not completed. When nothing is highlighted the comparison
    // with the empty optional is false for each step.
    out.emplace_back(
        WizardStepAndState{step, it != stepCompletionTracker_.end() && it->second, highlightedStep_ == step});
  }
  return out;
}

std::string CreateTaskAdapter::reuseIdentifier(IndexPath path) const {
  return path.section == 0 ? "WizardStepTCell" : std::string();
}

// Each getter returns a copy made under the lock, so the caller can keep using it while another
// thread changes the form. Two calls in a row may still see different states.
#define TAVRINE_LOCKED_GETTER(Type, name, field) \
  Type CreateTaskAdapter::name() const {         \
    platform::MutexLock lock(stateMutex_);           \
    return field;                                \
  }
TAVRINE_LOCKED_GETTER(std::optional<platform::docdb::Timestamp>, selectedDueDate, selectedDueDate_)
TAVRINE_LOCKED_GETTER(std::vector<TempLangAssignmentViewModel>, temporaryLanguageAssignments,
                      temporaryLanguageAssignments_)
TAVRINE_LOCKED_GETTER(std::vector<LangAssignmentViewModel>, finalLanguageAssignments, finalLanguageAssignments_)
TAVRINE_LOCKED_GETTER(std::vector<TranslationKeyViewModel>, inScopeKeys, inScopeKeys_)
TAVRINE_LOCKED_GETTER(std::string, formTaskName, formTaskName_)
TAVRINE_LOCKED_GETTER(TransactionMode, mode, mode_)
TAVRINE_LOCKED_GETTER(std::optional<WizardStep>, highlightedStep, highlightedStep_)
#undef TAVRINE_LOCKED_GETTER

bool CreateTaskAdapter::isStepCompleted(WizardStep step) const {
  platform::MutexLock lock(stateMutex_);
  // find() rather than the index operator, which would insert a missing step and is not available
  // in a const method.
  auto it = stepCompletionTracker_.find(step);
  return it != stepCompletionTracker_.end() && it->second;
}

}  // namespace tavrine
