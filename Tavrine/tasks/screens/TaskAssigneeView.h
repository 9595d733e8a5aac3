#pragma once
// One assignee row of a task: the member's avatar and name, a note when the member
// is the signed-in user or has left, the language assigned, and on the right the
// member's progress (a bar or a text) or a button that notifies the assignee or
// starts the task. The review lists rows as TaskAssigneeCell; the task cards embed
// up to four views. A tap on the button travels view, cell, screen. GUI thread.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/tasks/adapters/TaskAssigneeRows.h"
#include "Tavrine/ui_kit/BaseCells.h"

class QProgressBar;

namespace tavrine {

class ImageView;
class TavrineButton2;
class TavrineLabel;
class TavrineView;

class TaskAssigneeView : public QWidget {
  Q_OBJECT
 public:
  explicit TaskAssigneeView(QWidget* parent = nullptr);

  QPointer<QWidget> contentView;
  QPointer<ImageView> avatarImage;
  QPointer<TavrineView> avatarContainer;
  QPointer<TavrineLabel> userName;
  QPointer<TavrineLabel> pastMemberOrYouIndicator;
  QPointer<TavrineLabel> assignedLanguage;
  QPointer<QWidget> cellSeparator;
  QPointer<TavrineLabel> progressDescription;
  QPointer<QProgressBar> progressView;
  QPointer<TavrineButton2> taskActionButton;

  std::optional<ProjectMemberViewModel> member;
  std::optional<TaskAssigneeAction> taskAction;
  NotifyTaskAssigneeDelegate* delegate = nullptr;  // not owned: the cell or screen outlives its rows

  // `namesGuests`: an anonymous member reads as a guest (the screen's name formatter).
  void configure(const ProjectMemberViewModel& member, bool namesGuests, const std::string& assignmentName,
                 const TaskAssigneeAction& action, NotifyTaskAssigneeDelegate* delegate);
  void reset();
  void didClickOnTaskActionButton();
};

class TaskAssigneeCell : public BaseCollectionViewCell, public NotifyTaskAssigneeDelegate {
  Q_OBJECT
 public:
  TaskAssigneeCell();
  QPointer<TaskAssigneeView> taskAssigneeView;
  std::weak_ptr<NotifyTaskAssigneeDelegate> delegate;

  void configure(const TaskAssigneeViewModel& row, std::weak_ptr<NotifyTaskAssigneeDelegate> screen);
  void awakeFromNib() override;
  void prepareForReuse() override;
  void didRequestTaskAction(const ProjectMemberViewModel& member, const TaskAssigneeAction& action) override;
};

}  // namespace tavrine
