/*
 * Serves live lists of projects, single projects read live or once, and writes of project records
 * together with their icons. Every document passes through one conversion that stamps it with its
 * document id, and database callbacks go through one executor on the network queue. Live streams
 * are kept in the base's maps, guarded by mutex_, so a second request for the same key gets the
 * stream already made. Lists for a user start from the memberships, fan out into batched id
 * queries and at most one whole-organisation query, and are then joined, sorted and cleared of
 * deleted projects. Writes either replace the whole document, after any icon work, or merge a few
 * fields into it.
 */
#include "Tavrine/members/providers/ProjectProvider.h"

#include <algorithm>
#include <set>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include "AccessRules/AccessRules.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/fs/SafePath.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace docdb = platform::docdb;
namespace rx = platform::rx;
using Projects = ProjectProvider::Projects;

namespace {

// The count given to retry for both the upload of a new icon and the deletion of the one it
// replaces.
constexpr std::size_t kUploadAttempts = 5;

// Joins the ids into a cache key: {"a", "b"} gives "a|~|b", a single id gives itself and no ids
// give an empty key. The order counts, so {"b", "a"} is another key; callers that want equal sets
// to share a stream must sort first.
std::string listKey(const std::vector<std::string>& ids) {
  std::string key;
  for (std::size_t i = 0; i < ids.size(); ++i) key += (i ? "|~|" : "") + ids[i];
  return key;
}

// Works on its own copy, so a list still held for replay keeps its deleted entries.
Projects withoutDeleted(Projects projects) {
  std::erase_if(projects, [](const ProjectViewModel& p) { return p.isDeleted; });
  return projects;
}

// By name, with the user's locale's case-insensitive order; stable.
void sortByLocalizedName(Projects& projects) {
  // ICU functions return at once when handed a status that already holds an error, so it has to
  // start at zero. If no collator can be made, the list is left in the order it came.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  if (!collator || U_FAILURE(status)) return;
  // At secondary strength accents count and case does not: "app" and "App" tie, and the stable
  // sort then keeps them in the order they arrived.
  collator->setStrength(icu::Collator::SECONDARY);
  std::stable_sort(projects.begin(), projects.end(), [&](const ProjectViewModel& a, const ProjectViewModel& b) {
    // A fresh status for each comparison, so an error in one cannot spoil those after it.
    UErrorCode s = U_ZERO_ERROR;
    return collator->compareUTF8(a.name, b.name, s) == UCOL_LESS;
  });
}

// An icon path from a record or a form is used only when it stays inside the storage root.
bool isSafeIconPath(const std::string& path) {
  // The path is resolved against "/" and one that climbs out gives no value:
  // "projects/p1/icon.png" passes, "../outside.png" does not.
  return platform::fs::confinePath("/", path).has_value();
}

}  // namespace

// The batch size is raised to at least 2, because observeProjects steps through the ids by it and
// a step of 0 would never end. The country provider is kept by reference and must outlive this
// object; the other collaborators are shared.
ProjectProvider::ProjectProvider(std::shared_ptr<rx::DispatchQueue> queue,
                                 std::shared_ptr<const TavrineDataReference> reference_,
                                 std::shared_ptr<MembershipProvider2> memberships,
                                 std::shared_ptr<const LanguageProvider> languages,
                                 std::shared_ptr<RemoteFileStorageImpl> storage, const LegacyCountryProvider& countries,
                                 std::size_t batch, std::shared_ptr<FileCacher> files, rx::SchedulerPtr scheduler)
    : BaseProvider(std::move(queue)),
      reference(std::move(reference_)),
      membershipProvider(std::move(memberships)),
      languageProvider(std::move(languages)),
      remoteFileStorage(std::move(storage)),
      countryProvider(countries),
      batchSize(std::max<std::size_t>(batch, 2)),
      fileCacher(std::move(files)),
      networkScheduler(std::move(scheduler)) {}

// The executor holds its own reference to the queue rather than to the provider, so a callback
// that arrives after the provider is gone still has a queue to run on. The callbacks then find out
// through their weak pointer.
docdb::Executor ProjectProvider::onNetworkQueue() const {
  auto queue = networkQueue;
  return [queue](docdb::Task task) { queue->async(std::move(task)); };
}

