#pragma once
// The factory's task and milestone screens: the task list with its wizard, review
// and language assignment, the milestones list with its form, and the date picker
// they share. Every call builds a new screen with a new adapter; the record
// providers are the factory's shared ones (TaskScreenBuilders.cpp).

#include <memory>

#include "Tavrine/modules/project/screens/ProjectActionViewController.h"

namespace tavrine {

class DIFactory;
class DateSelectionViewController;
class CreateTaskViewController;
class LangAssignmentViewController;
class ManageMilestonesViewController;
class ManageTasksViewController;
class ReviewTaskViewController;
class SaveTaskViewController;

std::shared_ptr<DateSelectionViewController> makeDateSelectionViewController(const DIFactory& factory);
std::shared_ptr<ManageMilestonesViewController> makeManageMilestonesViewController(
    const std::shared_ptr<DIFactory>& factory);

std::shared_ptr<CreateTaskViewController> makeCreateTaskViewController(const std::shared_ptr<DIFactory>& factory);
std::shared_ptr<ReviewTaskViewController> makeReviewTaskViewController(const std::shared_ptr<DIFactory>& factory);
std::shared_ptr<LangAssignmentViewController> makeLangAssignmentViewController(const std::shared_ptr<DIFactory>& factory);
std::shared_ptr<SaveTaskViewController> makeSaveTaskViewController(const DIFactory& factory);
// The task list; a task its assignee starts opens `keys` for that task.
std::shared_ptr<ManageTasksViewController> makeManageTasksViewController(
    const std::shared_ptr<DIFactory>& factory,
    std::function<std::shared_ptr<BaseViewController>(const std::optional<TaskViewModel>&)> keys);

// Adds the tasks and milestones cards' screens to the actions menu's factories
// (after the key list's, which a started task opens).
void addTaskScreens(const std::shared_ptr<DIFactory>& factory, ProjectActionViewController::Factories& made);

}  // namespace tavrine
