#pragma once
// One assignee row of a task: the member, the language assigned, and what
// the row's right-hand side shows or offers. The review form supplies these
// rows, TaskAssigneeView shows them and reports back through the delegate. Plain values.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct TaskAssigneeAction {
  enum class Kind { showProgressBar, showProgressText, notifyAssignee, startTask, none };
  Kind kind = Kind::none;
  double fraction = 0;  // showProgressBar
  std::string text;     // showProgressText

  static TaskAssigneeAction of(Kind kind) { return {kind, 0, {}}; }
  friend bool operator==(const TaskAssigneeAction&, const TaskAssigneeAction&) = default;
};

struct TaskAssigneeViewModel {
  ProjectMemberViewModel assignee;
  std::string assignmentName;
  TaskAssigneeAction action;
  friend bool operator==(const TaskAssigneeViewModel&, const TaskAssigneeViewModel&) = default;
};

// An assignee row's action button was pressed.
class NotifyTaskAssigneeDelegate {
 public:
  virtual ~NotifyTaskAssigneeDelegate() = default;
  virtual void didRequestTaskAction(const ProjectMemberViewModel& member, const TaskAssigneeAction& action) = 0;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TaskAssigneeViewModel> {
  std::size_t operator()(const tavrine::TaskAssigneeViewModel& row) const {
    std::size_t seed = std::hash<tavrine::ProjectMemberViewModel>()(row.assignee);
    tavrine::hashCombine(seed, row.assignmentName);
    tavrine::hashCombine(seed, static_cast<int>(row.action.kind));
    tavrine::hashCombine(seed, row.action.text);
    return seed;
  }
};