// The document's id is put in before the conversion and overrides any "id" field stored in the
// record. The map is taken by value so that this does not touch the snapshot's data.
ProjectViewModel ProjectProvider::read(docdb::Map data, const std::string& id) const {
  data["id"] = id;
  return ProjectDbModel::initFromDictionary(data).toViewModel(*languageProvider, fileCacher.get(), countryProvider);
}

// Holds each list back until the storage has finished with its icons, then sends the same list on.
// When a newer list comes first, flatMapLatest drops the wait for the older one. Only the storage
// is captured, so the stream does not keep the provider alive.
rx::Observable<Projects> ProjectProvider::withIcons(const rx::Observable<Projects>& lists) const {
  auto storage = remoteFileStorage;
  return lists.flatMapLatest([storage](const Projects& projects) -> rx::Observable<Projects> {
    // With no projects or no storage there is nothing to wait for.
    if (projects.empty() || !storage) return rx::Observable<Projects>::just(projects);
    return storage
        ->cacheFilesFailingSilently(projects,
                                    [](const ProjectViewModel& p) {
                                      // A path that leaves the storage root is replaced by an
                                      // empty one, so it never reaches the storage as a file name.
                                      return isSafeIconPath(p.iconRelativePath) ? p.iconRelativePath : std::string();
                                    })
        .map([projects](bool) { return projects; })
        .asObservable();
  });
}

// A stream that adds its own listener on each subscription and removes it when the subscription ends.
rx::Observable<Projects> ProjectProvider::listen(const docdb::Query& query, const std::string& key) {
  // The returned stream is stored in the provider's own map, so a strong reference here would form
  // a cycle and the provider would never be destroyed.
  std::weak_ptr<ProjectProvider> weak = weak_from_this();
  return rx::Observable<Projects>::create([weak, query, key](rx::AnyObserver<Projects> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();
    auto registration = query.addSnapshotListener(
        [weak, observer](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
          auto provider = weak.lock();
          if (!provider) return;
          if (!status.ok()) {
            // An error ends the stream for its subscriber, as in any Rx stream; no further lists
            // follow it.
            observer.onError(std::make_exception_ptr(TavrineError::cannotDownloadProjects(storeFailureText(status))));
            return;
          }
          Projects projects;
          projects.reserve(snapshot.documents.size());
          for (const auto& document : snapshot.documents)
            projects.push_back(provider->read(document.data(), document.documentID()));
          // Deleted projects are still in this list. observeProjects takes them out after joining
          // its parts; a direct reader of observeProjectsOfOrganizations receives them.
          observer.onNext(projects);
        },
        self->onNetworkQueue());
    {
      // The lock covers only the map entry. It is taken at subscription, not when the stream is
      // built, which is why callers may call listen while they hold mutex_ themselves.
      platform::MutexLock lock(self->mutex_);
      self->identifiableFirestoreListeners[key] = registration;
    }
    // The disposable owns a copy of the registration; mutable lets it call remove() on that copy.
    return rx::Disposable::create([registration]() mutable { registration.remove(); });
  });
}

// One listener serves all subscribers of an organisation, and the replay subject hands a late one
// the last list at once. The lock is held from the lookup to the emplace, so two threads asking
// together cannot attach two listeners.
rx::Observable<Projects> ProjectProvider::observeOrganizationProjects(const std::string& orgId) {
  platform::MutexLock lock(mutex_);
  if (auto it = identifiableCollectionObservables.find(orgId); it != identifiableCollectionObservables.end())
    return it->second;
  rx::ReplaySubject<Projects> subject(1);
  std::weak_ptr<ProjectProvider> weak = weak_from_this();
  auto query = reference->mainCollection().whereField("organizationId", docdb::FilterOp::Equal, orgId);
  identifiableFirestoreListeners[orgId] = query.addSnapshotListener(
      [weak, subject](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
        auto self = weak.lock();
        if (!self) return;
        if (!status.ok()) {
          subject.onError(std::make_exception_ptr(TavrineError::cannotDownloadProjects(storeFailureText(status))));
          return;
        }
        Projects projects;
        for (const auto& document : snapshot.documents) projects.push_back(self->read(document.data(), document.documentID()));
        // Sorted before it enters the subject, so replayed lists are in order too. Projects with
        // equal creation dates keep the order of the snapshot.
        std::stable_sort(projects.begin(), projects.end(), [](const ProjectViewModel& a, const ProjectViewModel& b) {
          return a.creationDate < b.creationDate;
        });
        subject.onNext(projects);
      },
      onNetworkQueue());
  // The subject holds the full list; deleted projects are filtered out and icons fetched
  // downstream of it.
  auto stream = withIcons(subject.asObservable().map(withoutDeleted));
  identifiableCollectionObservables.emplace(orgId, stream);
  return stream;
}

