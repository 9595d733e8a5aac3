/*
 * Holds the form state of an export template while the user walks through the wizard, and turns
 * each step report into new state, a move and a screen refresh. configure() has to run before
 * bind(), which shows the first step and starts counting keys. From then on handleStepPayload()
 * stores what a step sent, updates its completion mark and picks the next step. State is changed
 * under mutex_, while relays are fired after the lock is released, because a listener may call
 * getters that take the same lock. The chosen filter is the exception: it lives in
 * selectedFilterRelay, not in a guarded field.
 */
#include "Tavrine/modules/export/adapters/CreateTemplateAdapter.h"

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/KeysInScope.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Format.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

// Packs a step's report in the shape handleStepPayload() reads: the step and intent choose the
// branch, and data holds the values.
EntityPayload stepPayload(WizardStep step, NavigationIntent intent, std::vector<platform::ui::AnyHashable> data,
                          EntityType entityType) {
  EntityPayload p;
  p.data = std::move(data);
  p.entityType = entityType;
  p.wizardStep = step;
  p.navigationIntent = intent;
  p.transactionMode = TransactionMode::createOrUpdate;
  return p;
}

CreateTemplateAdapter::CreateTemplateAdapter(Dependencies dependencies, ProjectViewModel project,
                                             UserViewModel signedInUser, ViewWorkflow workflow)
    : dependencies(std::move(dependencies)),
      project_(std::move(project)),
      user_(std::move(signedInUser)),
      workflow_(workflow) {}

// Order matters here, since moving forward and back follows the positions in this list. A stored
// text template gets seven steps, a one-time text export six; for localizable assets it is five
// and four, as format and export options are not asked.
std::vector<WizardStep> CreateTemplateAdapter::wizardSteps(ProjectKeyType keyType, bool ephemeral) {
  std::vector<WizardStep> steps;
  if (keyType == ProjectKeyType::localizableAssets) {
    steps = {WizardStep::selectScope, WizardStep::selectLanguage, WizardStep::fileDeliveryOptions};
  } else {
    steps = {WizardStep::chooseFileFormat, WizardStep::selectScope, WizardStep::selectLanguage,
             WizardStep::fileDeliveryOptions, WizardStep::exportOptions};
  }
  if (!ephemeral) steps.push_back(WizardStep::nameTemplate);
  steps.push_back(WizardStep::wizardComplete);
  return steps;
}

void CreateTemplateAdapter::configure(std::vector<WizardStep> steps,
                                      const std::optional<ExportTemplateViewModel>& exportTemplate, bool ephemeral) {
  {
    platform::MutexLock lock(mutex_);
    availableWizardSteps_ = std::move(steps);
    isEphemeral_ = ephemeral;
    // With a template given, loadTemplate() sets the mode to update instead.
    if (!exportTemplate) transactionMode_ = TransactionMode::create;
  }
  if (exportTemplate) {
    loadTemplate(*exportTemplate);
  } else {
    // Clears a filter left from an earlier configuration; the other form fields are not reset
    // here.
    selectedFilterRelay.accept(std::nullopt);
  }
  // Runs after loadTemplate() on purpose: an integration delivers to a git repository whatever the
  // loaded template says.
  if (workflow_ == ViewWorkflow::integrationCreation) {
    platform::MutexLock lock(mutex_);
    selectedFileDelivery_ = {ExportFileDelivery::gitRepository, "", std::nullopt};
  }
}

// Copies a stored template into the form and switches to update mode, so that buildTemplate()
// keeps its id, creator and creation date. It is also called after a save, with the template just
// built.
void CreateTemplateAdapter::loadTemplate(const ExportTemplateViewModel& t) {
  {
    platform::MutexLock lock(mutex_);
    formExportTemplate_ = t;
    selectedTemplateName_ = t.name;
    selectedFileFormat_ = t.fileFormat;
    selectedLanguages_.assign(t.languages.begin(), t.languages.end());
    selectedExportOptions_ = t.exportOptions;
    selectedFileDelivery_ = t.fileDeliveryOptions;
    transactionMode_ = TransactionMode::update;
  }
  // Sent outside the lock. Once keys have arrived, this also sets off a new count through the
  // subscription made in bind().
  selectedFilterRelay.accept(t.filter);
}

