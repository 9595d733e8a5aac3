/*
 * Builds the dashboard's value from three sources: the projects of the latest grouping, the
 * signed-in user's open tasks in that organisation, and its orders. Each grouping starts a new
 * join that replaces the one before, and each later change of tasks or orders delivers a new whole
 * value. The hash walks the same lists in order.
 */
#include "Tavrine/organizations/dashboard/ProjectsTasksAndOrdersWithinOrg.h"

#include <tuple>

#include "Tavrine/shared/HashCombine.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;

// Judges openness for the given user, so a task with open jobs of other people alone is dropped.
// Order is kept.
std::vector<TaskViewModel> tasksWithOpenJobsFor(const std::vector<TaskViewModel>& tasks, const std::string& userId) {
  std::vector<TaskViewModel> kept;
  for (const auto& task : tasks)
    if (!task.closedDate && !task.openJobs(userId).empty()) kept.push_back(task);
  return kept;
}

rx::Observable<ProjectsTasksAndOrdersWithinOrg> projectsTasksAndOrders(rx::Observable<ProjectsUnderOrganization> groupings,
                                                                       UserViewModel signedInUser,
                                                                       DashboardSources sources) {
  using Lists = std::tuple<std::vector<ProjectViewModel>, std::vector<TaskViewModel>, std::vector<OrderViewModel>>;
  auto scheduler = sources.networkScheduler;
  return groupings
      .flatMapLatest([sources, signedInUser](const ProjectsUnderOrganization& grouping) {
        const std::string userId = signedInUser.id;
        auto tasks = sources.tasksOfOrganization(grouping.org.id).map(
            [userId](const std::vector<TaskViewModel>& all) { return tasksWithOpenJobsFor(all, userId); });
        // The fixed projects are wrapped in a one-value stream, so the join first delivers once
        // tasks and orders have both arrived. Afterwards a change in either is combined with the
        // latest of the other.
        return rx::combineLatest(rx::Observable<std::vector<ProjectViewModel>>::just(grouping.projects), tasks,
                                 sources.ordersOfOrganization(grouping.org.id));
      })
      .observeOn(scheduler)
      .map([signedInUser](const Lists& lists) {
        return ProjectsTasksAndOrdersWithinOrg{std::get<0>(lists), std::get<1>(lists), std::get<2>(lists),
                                               signedInUser};
      });
}

}  // namespace tavrine

std::size_t std::hash<tavrine::ProjectsTasksAndOrdersWithinOrg>::operator()(
    const tavrine::ProjectsTasksAndOrdersWithinOrg& value) const {
  std::size_t h = 0;
  // Each list is preceded by its size, which separates it from the next.
  tavrine::hashCombine(h, value.projects.size());
  for (const auto& p : value.projects) tavrine::hashCombine(h, std::hash<tavrine::ProjectViewModel>()(p));
  tavrine::hashCombine(h, value.allTasks.size());
  for (const auto& t : value.allTasks) tavrine::hashCombine(h, std::hash<tavrine::TaskViewModel>()(t));
  tavrine::hashCombine(h, value.allOrders.size());
  for (const auto& o : value.allOrders) tavrine::hashCombine(h, std::hash<tavrine::OrderViewModel>()(o));
  tavrine::hashCombine(h, std::hash<tavrine::UserViewModel>()(value.signedInUser));
  return h;
}