// The prefix keeps {"o1"} under "organizations|~|o1", apart from the "o1" that
// observeOrganizationProjects uses in the same map. Lists come in the store's order, without
// waiting for icons.
rx::Observable<Projects> ProjectProvider::observeProjectsOfOrganizations(const std::vector<std::string>& orgIds) {
  // Held apart from the single organisation's stream, which sorts and replays.
  const std::string key = "organizations|~|" + listKey(orgIds);
  platform::MutexLock lock(mutex_);
  if (auto it = identifiableCollectionObservables.find(key); it != identifiableCollectionObservables.end())
    return it->second;
  docdb::Array ids(orgIds.begin(), orgIds.end());
  // Only builds the stream; the database listener is attached when someone subscribes.
  auto stream = listen(reference->mainCollection().whereField("organizationId", docdb::FilterOp::In, ids), key);
  identifiableCollectionObservables.emplace(key, stream);
  return stream;
}

// Follows the user's memberships and rebuilds the set of project streams each time they change.
// The combined stream is made anew for each call, but the batch streams inside it come from the
// cache.
rx::Observable<Projects> ProjectProvider::observeProjects(const std::string& userId, const std::string& orgId) {
  DbQueryParams params;
  params.orgId = orgId;
  params.userId = userId;
  params.resultsModification = DbQueryResultsModification::allowOnlyAcceptedInvitations;
  std::weak_ptr<ProjectProvider> weak = weak_from_this();
  auto lists = membershipProvider->entityStream(params)
                   .observeOn(networkScheduler)
                   .flatMapLatest([weak, orgId](const std::vector<MembershipViewModel>& memberships)
                                      -> rx::Observable<std::vector<Projects>> {
                     auto self = weak.lock();
                     // An empty set of parts becomes an empty list in the map step below, so a
                     // user without memberships gets an answer instead of silence.
                     if (!self || memberships.empty()) return rx::Observable<std::vector<Projects>>::just({});
                     // The set drops repeated ids and sorts them. The same projects therefore
                     // always fall into the same batches with the same keys, whatever order the
                     // memberships arrive in, and the cached streams are found again.
                     std::set<std::string> projectIds;
                     for (const auto& m : memberships) {
                       // The projects listed one by one; one listed in every project reads them all, below.
                       if (m.projectId.empty() || m.orgId != orgId || m.isDeleted) continue;
                       if (!access::listedInEveryProject(rulesMembershipOf(m)))
                         projectIds.insert(m.projectId);
                     }
                     const std::vector<std::string> sorted(projectIds.begin(), projectIds.end());
                     std::vector<rx::Observable<Projects>> streams;
                     // One query is made for each batch of ids. With 11 ids and a batch size of
                     // 10, the first pass takes ids 0 to 9 and the second ends at min(11, 20) = 11
                     // and takes the last one.
                     for (std::size_t i = 0; i < sorted.size(); i += self->batchSize) {
                       std::vector<std::string> batch(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                                                      sorted.begin() + static_cast<std::ptrdiff_t>(
                                                                           std::min(sorted.size(), i + self->batchSize)));
                       const std::string key = listKey(batch);
                       // Taken anew for each batch and released at the end of the loop body,
                       // because observeProjectsOfOrganizations below locks the same mutex.
                       platform::MutexLock lock(self->mutex_);
                       auto it = self->identifiableCollectionObservables.find(key);
                       if (it == self->identifiableCollectionObservables.end()) {
                         docdb::Array ids(batch.begin(), batch.end());
                         auto stream = self->listen(
                             self->reference->mainCollection().whereField(docdb::FieldPath::documentId(),
                                                                          docdb::FilterOp::In, ids),
                             key);
                         it = self->identifiableCollectionObservables.emplace(key, stream).first;
                       }
                       streams.push_back(it->second);
                     }
                     // One such membership is enough: it opens the organisation's whole project
                     // list, so the first match is taken and the rest need no query.
                     const auto owner = std::find_if(memberships.begin(), memberships.end(), [&](const auto& m) {
                       return m.orgId == orgId && access::listedInEveryProject(rulesMembershipOf(m)) && !m.isDeleted;
                     });
                     if (owner != memberships.end()) streams.push_back(self->observeProjectsOfOrganizations({owner->orgId}));
                     // Reached when all the memberships were deleted, of another organisation or
                     // without a project; an empty list is sent directly, as there is nothing to
                     // combine.
                     if (streams.empty()) return rx::Observable<std::vector<Projects>>::just({});
                     // Gives nothing until each part has delivered once, so the first list is
                     // never a partial one. After that, a change in one part sends the whole list
                     // again.
                     return rx::combineLatest(std::move(streams));
                   })
                   .map([](const std::vector<Projects>& parts) {
                     Projects all;
                     for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
                     // The parts arrive sorted by batch, not by name, so the order is made here
                     // over the joined list.
                     sortByLocalizedName(all);
                     return withoutDeleted(std::move(all));
                   });
  return withIcons(lists);
}

