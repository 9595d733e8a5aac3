#pragma once
// How saving a milestone moves the project's current and next milestone: the
// remembered ids and names of the two, the test whether a saved milestone
// changes them, the project's list of active milestones afterwards, and the
// write that stores the milestone and that list together in one batch.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/projects/ActiveMilestone.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/Single.h"

namespace tavrine {

class BatchWriteProvider;
class TavrineDataReference;

// The project's current and next milestone as last seen.
struct RememberedMilestones {
  std::string currentId, currentName;
  std::string nextId, nextName;
  friend bool operator==(const RememberedMilestones&, const RememberedMilestones&) = default;
};

// Whether the milestone, by its release status, takes or gives up a designation.
bool changesDesignation(const MilestoneViewModel& milestone, const RememberedMilestones& remembered);

// The project's active milestones after the milestone was saved with its
// release status; updates `remembered` the same way. A current (next)
// milestone replaces the first entry of its designation with a new one at the
// end, and leaves the other designation when it held it; none gives up
// whichever designation the milestone held (the remembered names stay).
std::vector<ActiveMilestoneViewModel> activeMilestonesAfter(const MilestoneViewModel& milestone,
                                                            std::vector<ActiveMilestoneViewModel> active,
                                                            RememberedMilestones& remembered,
                                                            const std::string& userId,
                                                            const platform::docdb::Timestamp& now);

// Writes a milestone and, when a project is given, merges the project's
// "milestoneInfo" with its modification date and author, in one batch.
class MilestoneDesignationWriter {
 public:
  virtual ~MilestoneDesignationWriter() = default;
  virtual platform::rx::Single<MilestoneViewModel> write(const MilestoneViewModel& milestone, bool merge,
                                                         const std::optional<ProjectViewModel>& project,
                                                         const std::string& userId) = 0;
};

// Over the projects collection. The batch is applied locally at once and sent
// when the connection allows; a write the server refuses is logged.
class MilestoneDesignationWriterImpl : public MilestoneDesignationWriter {
 public:
  MilestoneDesignationWriterImpl(std::shared_ptr<const TavrineDataReference> projects,
                                 std::shared_ptr<const BatchWriteProvider> batches);
  platform::rx::Single<MilestoneViewModel> write(const MilestoneViewModel& milestone, bool merge,
                                                 const std::optional<ProjectViewModel>& project,
                                                 const std::string& userId) override;

 private:
  std::shared_ptr<const TavrineDataReference> projects_;
  std::shared_ptr<const BatchWriteProvider> batches_;
};

}  // namespace tavrine