void CreateTemplateAdapter::bind() {
  // The adapter must already be owned by a shared_ptr; otherwise this pointer is empty and the
  // callbacks below do nothing.
  std::weak_ptr<CreateTemplateAdapter> weak = weak_from_this();
  std::optional<WizardStep> first;
  {
    platform::MutexLock lock(mutex_);
    if (!availableWizardSteps_.empty()) first = availableWizardSteps_.front();
    highlightedStep_ = first;
    // Asset projects have no format step, so the format is fixed here. This overwrites the one
    // loadTemplate() set, which is one more reason to call configure() first.
    if (project_.keyType == ProjectKeyType::localizableAssets) {
      selectedFileFormat_ = SupportedExportFile::variousLocalizableDocument;
    }
  }
  // The highlight is set before this, so a screen that reads items() on reload finds the first
  // step marked.
  reloadViewRelay.accept(false);
  if (first) displayWizardStepScreenRelay.accept(*first);

  // Without both loaders nothing is counted, and inScopeKeysCounted() stays false.
  if (dependencies.keysWithAttributes && dependencies.milestones) {
    // Signals that keys and milestones are stored. A publish relay replays nothing, so the
    // subscription to it must be in place before the loading below starts. combineLatest holds
    // back filter changes until the first signal; after that, either a new filter or newly loaded
    // keys cause a recount with the latest filter.
    auto ready = std::make_shared<rx::PublishRelay<bool>>();
    rx::combineLatest(ready->asObservable(), selectedFilterRelay.asObservable())
        .observeOn(dependencies.computationScheduler)
        .subscribe([weak](const std::tuple<bool, std::optional<FilterViewModel>>& both) {
          if (auto self = weak.lock()) self->updateKeysInScope(std::get<1>(both));
        })
        .disposed(disposeBag);
    rx::combineLatest(dependencies.keysWithAttributes(project_.id, project_.organizationId),
                      dependencies.milestones(project_.id))
        .observeOn(dependencies.networkScheduler)
        .subscribe([weak, ready](const std::tuple<std::vector<TranslationKeyViewModel>, std::vector<MilestoneViewModel>>&
                                     both) {
          auto self = weak.lock();
          if (!self) return;
          {
            platform::MutexLock lock(self->mutex_);
            self->allTranslationKeys_ = std::get<0>(both);
            self->allMilestonesInProject_ = std::get<1>(both);
          }
          // Fired after the lock is released and the lists are stored, so that updateKeysInScope()
          // finds them.
          ready->accept(true);
        })
        .disposed(disposeBag);
  }
}

// Works on copies so that the filtering runs without the lock and getters are not held up
// meanwhile. The title goes out last, when inScopeKeys() already returns the matching list.
void CreateTemplateAdapter::updateKeysInScope(const std::optional<FilterViewModel>& filter) {
  std::vector<TranslationKeyViewModel> keys;
  std::vector<MilestoneViewModel> milestones;
  {
    platform::MutexLock lock(mutex_);
    keys = allTranslationKeys_;
    milestones = allMilestonesInProject_;
  }
  auto scope = keysInScope(dependencies.filterApplicator.get(), filter, std::move(keys), milestones, project_);
  {
    platform::MutexLock lock(mutex_);
    inScopeKeys_ = std::move(scope.keys);
    inScopeKeysCounted_ = true;
  }
  numberOfKeysInScopeTitle.accept(scope.notice);
}

// Judges a step by the form's current values, not by the payload, so a report that changed nothing
// still counts as complete if an earlier value is there.
bool CreateTemplateAdapter::stepCompleted(WizardStep step) const {
  switch (step) {
    case WizardStep::chooseFileFormat: return selectedFileFormat_ != SupportedExportFile::unsupported;
    case WizardStep::selectLanguage: return !selectedLanguages_.empty();
    case WizardStep::fileDeliveryOptions: return !isEmpty(selectedFileDelivery_);
    case WizardStep::exportOptions: return !isEmpty(selectedExportOptions_);
    case WizardStep::nameTemplate: return !isBlank(selectedTemplateName_);
    default: return true;  // scope and completion: once reported
  }
}

// Moves the highlight one step on and returns the step to show. Leaving selectScope highlights
// selectLanguage; leaving the last step removes the highlight and ends the wizard. A step that is
// not in the list also ends it, but leaves the highlight alone.
WizardStep CreateTemplateAdapter::nextWizardStep(WizardStep leaving) {
  const auto& steps = availableWizardSteps_;
  auto it = std::find(steps.begin(), steps.end(), leaving);
  if (it == steps.end()) return WizardStep::endWizard;
  if (std::next(it) == steps.end()) {
    highlightedStep_.reset();
    return WizardStep::endWizard;
  }
  highlightedStep_ = *std::next(it);
  return *highlightedStep_;
}