rx::Observable<std::optional<ProjectViewModel>> ProjectProvider::observeProject(const std::string& projectId) {
  using Optional = std::optional<ProjectViewModel>;
  // Answered before the cache and the database are touched, so a blank id creates no listener.
  if (isBlank(projectId)) return rx::Observable<Optional>::just(std::nullopt);
  platform::MutexLock lock(mutex_);
  if (auto it = identifiableEntityObservables.find(projectId); it != identifiableEntityObservables.end())
    return it->second;
  rx::ReplaySubject<Optional> subject(1);
  std::weak_ptr<ProjectProvider> weak = weak_from_this();
  identifiableFirestoreListeners[projectId] = reference->mainCollection().document(projectId).addSnapshotListener(
      [weak, subject, projectId](const docdb::DocumentSnapshot& snapshot, const docdb::Status& status) {
        auto self = weak.lock();
        if (!self) return;
        if (!status.ok()) {
          subject.onError(std::make_exception_ptr(TavrineError::cannotReadProject(storeFailureText(status))));
          return;
        }
        // A missing document sends nothing, where fetchProject answers none. Subscribers wait
        // until the document is created, and if it vanishes later they keep the last value they
        // had.
        if (snapshot.exists()) subject.onNext(self->read(snapshot.data(), projectId));
      },
      onNetworkQueue());
  // The mapping is done after the subject, so a project marked deleted turns into none and comes
  // back if the mark is taken away.
  auto stream = subject.asObservable().map([](const Optional& p) -> Optional {
    if (p && p->isDeleted) return std::nullopt;
    return p;
  });
  identifiableEntityObservables.emplace(projectId, stream);
  return stream;
}

// The read starts on subscription and is repeated for each one; nothing is cached.
rx::Single<std::optional<ProjectViewModel>> ProjectProvider::fetchProject(const std::string& projectId) {
  using Optional = std::optional<ProjectViewModel>;
  std::weak_ptr<ProjectProvider> weak = weak_from_this();
  return rx::Single<Optional>::create([weak, projectId](rx::SingleObserver<Optional> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();
    if (isBlank(projectId)) {
      observer.onSuccess(std::nullopt);
      return rx::Disposable();
    }
    self->reference->mainCollection().document(projectId).getDocument(
        docdb::Source::Default,
        [weak, observer, projectId](const docdb::DocumentSnapshot& snapshot, const docdb::Status& status) {
          // A failed read is reported even when the provider is gone. Converting the record does
          // need the provider, so without it the answer is none, as for a missing document.
          auto provider = weak.lock();
          if (!status.ok()) {
            observer.onError(std::make_exception_ptr(TavrineError::cannotReadProject(storeFailureText(status))));
            return;
          }
          if (!provider || !snapshot.exists()) {
            observer.onSuccess(std::nullopt);
            return;
          }
          auto project = provider->read(snapshot.data(), projectId);
          observer.onSuccess(project.isDeleted ? Optional() : Optional(std::move(project)));
        },
        self->onNetworkQueue());
    // The read is not cancelled when the subscriber leaves; there is nothing to dispose.
    return rx::Disposable();
  });
}

