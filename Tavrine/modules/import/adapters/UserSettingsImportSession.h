#pragma once
// The importers' view of the user settings: the selected project and the
// signed-in user, as one context that follows either changing.

#include <memory>

#include "Tavrine/import/importers/MasterFileImporter.h"
#include "Tavrine/scope/ListAdapterServices.h"

namespace tavrine {

class UserSettingsImportSession : public ImportSession {
 public:
  explicit UserSettingsImportSession(std::shared_ptr<const UserSettingsProvider> settings)
      : settings_(std::move(settings)) {}
  platform::rx::Observable<ImportContext> currentContext() const override;

  static ImportContext contextOf(const ProjectViewModel& project, const UserViewModel& user);

 private:
  std::shared_ptr<const UserSettingsProvider> settings_;
};

}  // namespace tavrine
