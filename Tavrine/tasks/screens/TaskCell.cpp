/*
 * Extends the shared entity card with a task's status, up to four assignee rows, a count of the
 * rest and a coloured date line. The constructor creates these widgets once and slots them into
 * the base card's column; configure then refills them for whichever task the card shows. Assignee
 * rows are driven without a delegate, so here they inform and do not act. The two text helpers
 * derive the status title and the scope line from the task alone.
 */
#include "Tavrine/tasks/screens/TaskCell.h"

#include <QPushButton>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>
#include <set>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/tasks/screens/TaskAssigneeView.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/ui/CollectionView.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {
QString taskCellQs(const std::string& s) { return QString::fromStdString(s); }

// The member of an assignment as the assignee row shows it.
ProjectMemberViewModel rowMember(const MemberLiteViewModel& lite) {
  // Starts from an empty member, so fields the light model does not carry keep their defaults. The
  // avatar bytes are copied, and a missing avatar leaves them empty, which the row shows as no
  // image.
  auto member = ProjectMemberViewModel::initEmpty();
  member.id = lite.memberId;
  member.userId = lite.userId;
  member.firstName = lite.firstName;
  member.lastName = lite.lastName;
  member.isSignedInUser = lite.isSignedInUser;
  member.isDeleted = lite.isExMember;
  if (lite.avatar) member.avatar.assign(lite.avatar->begin(), lite.avatar->end());
  return member;
}
}  // namespace

std::string taskStatusTitle(OrderStatus status) {
  switch (status) {
    case OrderStatus::completed: return localized("completed");
    case OrderStatus::notStarted: return localized("not_started");
    case OrderStatus::inProgress: return localized("in_progress");
    case OrderStatus::closed: return localized("closed");
    // Any other status reads as not available, so the card still has a text for it.
    default: return localized("not_available");
  }
}

std::string taskScopeText(const TaskViewModel& task) {
  // Each key and each language once, however many jobs and assignees they have.
  std::set<std::string> keys, languages;
  // Keys come from the jobs and languages from the assignments, so the two counts can differ in
  // source. Six jobs on three keys for two people, both in German, give 3 keys and 1 language.
  for (const auto& [id, job] : task.jobs) keys.insert(job.keyId);
  for (const auto& a : task.assignments) languages.insert(a.language.localeId);
  return localizedFormat("number_of_keys", {static_cast<int>(keys.size())}) + ", " +
         localizedFormat("number_of_languages", {static_cast<int>(languages.size())});
}

TaskCell::TaskCell(QWidget* parent) : EntityCard(EntityType::task, parent) {
  cardImage->hide();
  // The base card's title and subtitle get task names here: both pointers lead to the same labels,
  // so no second label is created.
  taskName = cardTitle;
  QFont bold = taskName->font();
  bold.setBold(true);
  taskName->setFont(bold);
  taskScope = cardSubtitle;
  // The cast relies on the base card using a vertical box layout for its background.
  auto* column = static_cast<QVBoxLayout*>(cardBackground->layout());
  const int at = column->count() - 1;  // before the closing stretch
  auto* statusLine = new QHBoxLayout;
  currentStatus = new TavrineLabel(cardBackground);
  currentStatus->setTextFormat(Qt::PlainText);
  overallProgress = new QProgressBar(cardBackground);
  overallProgress->hide();
  statusLine->addWidget(currentStatus);
  statusLine->addWidget(overallProgress);
  statusLine->addStretch(1);
  column->insertLayout(at, statusLine);
  assignedToTitle = new TavrineLabel(cardBackground);
  assignedToTitle->setTextFormat(Qt::PlainText);
  assignedToTitle->setForegroundRole(QPalette::PlaceholderText);
  column->insertWidget(at + 1, assignedToTitle);
  for (std::size_t i = 0; i < assigneesStackView.size(); ++i) {
    assigneesStackView[i] = new TaskAssigneeView(cardBackground);
    assigneesStackView[i]->hide();
    column->insertWidget(at + 2 + static_cast<int>(i), assigneesStackView[i]);
  }
  plusNMore = new TavrineLabel(cardBackground);
  plusNMore->setTextFormat(Qt::PlainText);
  plusNMore->setForegroundRole(QPalette::PlaceholderText);
  // The offset 6 is the status line, the title and four rows; it must change with the size of
  // assigneesStackView.
  column->insertWidget(at + 6, plusNMore);
  column->addSpacing(scaledPoints(4));
  dueDataContainer = new TavrineView(cardBackground);
  dueDataContainer->setCornerRadius(6);
  auto* dueLine = new QHBoxLayout(dueDataContainer);
  dueLine->setContentsMargins(scaledPoints(8), scaledPoints(4), scaledPoints(8), scaledPoints(4));
  calendarImage = new ImageView(dueDataContainer, scaledPoints(16));
  dueDataTitle = new TavrineLabel(dueDataContainer);
  dueDataTitle->setTextFormat(Qt::PlainText);
  dueLine->addWidget(calendarImage);
  dueLine->addWidget(dueDataTitle, 1);
  // Added after the stretch, so the date line keeps to the bottom of a card taller than its
  // content.
  column->addWidget(dueDataContainer);
}