// Replaces the whole document and answers with the project as passed in, not as read back.
rx::Single<ProjectViewModel> ProjectProvider::writeRecord(const ProjectViewModel& project) {
  std::weak_ptr<ProjectProvider> weak = weak_from_this();
  return rx::Single<ProjectViewModel>::create([weak, project](rx::SingleObserver<ProjectViewModel> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();
    // An exception while the record is built or handed over becomes an error event of the same
    // kind as a failed write, so callers have one path to handle.
    try {
      // The whole document: keys missing from the map are removed.
      self->reference->mainCollection().document(project.id).setData(
          project.toDbModel().toDictionary(), false,
          [observer, project](const docdb::Status& status) {
            if (status.ok())
              observer.onSuccess(project);
            else
              observer.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateProject(storeFailureText(status))));
          },
          self->onNetworkQueue());
    } catch (const std::exception& e) {
      observer.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateProject(e.what())));
    }
    return rx::Disposable();
  });
}

// Runs as a chain: upload the new icon, cache it, delete the replaced one, then write the record.
// An error in the upload or the remote deletion that outlasts its retries ends the chain before
// the write.
rx::Single<ProjectViewModel> ProjectProvider::save(const ProjectViewModel& project) {
  // Equal dates mark a project that was never changed. Whoever edits one must move modifiedDate
  // first: a project whose modifiedDate is five seconds past its creationDate counts as an edit.
  const bool isNew = project.creationDate == project.modifiedDate;
  // An edit touches icon files only when it carries both the old path and a new image reference.
  const bool replacesIcon = !isNew && project.previousIconRelativePath && project.temporaryIconReference;
  const bool uploads = (isNew || replacesIcon) && project.temporaryIconReference &&
                       project.temporaryIconReference->image && !isBlank(project.iconRelativePath);
  // Nothing to do with files, so the record is written straight away.
  if (!isNew && !replacesIcon) return writeRecord(project);

  const std::string previousPath = project.previousIconRelativePath.value_or("");
  // Both paths name files in the storage, one to write and one to delete, so both are checked
  // before either step runs. An empty path means no icon and passes.
  for (const std::string* path : {&project.iconRelativePath, &previousPath}) {
    if (!path->empty() && !isSafeIconPath(*path))
      return rx::Single<ProjectViewModel>::error(
          std::make_exception_ptr(TavrineError::cannotCreateOrUpdateProject("unsafe icon path")));
  }
  auto storage = remoteFileStorage;
  auto files = fileCacher;
  // The chain starts as a finished step, so the code below is the same whether or not there is
  // anything to upload.
  auto start = rx::Single<bool>::just(true);
  if (uploads && storage) {
    const auto image = project.temporaryIconReference->image;
    const auto path = project.iconRelativePath;
    // The bytes the upload returns go into the local cache under the icon's path. The result of
    // caching is ignored, so the record is written whatever became of the local copy.
    start = storage->uploadProjectIcon(*image, path)
                .retry(kUploadAttempts)
                .observeOn(networkScheduler)
                .flatMap([files, path](const FileBytes& bytes) {
                  if (!files) return rx::Single<bool>::just(true);
                  return files->saveAndFailSilently(bytes, path).map([](const auto&) { return true; });
                });
  }
  // The replaced icon goes only once the new one is stored, so a failed
  // upload never leaves the record naming a removed file.
  if (replacesIcon && storage && *project.previousIconRelativePath != project.iconRelativePath) {
    // Reached only when the two paths differ. With one path for both, this deletion would remove
    // the icon just uploaded.
    const auto previous = *project.previousIconRelativePath;
    start = start.observeOn(networkScheduler).flatMap([storage, files, previous](bool) {
      return storage->deleteFile(previous).retry(kUploadAttempts).flatMap([files, previous](bool) {
        if (previous.empty() || !files) return rx::Single<bool>::just(true);
        return files->deleteCachedFile(previous).map([](bool) { return true; });
      });
    });
  }
  std::weak_ptr<ProjectProvider> weak = weak_from_this();
  auto scheduler = networkScheduler;
  // Written last, so that by the time others read the new path in the record, the upload has
  // finished.
  return start.observeOn(scheduler).flatMap([weak, project, scheduler](bool) {
    auto self = weak.lock();
    if (!self) return rx::Single<ProjectViewModel>::never();
    return self->writeRecord(project).observeOn(scheduler);
  });
}

