/*
 * Turns streams of template lists into the items of a sectioned screen, and turns user actions
 * into provider writes. Loading and synchronising both end in follow, which stores each list under
 * the lock and then announces a reload; the screen reads back through sectionItems. Writes do not
 * touch the stored list, so a change shows only once a stream delivers it. Failures of reads and
 * writes meet in errorAlerts. A shared_ptr must own the object before follow or write runs, or
 * their weak pointer is empty and results are dropped.
 */
#include "Tavrine/modules/export/adapters/ExportTemplatesAdapter.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Tavrine/modules/export/adapters/CreateTemplateAdapter.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

std::optional<ExportTemplatesSection> exportTemplatesSectionFromRaw(int raw) {
  // Checked before the cast, which by itself would accept a number that names no section: 3
  // passes, -1 and 4 give nothing.
  if (raw < 0 || raw > 3) return std::nullopt;
  return ExportTemplatesSection(raw);
}

std::optional<PromptAction> promptActionFromRaw(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return PromptAction(raw);
}

std::string exportOnceTitle(const std::string& translation) {
  if (translation.empty()) return {};
  const auto locale = icu::Locale::getDefault();
  auto text = icu::UnicodeString::fromUTF8(translation);
  // Length in UTF-16 units: 1 for "é", 2 for a character stored as a surrogate pair, which must
  // not be split.
  const int32_t firstLength = U16_LENGTH(text.char32At(0));
  icu::UnicodeString first = text.tempSubString(0, firstLength);
  icu::UnicodeString rest = text.tempSubString(firstLength);
  // Case follows the default locale and may change the length, as "ß" becomes "SS", so both parts
  // are cut out first.
  first.toUpper(locale);
  rest.toLower(locale);
  std::string out;
  (first + rest).toUTF8String(out);
  return out;
}

ExportTemplatesAdapter::ExportTemplatesAdapter(Dependencies dependencies, ProjectViewModel project,
                                               UserViewModel user)
    : dependencies(std::move(dependencies)), currentProject(std::move(project)), signedInUser(std::move(user)) {}

DbQueryParams ExportTemplatesAdapter::queryParams() const {
  DbQueryParams p;
  p.projectId = currentProject.id;
  p.userId = signedInUser.id;
  return p;
}

void ExportTemplatesAdapter::store(std::vector<ExportTemplateViewModel> list) {
  bool animated;
  {
    platform::MutexLock lock(mutex_);
    templates_ = std::move(list);
    // Read before the flag is cleared: the first list stored gives false, later ones true,
    // whichever stream they come from.
    animated = !isInitialLoad_;
    isInitialLoad_ = false;
  }
  // Sent after the lock is released, because a subscriber may call templates(), which takes the
  // same lock.
  reloadDataRelay.accept(animated);
}

void ExportTemplatesAdapter::follow(rx::Observable<std::vector<ExportTemplateViewModel>> lists) {
  // The bag belongs to this object, so a strong pointer in the callbacks would keep the adapter
  // alive through its own subscription.
  std::weak_ptr<ExportTemplatesAdapter> weak = weak_from_this();
  lists.observeOn(dependencies.genericScheduler)
      .subscribe(
          [weak](const std::vector<ExportTemplateViewModel>& list) {
            if (auto self = weak.lock()) self->store(list);
          },
          [weak](std::exception_ptr error) {
            // An error ends the stream: the stored list stays, but this subscription delivers no
            // more.
            if (auto self = weak.lock()) self->errorAlerts.accept(errorMessage(error));
          })
      .disposed(disposeBag);
}

void ExportTemplatesAdapter::loadTemplates() {
  // Each call adds a subscription, so call it once per adapter.
  if (dependencies.entityStream) follow(dependencies.entityStream(queryParams()));
}

void ExportTemplatesAdapter::resynchronise() {
  if (isBlank(currentProject.id) || !dependencies.fetchEntities) return;
  // Runs beside the subscription of loadTemplates; the list delivered last is the one kept.
  follow(dependencies.fetchEntities(queryParams()));
}

std::vector<ExportTemplateViewModel> ExportTemplatesAdapter::templates() const {
  platform::MutexLock lock(mutex_);
  return templates_;
}

