/*
 * Produces the notice that the open project was taken away, with the name of the person behind it.
 * projectsTakenAway merges two sources of loss, memberships that stop granting the project and a
 * record marked deleted, and hands each loss to takenAwayBy to find the name. Meanwhile each
 * selected project goes through learnRemovers, which fills a shared RemoverNames book ahead of
 * need; takenAwayBy looks there before it asks the store. Callbacks of the database share the book
 * with its readers, so its mutex is held for each access.
 */
#include "Tavrine/app/RemovalNotice.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "AccessRules/AccessRules.h"
#include "Tavrine/users/StoredReads.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/shared/PersonName.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/ListenerRegistration.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// Gives back a copy, so the caller keeps no reference into the map once the lock is released.
std::string RemoverNames::name(const std::string& id) {
  platform::MutexLock lock(mutex);
  auto it = names.find(id);
  return it == names.end() ? std::string() : it->second;
}

// Works in two reads, one after the other: the organisation's memberships, then the account names
// of those who administer the project. Names are added to the book and never cleared, so those
// learnt for an earlier project stay available.
void learnRemovers(const std::shared_ptr<platform::docdb::Database>& db, const ProjectViewModel& project,
                   const std::shared_ptr<RemoverNames>& book) {
  if (!db || project.id.empty() || project.organizationId.empty()) return;
  {
    platform::MutexLock lock(book->mutex);
    if (book->project == project.id) return;
    // Claimed before the read starts, so that the same project selected again in the meantime
    // returns above and starts no second read.
    book->project = project.id;
  }
  // The pending callback holds the database weakly, so it does not keep it alive; if the database
  // is gone by then, the read is given up.
  std::weak_ptr<platform::docdb::Database> weak = db;
  db->collection("membership")
      .whereField("orgId", platform::docdb::FilterOp::Equal, project.organizationId)
      .getDocuments(platform::docdb::Source::Default, [weak, book, project](const platform::docdb::QuerySnapshot& snapshot,
                                                                            const platform::docdb::Status& status) {
        auto db = weak.lock();
        if (!db) return;
        if (!status.ok()) {
          // Read again at the next selection.
          platform::MutexLock lock(book->mutex);
          // The claim may be another project's by now: if P's read fails after Q was selected,
          // clearing it would make Q be read again for nothing.
          if (book->project == project.id) book->project.clear();
          return;
        }
        std::vector<std::string> ids;
        for (const auto& doc : snapshot.documents.all()) {
          const auto m = MembershipDbModel::initFromDictionary(doc.data());
          if (m.isDeleted || m.userId.empty()) continue;
          // Those who could have removed the member: who sets the project's members.
          const access::Membership held{m.orgId, m.projectId, m.role, {}};
          // Each membership is judged alone, as a span of one, so the answer belongs to this user.
          // For project P, an owner of the organisation or a developer of P counts, a developer of
          // project Q does not.
          if (access::administers(std::span(&held, 1), project.organizationId, project.id)) ids.push_back(m.userId);
        }
        readAccountNames(db, std::move(ids), [book](std::map<std::string, std::string> names) {
          platform::MutexLock lock(book->mutex);
          // An empty name is skipped, so it never overwrites one already known.
          for (auto& [id, name] : names)
            if (!name.empty()) book->names.insert_or_assign(id, std::move(name));
        });
      });
}

// Whichever way the name is found, the stream gives one notice and then completes. The work splits
// in two: first the id of who made the change, then `named`, which turns that id into a name.
platform::rx::Observable<ProjectTakenAway> takenAwayBy(const std::shared_ptr<platform::docdb::Database>& db,
                                                       const ProjectAccessLoss& loss, const std::string& userId,
                                                       std::shared_ptr<RemoverNames> book) {
  return platform::rx::Observable<ProjectTakenAway>::create([db, loss, userId, book](platform::rx::AnyObserver<ProjectTakenAway> observer) {
    auto named = [observer, loss, userId, db, book](const std::string& by) {
      // A change by the user's own hand, or by nobody known, still gives a notice, with the name
      // left empty.
      if (by.empty() || by == userId || !db) {
        observer.onNext(ProjectTakenAway{loss.project.name, {}, loss.deleted});
        observer.onCompleted();
        return;
      }
      // Known from before the removal; read now, the record may be closed already.
      if (std::string known = book ? book->name(by) : std::string(); !known.empty()) {
        observer.onNext(ProjectTakenAway{loss.project.name, known, loss.deleted});
        observer.onCompleted();
        return;
      }
      // The texts are taken by position, in the order of the fields asked for: name[0] is the
      // first name, name[1] the last.
      readStoredTexts(db, "users/" + by, {"firstName", "lastName"}, [observer, loss](std::vector<std::string> name) {
        observer.onNext(ProjectTakenAway{loss.project.name, personDisplayName(name[0], name[1]), loss.deleted});
        observer.onCompleted();
      });
    };
    // The store is asked who changed the membership only when the loss does not say, as when the
    // membership has vanished from the list. A deletion carries no membership id, so it goes
    // straight to `named` even with an empty changedBy.
    if (!loss.changedBy.empty() || loss.membershipId.empty() || !db)
      named(loss.changedBy);
    else
      readStoredTexts(db, "membership/" + loss.membershipId, {"modifiedBy"},
               [named](std::vector<std::string> by) { named(by[0]); });
    return platform::rx::Disposable();
  });
}

