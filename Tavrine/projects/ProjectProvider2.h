#pragma once
// The project provider on the generic record provider: the projects of an
// organisation, read from the cache and then the server's changes since the
// last sync, sorted by name (plain case-insensitive comparison, stable),
// deleted ones kept. No icons, no membership rule. Threads as BaseProvider2.

#include <memory>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

class FileCacher;
class RemoteFileStorageImpl;

class ProjectProvider2 : public BaseProvider2<ProjectDbModel, ProjectViewModel> {
 public:
  ProjectProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                   std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                   std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                   const LegacyCountryProvider& countryProvider, std::shared_ptr<const LanguageProvider> languageProvider,
                   std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage, std::shared_ptr<FileCacher> fileCacher);
  using BaseProvider2::convert;

  const LegacyCountryProvider& countryProvider;
  const std::shared_ptr<const LanguageProvider> languageProvider;
  const std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;  // held, not used
  const std::shared_ptr<FileCacher> fileCacher;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<ProjectDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                        const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const ProjectViewModel& viewModel) const override;
};

extern template class BaseProvider2<ProjectDbModel, ProjectViewModel>;

}  // namespace tavrine