std::vector<ExportTemplatesItem> ExportTemplatesAdapter::sectionItems(ExportTemplatesSection section) const {
  const bool manage = workflow == ViewWorkflow::manageEntity;
  std::vector<ExportTemplatesItem> out;
  // Managing shows all four sections, setting up an integration shows the templates and the
  // new-template card, and other workflows show the templates alone.
  switch (section) {
    case ExportTemplatesSection::currentExportTemplates:
      // templates() returns a copy, so moving its elements out leaves the stored list intact.
      for (auto& t : templates()) out.push_back({std::move(t), std::nullopt, false});
      break;
    case ExportTemplatesSection::createNewExportTemplate:
      if (manage || workflow == ViewWorkflow::integrationCreation) {
        out.push_back({std::nullopt,
                       CreateNewViewModel{localized("create_a_new_template_title"), "icon_create_new",
                                          localized("create_a_new_template_body"), EntityType::exportTemplate,
                                          std::nullopt, false},
                       false});
      }
      break;
    case ExportTemplatesSection::separatorLine:
      if (manage) out.push_back({std::nullopt, std::nullopt, true});
      break;
    case ExportTemplatesSection::exportOnce:
      if (manage) {
        out.push_back({std::nullopt,
                       CreateNewViewModel{exportOnceTitle(localized("export_only")), "icon_export",
                                          localized("export_only_once"), EntityType::notAnEntity, std::nullopt, true},
                       false});
      }
      break;
  }
  return out;
}

bool ExportTemplatesAdapter::isSelectable(ExportTemplatesSection section) const {
  return section == ExportTemplatesSection::currentExportTemplates && workflow == ViewWorkflow::integrationCreation;
}

std::vector<WizardStep> ExportTemplatesAdapter::wizardSteps(ProjectKeyType keyType, bool ephemeral) {
  return CreateTemplateAdapter::wizardSteps(keyType, ephemeral);
}

bool ExportTemplatesAdapter::runsHere(const ExportTemplateViewModel& t) {
  return t.fileDeliveryOptions.fileDelivery != ExportFileDelivery::gitRepository;
}

std::vector<PromptAction> ExportTemplatesAdapter::allowedActions(const ExportTemplateViewModel& t) {
  if (!runsHere(t)) return {PromptAction::editTemplate, PromptAction::removeTemplate};
  return {PromptAction::exportKeys, PromptAction::editTemplate, PromptAction::removeTemplate};
}

// A successful result is ignored and only a failure is reported.
void ExportTemplatesAdapter::write(rx::Single<ExportTemplateViewModel> single) {
  std::weak_ptr<ExportTemplatesAdapter> weak = weak_from_this();
  single.asObservable()
      .subscribeOn(dependencies.networkScheduler)
      .subscribe([](const ExportTemplateViewModel&) {},
                 [weak](std::exception_ptr error) {
                   if (auto self = weak.lock()) self->errorAlerts.accept(errorMessage(error));
                 })
      .disposed(disposeBag);
}

void ExportTemplatesAdapter::deleteTemplate(const ExportTemplateViewModel& t) {
  if (dependencies.update) write(dependencies.update(t.markedDeleted(signedInUser.id)));
}

void ExportTemplatesAdapter::handleEntityModification(const EntityPayload& payload) {
  const auto* t = payload.first<ExportTemplateViewModel>();
  if (!t) return;
  if (payload.isEphemeralEntity) {
    ephemeralEntityRelay.accept(*t);
    return;
  }
  // Cleared before the mode is looked at, so any template that is not ephemeral ends the one-time
  // choice, even when nothing is written.
  ephemeralEntityRelay.accept(std::nullopt);
  switch (payload.transactionMode) {
    case TransactionMode::createOrUpdate:
      if (dependencies.save) write(dependencies.save(*t));
      break;
    case TransactionMode::delete_:
      deleteTemplate(*t);
      break;
    // Other modes, update among them, write nothing.
    default: break;
  }
}

void ExportTemplatesAdapter::reportGitDeliveryNotAllowed() {
  infoAlert.accept(InfoAlert{localized("title_operation_not_allowed"),
                             localized("description_cannot_run_export_git_delivery"), std::nullopt});
}

}  // namespace tavrine
