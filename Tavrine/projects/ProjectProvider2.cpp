/*
 * Reads an organisation's projects from the document database and delivers them as one name-sorted
 * list of view models. The organisation query is narrowed by the modified-after bound, documents
 * become records, and the conversion then resolves languages, countries and icons through the
 * providers held here. Queues, reference and remote sync go to the base class, which these
 * overrides plug into.
 */
#include "Tavrine/projects/ProjectProvider2.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

// The header declares this instantiation extern, so it has to be defined once, here, after the
// template's definitions are included.
template class BaseProvider2<ProjectDbModel, ProjectViewModel>;

namespace rx = platform::rx;

// The country provider is kept as a plain reference and must outlive this object; the other
// collaborators are shared.
ProjectProvider2::ProjectProvider2(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                   std::shared_ptr<rx::Scheduler> networkScheduler,
                                   std::shared_ptr<const TavrineDataReference> reference,
                                   std::shared_ptr<RemoteSync> remoteSync, const LegacyCountryProvider& countries,
                                   std::shared_ptr<const LanguageProvider> languages,
                                   std::shared_ptr<RemoteFileStorageImpl> storage, std::shared_ptr<FileCacher> files)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      countryProvider(countries),
      languageProvider(std::move(languages)),
      remoteFileStorage(std::move(storage)),
      fileCacher(std::move(files)) {}

DataEntityType ProjectProvider2::dataEntityType() const { return DataEntityType::project; }

auto ProjectProvider2::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereField("organizationId", platform::docdb::FilterOp::Equal, orgId),
                           modifiedAfter);
}

auto ProjectProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams&) const
    -> std::optional<DbModel> {
  auto data = documentDataWithIds(document, {});
  // A document without usable data gives no record, rather than one made of defaults.
  if (!data) return std::nullopt;
  return ProjectDbModel::initFromDictionary(*data);
}

auto ProjectProvider2::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  using Base = BaseProvider2<ProjectDbModel, ProjectViewModel>;
  // The observable can outlive the provider, so the closure must not capture this. It needs an
  // instance owned by a shared_ptr: otherwise the weak pointer is empty and the subscriber gets
  // nothing.
  std::weak_ptr<const Base> weak = this->weak_from_this();
  return rx::Observable<ViewModels>::create([weak, dbModels](rx::AnyObserver<ViewModels> observer) {
    auto base = weak.lock();
    // Once the provider is gone, a new subscription ends here with neither a list nor a
    // completion.
    if (!base) return rx::Disposable();
    const auto& self = static_cast<const ProjectProvider2&>(*base);
    ViewModels projects;
    projects.reserve(dbModels.size());
    for (const auto& record : dbModels)
      projects.push_back(record.toViewModel(*self.languageProvider, self.fileCacher.get(), self.countryProvider));
    std::stable_sort(projects.begin(), projects.end(), [](const ProjectViewModel& a, const ProjectViewModel& b) {
      return compareCaseInsensitive(a.name, b.name) < 0;
    });
    // One list, no completion.
    observer.onNext(projects);
    return rx::Disposable();
  });
}

platform::docdb::CollectionReference ProjectProvider2::collectionReference(const ProjectViewModel&) const {
  return reference->mainCollection();
}

}  // namespace tavrine
