/*
 * Reads the terms stored under an orgId and publishes them sorted by name, using a
 * LanguageProvider to build each view model. Saving can also go through a merge with the stored
 * term. That path reads the document first, hands its data to the network queue, merges there and
 * ends in the base's save, whose result or error reaches the subscriber.
 */
#include "Tavrine/key/metadata/TermProvider2.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/key/metadata/SortedByName.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {

template class BaseProvider2<TermDbModel, TermViewModel>;

// languageProvider must not be null: convert and the merging save dereference it without a check.
TermProvider2::TermProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                             std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                             std::shared_ptr<const TavrineDataReference> reference,
                             std::shared_ptr<RemoteSync> remoteSync,
                             std::shared_ptr<const LanguageProvider> languageProvider, Clock clock)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync),
                    std::move(clock)),
      languageProvider(std::move(languageProvider)) {}

auto TermProvider2::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(OrgSubCollection::terms, orgId), modifiedAfter);
}

auto TermProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  auto data = documentDataWithIds(document, {{"orgId", params.orgId}});
  if (!data) return std::nullopt;
  return TermDbModel::initFromDictionary(*data);
}

auto TermProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  // Capturing this by reference is enough, since sortedByName runs the conversion to its end
  // before convert returns.
  const LanguageProvider& languages = *languageProvider;
  return platform::rx::Observable<ViewModels>::just(sortedByName<TermViewModel>(
      dbModels, [&](const TermDbModel& record) { return TermViewModel::fromDbModel(record, languages); }));
}

platform::docdb::CollectionReference TermProvider2::collectionReference(const TermViewModel& term) const {
  return reference->subCollection(OrgSubCollection::terms, term.orgId);
}

// The document is located at the call, but reading and saving wait for a subscription.
platform::rx::Single<TermViewModel> TermProvider2::saveKeepingOtherLanguages(const TermViewModel& term,
                                                                             std::vector<std::string> editedLocaleIds) {
  std::optional<platform::docdb::DocumentReference> document;
  try {
    // An exception from locating the document becomes the Single's error, so the caller handles it
    // like a failed save.
    document = collectionReference(term).document(term.id);
  } catch (...) {
    return platform::rx::Single<TermViewModel>::error(std::current_exception());
  }
  // Weak, so that an unused Single or a pending read does not keep the provider alive.
  // shared_from_this needs the provider to be owned by a shared_ptr already.
  std::weak_ptr<TermProvider2> weak = std::static_pointer_cast<TermProvider2>(shared_from_this());
  return platform::rx::Single<TermViewModel>::create(
      [weak, term, editedLocaleIds = std::move(editedLocaleIds),
       document = *document](platform::rx::SingleObserver<TermViewModel> observer) {
        document.getDocument(
            platform::docdb::Source::Default,
            [weak, term, editedLocaleIds, observer](const platform::docdb::DocumentSnapshot& snapshot,
                                                    const platform::docdb::Status& status) {
              // From here on the provider is held strongly: the queued work captures `self`, so it
              // stays alive until the merge has run.
              auto self = weak.lock();
              if (!self) return;
              std::optional<platform::docdb::Map> stored;
              // The snapshot is only borrowed for this callback, while the queued work may run
              // after it returns; hence the copy of its data.
              if (status.ok() && snapshot.exists()) stored = snapshot.dataCopy();
              // The database's thread only hands over; the merge and the write run on the network queue.
              self->networkQueue->async([self, term, editedLocaleIds, observer, stored = std::move(stored)] {
                // Without a stored copy there is nothing to merge, and the term is saved as given.
                TermViewModel merged = term;
                if (stored) {
                  const auto storedTerm =
                      TermViewModel::fromDbModel(TermDbModel::initFromDictionary(*stored), *self->languageProvider);
                  merged = term.keepingTranslationsOfOtherLanguages(storedTerm, editedLocaleIds);
                }
                // Subscribing passes both outcomes of the save on to the observer. On success it
                // receives the term that save reports, not the one passed in.
                self->save(merged).subscribe([observer](const TermViewModel& saved) { observer.onSuccess(saved); },
                                             [observer](std::exception_ptr e) { observer.onError(e); });
              });
            },
            platform::docdb::immediateExecutor());
        return platform::rx::Disposable();
      });
}

}  // namespace tavrine