void TaskCell::configure(const TaskViewModel& task, const UiState& state,
                         std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  const OrderStatus status = task.status();
  taskName->setText(taskCellQs(task.name));
  taskScope->setText(taskCellQs(taskScopeText(task)));
  taskScope->show();
  currentStatus->setText(taskCellQs(taskStatusTitle(status)));
  overallProgress->hide();
  currentStatus->show();
  assignedToTitle->setText(taskCellQs(localized("assigned_to")));
  const auto count = task.assignments.size();
  // The subtraction is reached just for 5 or more, so the unsigned count cannot wrap. Five
  // assignees show four rows and "1 more"; four show no such line.
  plusNMore->setText(count < 5 ? QString() : taskCellQs(localizedFormat("plus_n_more", {static_cast<int>(count - 4)})));
  plusNMore->setVisible(count >= 5);
  for (std::size_t i = 0; i < assigneesStackView.size(); ++i) {
    auto& row = assigneesStackView[i];
    // Rows beyond the assignments are hidden, since the card may have shown a task with more of
    // them before.
    if (i >= count) {
      row->hide();
      continue;
    }
    const auto& assignment = task.assignments[i];
    TaskAssigneeAction action;
    if (status == OrderStatus::inProgress) {
      // Progress is looked up by language, so two assignees of one language show the same value. A
      // language with no entry, or with 0, reads as not started rather than as an empty bar.
      const auto found = task.currentProgressDictionary.find(assignment.language.localeId);
      if (found != task.currentProgressDictionary.end() && found->second != 0)
        action = {TaskAssigneeAction::Kind::showProgressBar, found->second, {}};
      else
        action = {TaskAssigneeAction::Kind::showProgressText, 0, localized("not_started")};
    } else {
      // Outside progress the rows repeat the task's own status in place of a figure per language.
      action = {TaskAssigneeAction::Kind::showProgressText, 0, taskStatusTitle(status)};
    }
    row->configure(rowMember(assignment.member), false, assignment.language.localizedNameAndCountry, action,
                   nullptr);
    row->show();
  }
  dueDataTitle->setText(taskCellQs(task.statusDescription()));
  // Not started and in progress count as open and get white on blue; other statuses get grey on
  // the disabled colour. Text, icon and background all follow this one flag.
  const bool open = status == OrderStatus::notStarted || status == OrderStatus::inProgress;
  const QColor text = open ? QColor(Qt::white) : kitColor("color_dark_gray_text");
  dueDataTitle->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
  calendarImage->setImageName("icon_task_calendar");
  calendarImage->setTintColor(text);
  dueDataContainer->setBackgroundColor(kitColor(open ? "color_primary_blue" : "color_disabled_background"));
  dueDataContainer->applyStyle();
  configureCard(platform::ui::AnyHashable(task), state, std::move(newDelegate));
  viewModel = task;
}

void TaskCell::prepareForReuse() {
  EntityCard::prepareForReuse();
  currentStatus->clear();
  assignedToTitle->clear();
  dueDataTitle->clear();
  plusNMore->clear();
  // The rows are reset as well as hidden, so none keeps the previous task's member.
  for (auto& row : assigneesStackView) {
    row->reset();
    row->hide();
  }
}

}  // namespace tavrine