// Clears the marks of both the step left and the one returned to, as that one is open again. Going
// back from selectLanguage highlights selectScope and unmarks both. From the first step there is
// nowhere to go, so the highlight is removed.
void CreateTemplateAdapter::stepBackInWizard(WizardStep step) {
  const auto& steps = availableWizardSteps_;
  stepCompletionTracker_[step] = false;
  auto it = std::find(steps.begin(), steps.end(), step);
  if (steps.size() >= 2 && it != steps.end() && it != steps.begin()) {
    highlightedStep_ = *std::prev(it);
    stepCompletionTracker_[*highlightedStep_] = false;
  } else {
    highlightedStep_.reset();
  }
}

void CreateTemplateAdapter::handleStepPayload(const EntityPayload& payload) {
  const auto step = payload.wizardStep;
  const auto intent = payload.navigationIntent;
  // Two levels: the outer optional says whether the filter changes at all, the inner one is the
  // new value, where nullopt means no filter. It is kept until the lock is released.
  std::optional<std::optional<FilterViewModel>> newFilter;
  std::optional<WizardStep> show;
  bool save = false;
  bool reload = true;
  bool known = true;
  {
    platform::MutexLock lock(mutex_);
    switch (step) {
      case WizardStep::chooseFileFormat:
        if (const auto* format = payload.first<SupportedExportFile>()) {
          // Choosing the current format again keeps options already set.
          if (isEmpty(selectedExportOptions_) || *format != selectedFileFormat_) {
            selectedExportOptions_ = defaultExportOptions(*format);
          }
          selectedFileFormat_ = *format;
        }
        break;
      case WizardStep::selectScope:
        // The filter is taken from reports that do not navigate; forward and back reports from
        // this step leave it as it is. Empty data removes the filter, and data of another type is
        // ignored.
        if (intent == NavigationIntent::notApplicable) {
          if (payload.data.empty()) {
            newFilter = std::optional<FilterViewModel>();
          } else if (const auto* filter = payload.first<FilterViewModel>()) {
            newFilter = *filter;
          }
        }
        break;
      case WizardStep::selectLanguage: {
        std::vector<KnownLanguage> languages;
        // One item of another type rejects the whole report, so the selection is never replaced by
        // part of a list. An empty list with another intent than goBack does clear it.
        bool all = true;
        for (const auto& item : payload.data) {
          if (const auto* language = item.as<KnownLanguage>()) {
            languages.push_back(*language);
          } else {
            all = false;
          }
        }
        // The step screens send no languages backwards: those chosen stay.
        if (all && !(languages.empty() && intent == NavigationIntent::goBack)) selectedLanguages_ = std::move(languages);
        break;
      }
      case WizardStep::exportOptions:
        if (const auto* options = payload.first<ExportFileSpecsViewModel>()) selectedExportOptions_ = *options;
        break;
      case WizardStep::nameTemplate:
        if (const auto* name = payload.first<std::string>()) selectedTemplateName_ = *name;
        break;
      case WizardStep::fileDeliveryOptions:
        if (const auto* delivery = payload.first<ExportFileDeliveryViewModel>()) selectedFileDelivery_ = *delivery;
        break;
      case WizardStep::wizardComplete:
        break;
      // Other steps change no state and cause no move, though the step list is still reloaded.
      default:
        known = false;
    }
    if (known) {
      // Must come before the move, because stepBackInWizard() resets this mark to false.
      stepCompletionTracker_[step] = stepCompleted(step);
      if (intent == NavigationIntent::goForward) {
        // Leaving the naming step forward puts off the move until the template is saved below.
        // buildTemplate() and loadTemplate() take the lock themselves, so they cannot be called
        // from here.
        save = step == WizardStep::nameTemplate;
        if (!save) show = nextWizardStep(step);
        if (step == WizardStep::wizardComplete) reload = false;
      } else if (intent == NavigationIntent::goBack) {
        stepBackInWizard(step);
        if (step == WizardStep::chooseFileFormat) reload = false;
      }
    }
  }
  if (newFilter) selectedFilterRelay.accept(*newFilter);
  if (save) {
    const auto built = buildTemplate(false);
    // The id is empty for a text project without a format, or for a new template when no id source
    // was supplied. Nothing is saved then, but the wizard still moves on.
    if (!built.id.empty()) {
      EntityPayload out;
      out.data = {platform::ui::AnyHashable(built)};
      out.entityType = EntityType::exportTemplate;
      out.wizardStep = WizardStep::notAStep;
      out.transactionMode = TransactionMode::createOrUpdate;
      saveTemplate.accept(out);
      // From here on the form is in update mode: going back and passing the naming step again
      // saves under the same id instead of making a second template.
      loadTemplate(built);
    }
    platform::MutexLock lock(mutex_);
    show = nextWizardStep(step);
  }
  if (show) displayWizardStepScreenRelay.accept(*show);
  if (reload) reloadViewRelay.accept(false);
}

