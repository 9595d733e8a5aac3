/*
 * Joins several live sources into one dashboard value, and hashes that value. Each grouping starts
 * a join of its projects, the organisation's tasks narrowed to the user's open work, its orders,
 * and a set of translated value keys. That set is worked out from the same narrowed tasks: they
 * are grouped by project, each project's keys are followed, and the per-project sets are united.
 * Keys saved here patch a project's set between full loads. The set starts out empty, so the join
 * waits for tasks and orders but not for keys.
 */
#include "Tavrine/modules/home/dashboard/ProjectsTasksAndOrdersWithinOrg.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "Tavrine/shared/HashCombine.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/Share.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;

// Keeps the order of the input, which matters because dashboard values compare their lists element
// by element.
std::vector<TaskViewModel> tasksWithOpenJobsFor(const std::vector<TaskViewModel>& tasks, const std::string& userId) {
  std::vector<TaskViewModel> kept;
  for (const auto& task : tasks)
    if (!task.closedDate && !task.openJobs(userId).empty()) kept.push_back(task);
  return kept;
}

namespace {

// The open jobs of the user in one project's tasks, by the values they ask for.
struct ProjectJobs {
  ProjectViewModel project;
  std::vector<TaskViewModel> tasks;
  // Being a set, it holds a value once even if two tasks ask for it, and it compares the same
  // whatever order the tasks came in.
  std::set<std::string> valueKeys;
};

// A project is listed only if at least one of its tasks has an open job of the user, so an empty
// result means there are no keys to follow.
std::vector<ProjectJobs> jobsByProject(const std::vector<ProjectViewModel>& projects,
                                       const std::vector<TaskViewModel>& tasks, const std::string& userId) {
  std::vector<ProjectJobs> out;
  for (const auto& project : projects) {
    // The first project with a given id wins; a repeat would have its keys followed twice.
    if (std::any_of(out.begin(), out.end(), [&](const ProjectJobs& p) { return p.project.id == project.id; })) continue;
    ProjectJobs jobs{project, {}, {}};
    for (const auto& task : tasks) {
      if (task.projectId != project.id) continue;
      jobs.tasks.push_back(task);
      for (const auto& job : task.openJobs(userId)) jobs.valueKeys.insert(job.valueKey());
    }
    if (!jobs.valueKeys.empty()) out.push_back(std::move(jobs));
  }
  return out;
}

// Decides whether the running key streams can be kept when the tasks arrive again. Only the
// project id, its key type and the wanted values count, in list order; a change in any other field
// does not restart the loads.
bool sameJobs(const std::vector<ProjectJobs>& a, const std::vector<ProjectJobs>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ProjectJobs& x, const ProjectJobs& y) {
    return x.project.id == y.project.id && x.project.keyType == y.project.keyType && x.valueKeys == y.valueKeys;
  });
}

// A project's keys: all of them (a load), or some saved here since.
struct KeysUpdate {
  std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys;
  // True replaces the project's whole result; false patches only the keys carried in this update.
  bool whole = false;
};

// The translated values of the user's open jobs, followed in each project's keys.
rx::Observable<TranslatedJobValues> translatedValuesOf(const std::vector<ProjectJobs>& byProject,
                                                       const std::string& userId, const DashboardSources& sources) {
  // With no project there would be no stream to combine, yet the outer join needs a value in this
  // slot, so the empty set is delivered directly.
  if (byProject.empty()) return rx::Observable<TranslatedJobValues>::just({});
  using Keys = std::vector<TranslationKeyViewModel>;
  std::vector<rx::Observable<TranslatedJobValues>> streams;
  for (const auto& jobs : byProject) {
    const bool assets = jobs.project.keyType == ProjectKeyType::localizableAssets;
    const std::string projectId = jobs.project.id;
    auto tasks = std::make_shared<const std::vector<TaskViewModel>>(jobs.tasks);
    // The value keys of the open jobs, by key id: what a key saved here may change.
    auto byKey = std::make_shared<std::map<std::string, std::vector<std::string>>>();
    for (const auto& task : jobs.tasks)
      for (const auto& job : task.openJobs(userId)) (*byKey)[job.keyId].push_back(job.valueKey());
    // The error is caught on the load alone, before the merge, so a failed load becomes an empty
    // whole update and locally saved keys are still followed afterwards.
    auto loads = sources.keysOfProject(jobs.project)
                     .map([](const Keys& keys) { return KeysUpdate{std::make_shared<const Keys>(keys), true}; })
                     .catchAndReturn(KeysUpdate{std::make_shared<const Keys>(), true});
    auto saved = rx::Observable<KeysUpdate>::never();
    if (sources.keysSavedHere)
      saved = sources.keysSavedHere()
                  .filter([projectId, byKey](const TranslationKeyViewModel& key) {
                    return key.projectId == projectId && byKey->count(key.id) > 0;
                  })
                  .map([](const TranslationKeyViewModel& key) {
                    return KeysUpdate{std::make_shared<const Keys>(Keys{key}), false};
                  });
    // The scan carries the project's current set from one update to the next. The empty set put in
    // front lets the combined stream emit before this project's keys have loaded.
    streams.push_back(rx::merge(loads, saved)
                          .scan(TranslatedJobValues{},
                                [tasks, userId, assets, byKey](const TranslatedJobValues& before, const KeysUpdate& update) {
                                  if (update.whole) return translatedJobValues(*tasks, userId, *update.keys, assets);
                                  TranslatedJobValues after = before;
                                  for (const auto& key : *update.keys) {
                                    // The key's values are taken out first and put back only if
                                    // they still count as translated. With a set of {a, b} and a
                                    // saved key that covers a, the set becomes {b}, then {a, b}
                                    // again if a is still translated. A deleted key stops after
                                    // the removal.
                                    for (const auto& valueKey : byKey->at(key.id)) after.erase(valueKey);
                                    if (key.isDeleted) continue;
                                    const auto now = translatedJobValues(*tasks, userId, {key}, assets);
                                    after.insert(now.begin(), now.end());
                                  }
                                  return after;
                                })
                          .startWith({}));
  }
  // Unites the latest set of every project, so one project's update leaves what the others
  // contributed in place.
  return rx::combineLatest(std::move(streams)).map([](const std::vector<TranslatedJobValues>& parts) {
    TranslatedJobValues all;
    for (const auto& part : parts) all.insert(part.begin(), part.end());
    return all;
  });
}

}  // namespace