platform::rx::Observable<ProjectRecordState> followedProjectRecord(const std::shared_ptr<platform::docdb::Database>& db,
                                                                  const std::string& projectId) {
  if (!db || projectId.empty()) return platform::rx::Observable<ProjectRecordState>::never();
  return platform::rx::Observable<ProjectRecordState>::create(
      [db, projectId](platform::rx::AnyObserver<ProjectRecordState> observer) {
        std::optional<platform::docdb::ListenerRegistration> listening;
        try {
          listening = db->document("projects/" + projectId)
                          .addSnapshotListener([observer](const platform::docdb::DocumentSnapshot& record,
                                                          const platform::docdb::Status& status) {
                            // A failed read or a missing document is passed over, so neither
                            // counts as a deletion; only the isDeleted mark does.
                            if (!status.ok() || !record.exists()) return;
                            const auto& data = record.data();
                            auto deleted = data.find("isDeleted");
                            auto by = data.find("modifiedBy");
                            ProjectRecordState state;
                            // A record without isDeleted, or with anything but true in it, counts
                            // as live.
                            state.deleted = deleted != data.end() && deleted->second == platform::docdb::Value(true);
                            state.live = !state.deleted;
                            if (by != data.end() && by->second.ifString()) state.modifiedBy = *by->second.ifString();
                            observer.onNext(state);
                          });
        } catch (const platform::docdb::DocdbError&) {  // not an id a path can hold
          // The subscriber gets a stream that stays silent, with neither an error nor a
          // completion.
          return platform::rx::Disposable::create();
        }
        return platform::rx::Disposable::create([listening]() mutable {
          if (listening) listening->remove();
        });
      });
}

// The filter on the user comes before the debounce, so a list of somebody else does not restart
// the wait. A list goes on only after 1500 ms without a newer one: an empty list followed 200 ms
// later by the full one causes no notice.
platform::rx::Observable<ProjectTakenAway> projectsTakenAway(
    const std::string& userId, const std::shared_ptr<platform::docdb::Database>& db,
    const std::function<platform::rx::Observable<std::vector<MembershipViewModel>>()>& memberships,
    const std::function<platform::rx::Observable<ProjectViewModel>()>& selectedProject,
    platform::rx::SchedulerPtr scheduler) {
  if (userId.empty()) return platform::rx::Observable<ProjectTakenAway>::never();
  // No second stream of the provider's: the settings' list, of this user only, once it holds.
  auto held = memberships()
                  .filter([userId](const std::vector<MembershipViewModel>& list) {
                    // One membership of another user drops the whole list. An empty list passes,
                    // since all_of is true for it, and so the loss of the last membership is
                    // noticed too.
                    return std::all_of(list.begin(), list.end(),
                                       [&](const MembershipViewModel& m) { return m.userId == userId; });
                  })
                  .debounce(std::chrono::milliseconds(1500), std::move(scheduler));
  auto removers = std::make_shared<RemoverNames>();
  // doOnNext runs before the project is passed on, so the names are asked for before the loss
  // watch sees the selection.
  auto selected = selectedProject().doOnNext(
      [db, removers](const ProjectViewModel& project) { learnRemovers(db, project, removers); });
  // The project open deleted by one who may: its record marked so, followed while it is open.
  auto deletions = projectDeleted(selectedProject(), [db](const ProjectViewModel& project) {
    return followedProjectRecord(db, project.id);
  });
  // flatMap, unlike flatMapLatest, lets a name lookup under way finish when another loss arrives,
  // so the earlier notice is not dropped.
  return platform::rx::merge(projectAccessLost(std::move(held), std::move(selected)), std::move(deletions))
      .flatMap([db, userId, removers](const ProjectAccessLoss& loss) { return takenAwayBy(db, loss, userId, removers); });
}

}  // namespace tavrine
