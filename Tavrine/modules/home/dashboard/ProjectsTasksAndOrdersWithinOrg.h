#pragma once
// What the home dashboard is built from: the projects of the selected
// organisation that the signed-in user reaches, the organisation's tasks with
// open work for that user, its orders, the user, and which values of the
// user's open jobs the keys hold translated. Values are equal when all five
// are equal, lists element by element in order.
//
// projectsTasksAndOrders follows the organisation-and-projects groupings: for
// each one it joins the projects with the organisation's tasks and orders,
// emitting once all three have delivered and again whenever one does; a newer
// grouping replaces the previous join. The keys of each project with open
// jobs of the user are followed while its jobs stay the same; until they have
// loaded (or when they cannot be read) no value counts as translated. Values
// arrive on networkScheduler.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/organizations/ProjectsUnderOrganization.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/tasks/TaskValues.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

struct ProjectsTasksAndOrdersWithinOrg {
  std::vector<ProjectViewModel> projects;
  std::vector<TaskViewModel> allTasks;
  std::vector<OrderViewModel> allOrders;
  UserViewModel signedInUser;
  TranslatedJobValues translatedJobValues;
  friend bool operator==(const ProjectsTasksAndOrdersWithinOrg&, const ProjectsTasksAndOrdersWithinOrg&) = default;
};

// The tasks the home screen keeps: not closed, with a job of the user not yet completed.
std::vector<TaskViewModel> tasksWithOpenJobsFor(const std::vector<TaskViewModel>& tasks, const std::string& userId);

struct DashboardSources {
  // Every task, and every order, of the organisation with this id.
  std::function<platform::rx::Observable<std::vector<TaskViewModel>>(const std::string& orgId)> tasksOfOrganization;
  std::function<platform::rx::Observable<std::vector<OrderViewModel>>(const std::string& orgId)> ordersOfOrganization;
  platform::rx::SchedulerPtr networkScheduler;
  // The keys of a project, again as they change; none: no value counts as translated.
  std::function<platform::rx::Observable<std::vector<TranslationKeyViewModel>>(const ProjectViewModel&)> keysOfProject;
  // Each key this program saves (or soft-deletes), of any project, taken in between loads.
  std::function<platform::rx::Observable<TranslationKeyViewModel>()> keysSavedHere;
};

platform::rx::Observable<ProjectsTasksAndOrdersWithinOrg> projectsTasksAndOrders(
    platform::rx::Observable<ProjectsUnderOrganization> groupings, UserViewModel signedInUser, DashboardSources sources);

}  // namespace tavrine

template <>
struct std::hash<tavrine::ProjectsTasksAndOrdersWithinOrg> {
  std::size_t operator()(const tavrine::ProjectsTasksAndOrdersWithinOrg& value) const;
};