rx::Observable<ProjectsTasksAndOrdersWithinOrg> projectsTasksAndOrders(rx::Observable<ProjectsUnderOrganization> groupings,
                                                                       UserViewModel signedInUser,
                                                                       DashboardSources sources) {
  using Lists = std::tuple<std::vector<ProjectViewModel>, std::vector<TaskViewModel>, std::vector<OrderViewModel>,
                           TranslatedJobValues>;
  auto scheduler = sources.networkScheduler;
  return groupings
      .flatMapLatest([sources, signedInUser](const ProjectsUnderOrganization& grouping) {
        const std::string userId = signedInUser.id;
        // Both the join and the translated values use these tasks. Sharing them keeps one
        // subscription to the source, and replaying the last list serves whichever of the two
        // subscribes later.
        auto tasks = sources.tasksOfOrganization(grouping.org.id)
                         .map([userId](const std::vector<TaskViewModel>& all) { return tasksWithOpenJobsFor(all, userId); })
                         .share(1);
        // Fills the fourth slot of the join when there is no key source; without a value there the
        // join would not emit.
        auto translated = rx::Observable<TranslatedJobValues>::just({});
        if (sources.keysOfProject) {
          const auto projects = grouping.projects;
          translated = tasks
                           .map([projects, userId](const std::vector<TaskViewModel>& open) {
                             return jobsByProject(projects, open, userId);
                           })
                           .distinctUntilChanged(sameJobs)
                           .flatMapLatest([userId, sources](const std::vector<ProjectJobs>& byProject) {
                             return translatedValuesOf(byProject, userId, sources);
                           })
                           .distinctUntilChanged();
        }
        return rx::combineLatest(rx::Observable<std::vector<ProjectViewModel>>::just(grouping.projects), tasks,
                                 sources.ordersOfOrganization(grouping.org.id), translated);
      })
      .observeOn(scheduler)
      .map([signedInUser](const Lists& lists) {
        return ProjectsTasksAndOrdersWithinOrg{std::get<0>(lists), std::get<1>(lists), std::get<2>(lists),
                                               signedInUser, std::get<3>(lists)};
      });
}

}  // namespace tavrine

// Must follow the same five members as operator==, so that equal values hash equally. Each list's
// size goes in before its elements, which marks where one list ends and the next begins: one
// project and no tasks feeds in different sizes than no projects and one task.
std::size_t std::hash<tavrine::ProjectsTasksAndOrdersWithinOrg>::operator()(
    const tavrine::ProjectsTasksAndOrdersWithinOrg& value) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, value.projects.size());
  for (const auto& p : value.projects) tavrine::hashCombine(h, std::hash<tavrine::ProjectViewModel>()(p));
  tavrine::hashCombine(h, value.allTasks.size());
  for (const auto& t : value.allTasks) tavrine::hashCombine(h, std::hash<tavrine::TaskViewModel>()(t));
  tavrine::hashCombine(h, value.allOrders.size());
  for (const auto& o : value.allOrders) tavrine::hashCombine(h, std::hash<tavrine::OrderViewModel>()(o));
  tavrine::hashCombine(h, std::hash<tavrine::UserViewModel>()(value.signedInUser));
  tavrine::hashCombine(h, value.translatedJobValues.size());
  for (const auto& v : value.translatedJobValues) tavrine::hashCombine(h, std::hash<std::string>()(v));
  return h;
}