// Writes only the given keys; what else the document holds stays as it is. The caller picks the
// kind of error through the failure function, and the answer is the project as passed in, without
// the merged values.
rx::Single<ProjectViewModel> ProjectProvider::mergeFields(const ProjectViewModel& project, docdb::Map fields,
                                                          TavrineError (*failure)(std::string)) {
  std::weak_ptr<ProjectProvider> weak = weak_from_this();
  return rx::Single<ProjectViewModel>::create(
      [weak, project, fields, failure](rx::SingleObserver<ProjectViewModel> observer) {
        auto self = weak.lock();
        if (!self) return rx::Disposable();
        try {
          self->reference->mainCollection().document(project.id).setData(
              fields, true,
              [observer, project, failure](const docdb::Status& status) {
                if (status.ok())
                  observer.onSuccess(project);
                else
                  observer.onError(std::make_exception_ptr(failure(storeFailureText(status))));
              },
              self->onNetworkQueue());
        } catch (const std::exception& e) {
          observer.onError(std::make_exception_ptr(failure(e.what())));
        }
        return rx::Disposable();
      });
}

// Marks the document and leaves the rest of it in place; the readers hide it by the mark. The date
// and author come from the project, so the caller must set them before the call.
rx::Single<ProjectViewModel> ProjectProvider::deleteRecord(const ProjectViewModel& project) {
  return mergeFields(project,
                     {{"modifiedDate", project.modifiedDate}, {"modifiedBy", project.modifiedBy}, {"isDeleted", true}},
                     &TavrineError::cannotDeleteProject);
}

rx::Single<ProjectViewModel> ProjectProvider::updateCounters(const ProjectViewModel& project) {
  // The modification date goes too, so readers of changes since their last sync see new counts.
  auto fields = project.toDbModel().countersDictionary();
  // Taken at the time of the write. The project given back still has its old modifiedDate.
  fields.emplace("modifiedDate", docdb::Timestamp::now());
  return mergeFields(project, std::move(fields), &TavrineError::cannotCreateOrUpdateProject);
}

// The new brief goes only into the document: the project in the answer keeps the brief it came
// with. Its modifiedDate and modifiedBy must be set by the caller.
rx::Single<ProjectViewModel> ProjectProvider::updateBrief(const ProjectViewModel& project, const std::string& brief) {
  return mergeFields(project,
                     {{"brief", brief}, {"modifiedBy", project.modifiedBy}, {"modifiedDate", project.modifiedDate}},
                     &TavrineError::cannotCreateOrUpdateProject);
}

rx::Single<bool> ProjectProvider::updateMilestoneInfo(const std::string& projectId,
                                                      const std::vector<ActiveMilestoneViewModel>& milestones) {
  // The list is written as one array, so an empty list of milestones stores an empty summary.
  docdb::Array summary;
  for (const auto& m : milestones) summary.emplace_back(m.toDbModel().toDictionary());
  // mergeFields uses only the id of the project and hands it back, so a blank one with the id set
  // is enough; the last step turns it into a plain true.
  ProjectViewModel target;
  target.id = projectId;
  // The modification date goes too (now), so readers of changes since their last sync see the summary.
  return mergeFields(target, {{"milestoneInfo", std::move(summary)}, {"modifiedDate", docdb::Timestamp::now()}},
                     &TavrineError::cannotUpdateMilestoneDesignation)
      .map([](const ProjectViewModel&) { return true; });
}

}  // namespace tavrine
