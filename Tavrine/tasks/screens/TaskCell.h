#pragma once
// The card of one task in the task list: its name, its scope (keys and languages),
// its status, up to four assignees with their language and progress, how many more
// there are, and a coloured status-date line. A click opens the task; the context
// menu offers inspect, edit and delete, or remove, as every settings card. GUI thread.

#include <QPointer>
#include <array>
#include <optional>

#include "Tavrine/settings/screens/EntityCard.h"
#include "Tavrine/tasks/TaskViewModel.h"

class QProgressBar;

namespace tavrine {

class TaskAssigneeView;

// The localized title of a task's status ("completed", "not_started", ...).
std::string taskStatusTitle(OrderStatus status);
// "n keys, m languages": distinct keys among the jobs, and the assignments.
std::string taskScopeText(const TaskViewModel& task);

class TaskCell : public EntityCard {
  Q_OBJECT
 public:
  explicit TaskCell(QWidget* parent = nullptr);

  QPointer<TavrineLabel> taskName;
  QPointer<TavrineLabel> taskScope;
  QPointer<TavrineLabel> currentStatus;
  QPointer<QProgressBar> overallProgress;
  QPointer<TavrineLabel> assignedToTitle;
  QPointer<TavrineLabel> dueDataTitle;
  QPointer<ImageView> calendarImage;
  QPointer<TavrineView> dueDataContainer;
  std::array<QPointer<TaskAssigneeView>, 4> assigneesStackView;
  QPointer<TavrineLabel> plusNMore;
  std::optional<TaskViewModel> viewModel;

  void configure(const TaskViewModel& task, const UiState& state, std::weak_ptr<EntityInteractionDelegate2> delegate);
  void prepareForReuse() override;
};

}  // namespace tavrine