// Turns the form into a template without changing the form. In create mode each call asks for a
// new id, so two calls give two different templates until loadTemplate() has taken one over.
ExportTemplateViewModel CreateTemplateAdapter::buildTemplate(bool isDeleted) {
  platform::MutexLock lock(mutex_);
  if (project_.keyType == ProjectKeyType::editableText && selectedFileFormat_ == SupportedExportFile::unsupported) {
    auto empty = ExportTemplateViewModel::initEmpty();
    empty.id.clear();
    return empty;
  }
  const auto now = templateNow();
  ExportTemplateViewModel t;
  if (transactionMode_ == TransactionMode::create || !formExportTemplate_) {
    t.id = dependencies.newDocumentId ? dependencies.newDocumentId() : std::string();
    t.createdBy = user_.id;
    t.creationDate = now;
  } else {
    t.id = formExportTemplate_->id;
    t.createdBy = formExportTemplate_->createdBy;
    t.creationDate = formExportTemplate_->creationDate;
  }
  t.projectId = project_.id;
  t.name = selectedTemplateName_;
  t.fileFormat = selectedFileFormat_;
  t.filter = selectedFilterRelay.value();
  t.languages.insert(selectedLanguages_.begin(), selectedLanguages_.end());
  t.exportOptions = selectedExportOptions_;
  t.fileDeliveryOptions = selectedFileDelivery_;
  t.os = KnownOS::macOS;
  t.modifiedDate = now;
  t.modifiedBy = user_.id;
  t.isDeleted = isDeleted;
  return t;
}

// Joins the step list with the marks and the highlight under one lock, so the rows agree with each
// other. A step that has not reported yet counts as not completed.
std::vector<WizardStepAndState> CreateTemplateAdapter::items() const {
  platform::MutexLock lock(mutex_);
  std::vector<WizardStepAndState> out;
  for (const auto step : availableWizardSteps_) {
    auto it = stepCompletionTracker_.find(step);
    out.push_back({step, it != stepCompletionTracker_.end() && it->second, highlightedStep_ == step});
  }
  return out;
}

// Each getter returns a copy made under the lock, so callers never hold a reference to state that
// another thread may change.
#define TAVRINE_LOCKED_GETTER(Type, name, field) \
  Type CreateTemplateAdapter::name() const {     \
    platform::MutexLock lock(mutex_);                \
    return field;                                \
  }
TAVRINE_LOCKED_GETTER(std::optional<WizardStep>, highlightedStep, highlightedStep_)
TAVRINE_LOCKED_GETTER(bool, isEphemeral, isEphemeral_)
TAVRINE_LOCKED_GETTER(TransactionMode, transactionMode, transactionMode_)
TAVRINE_LOCKED_GETTER(SupportedExportFile, selectedFileFormat, selectedFileFormat_)
TAVRINE_LOCKED_GETTER(std::vector<KnownLanguage>, selectedLanguages, selectedLanguages_)
TAVRINE_LOCKED_GETTER(ExportFileSpecsViewModel, selectedExportOptions, selectedExportOptions_)
TAVRINE_LOCKED_GETTER(ExportFileDeliveryViewModel, selectedFileDelivery, selectedFileDelivery_)
TAVRINE_LOCKED_GETTER(std::string, selectedTemplateName, selectedTemplateName_)
TAVRINE_LOCKED_GETTER(std::vector<TranslationKeyViewModel>, inScopeKeys, inScopeKeys_)
TAVRINE_LOCKED_GETTER(bool, inScopeKeysCounted, inScopeKeysCounted_)
#undef TAVRINE_LOCKED_GETTER

std::optional<FilterViewModel> CreateTemplateAdapter::selectedFilter() const { return selectedFilterRelay.value(); }

}  // namespace tavrine
