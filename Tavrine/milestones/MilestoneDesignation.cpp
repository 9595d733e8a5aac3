/*
 * Works out how a saved milestone shifts a project's current and next designations, then stores
 * the outcome. changesDesignation only compares the milestone with the remembered ids and names,
 * while activeMilestonesAfter overwrites those same values, so the comparison has to come first.
 * The writer decides nothing itself: it stores the milestone and, if given, the project's list
 * exactly as handed in.
 */
#include "Tavrine/milestones/MilestoneDesignation.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "platform/docdb/WriteBatch.h"

namespace tavrine {

namespace docdb = platform::docdb;

namespace {

// Removes the first entry that matches; the others stay in their order.
template <typename Match>
void removeFirst(std::vector<ActiveMilestoneViewModel>& active, Match match) {
  const auto found = std::find_if(active.begin(), active.end(), match);
  // Without a match the list stays as it is; erasing end() would be undefined behaviour.
  if (found != active.end()) active.erase(found);
}

}  // namespace

bool changesDesignation(const MilestoneViewModel& milestone, const RememberedMilestones& remembered) {
  // A new name alone counts as a change, because the project's list carries its own copy of the
  // name. With N remembered as current under "Nine", saving it as "Nine b" gives true and saving
  // it as "Nine" gives false.
  switch (milestone.releaseStatus) {
    case MilestoneDesignation::current:
      return milestone.id != remembered.currentId || milestone.displayName() != remembered.currentName;
    case MilestoneDesignation::next:
      return milestone.id != remembered.nextId || milestone.displayName() != remembered.nextName;
    case MilestoneDesignation::none:
      return milestone.id == remembered.currentId || milestone.id == remembered.nextId;
  }
  // Reached only by a status value outside the three enumerators, since each case returns.
  return false;
}

std::vector<ActiveMilestoneViewModel> activeMilestonesAfter(const MilestoneViewModel& milestone,
                                                            std::vector<ActiveMilestoneViewModel> active,
                                                            RememberedMilestones& remembered,
                                                            const std::string& userId, const docdb::Timestamp& now) {
  const MilestoneDesignation status = milestone.releaseStatus;
  if (status == MilestoneDesignation::none) {
    if (milestone.id == remembered.currentId) {
      removeFirst(active, [](const auto& e) { return e.designation == MilestoneDesignation::current; });
      remembered.currentId.clear();
    }
    if (milestone.id == remembered.nextId) {
      removeFirst(active, [](const auto& e) { return e.designation == MilestoneDesignation::next; });
      remembered.nextId.clear();
    }
    return active;
  }
  const bool current = status == MilestoneDesignation::current;
  const MilestoneDesignation other = current ? MilestoneDesignation::next : MilestoneDesignation::current;
  // References into remembered let one path serve both designations; assigning through them
  // changes the caller's struct.
  std::string& ownId = current ? remembered.currentId : remembered.nextId;
  std::string& ownName = current ? remembered.currentName : remembered.nextName;
  std::string& otherId = current ? remembered.nextId : remembered.currentId;
  std::string& otherName = current ? remembered.nextName : remembered.currentName;
  ownId = milestone.id;
  ownName = milestone.displayName();
  // The milestone moves over from the other designation. If X goes from next to current while N is
  // current, X's next entry is removed here and N's entry further down, which leaves X alone as
  // current.
  if (milestone.id == otherId) {
    otherId.clear();
    otherName.clear();
    removeFirst(active, [&](const auto& e) { return e.id == milestone.id && e.designation == other; });
  }
  ActiveMilestoneViewModel entry{milestone.id, milestone.displayName(), status, now, userId};
  // Must run before the push: with no older entry of this status, the search would find and erase
  // the new one.
  removeFirst(active, [status](const auto& e) { return e.designation == status; });
  active.push_back(std::move(entry));
  return active;
}

MilestoneDesignationWriterImpl::MilestoneDesignationWriterImpl(std::shared_ptr<const TavrineDataReference> projects,
                                                               std::shared_ptr<const BatchWriteProvider> batches)
    : projects_(std::move(projects)), batches_(std::move(batches)) {}

platform::rx::Single<MilestoneViewModel> MilestoneDesignationWriterImpl::write(
    const MilestoneViewModel& milestone, bool merge, const std::optional<ProjectViewModel>& project,
    const std::string& userId) {
  // The callback holds its own shared pointers instead of the writer, so it can still run after
  // the writer is gone.
  auto projects = projects_;
  auto batches = batches_;
  return platform::rx::Single<MilestoneViewModel>::create(
      [projects, batches, milestone, merge, project, userId](platform::rx::SingleObserver<MilestoneViewModel> observer) {
        try {
          docdb::WriteBatch batch = batches->writeBatch();
          batch.setData(projects->subDocument(ProjectSubCollection::milestones, milestone.projectId, milestone.id),
                        milestone.toDbModel().toDictionary(), merge);
          if (project) {
            docdb::Array active;
            for (const auto& entry : project->milestoneInfo) active.emplace_back(entry.toDbModel().toDictionary());
            // Merged whatever `merge` says for the milestone, so that project fields not named
            // here survive.
            batch.setData(projects->document(project->id),
                          {{"milestoneInfo", std::move(active)},
                           {"modifiedDate", docdb::Timestamp::now()},
                           {"modifiedBy", userId}},
                          true);
          }
          batch.commit(logRefusedWrite);
        } catch (...) {
          // Covers what throws while the batch is built or committed. A later refusal goes to
          // logRefusedWrite and does not reach the observer.
          observer.onError(std::current_exception());
          return platform::rx::Disposable();
        }
        // Kept outside the try, so that an exception from the observer's success handler is not
        // followed by onError.
        observer.onSuccess(milestone);
        return platform::rx::Disposable();
      });
}

}  // namespace tavrine
