/*
 * Joins the selected project and the signed-in user into one import context, built anew whenever
 * either of them changes.
 */
#include "Tavrine/modules/import/adapters/UserSettingsImportSession.h"

#include "platform/rx/ops/Combine.h"

namespace tavrine {

ImportContext UserSettingsImportSession::contextOf(const ProjectViewModel& project, const UserViewModel& user) {
  ImportContext context;
  context.projectId = project.id;
  context.organizationId = project.organizationId;
  // An unknown base language leaves the field unset, so importers see no base language at all.
  if (!project.baseLanguage.isUnknown()) context.baseLanguage = project.baseLanguage;
  context.additionalLanguages = project.additionalLanguages;
  context.userId = user.id;
  context.takesTextKeys = project.keyType == ProjectKeyType::editableText;
  return context;
}

platform::rx::Observable<ImportContext> UserSettingsImportSession::currentContext() const {
  // Nothing is emitted until both sources have emitted once, so a context never holds a project
  // without a user.
  return platform::rx::combineLatest(settings_->selectedProject(), settings_->signedInUser(),
                                     [](const ProjectViewModel& project, const UserViewModel& user) {
                                       return contextOf(project, user);
                                     });
}

}  // namespace tavrine
