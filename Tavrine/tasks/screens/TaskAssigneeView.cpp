/*
 * Lays out one assignee row and fills it from a member, a language name and an action, where the
 * action's kind decides which of the bar, the text and the button on the right is seen. The view
 * keeps copies of the member and the action, so a later click can hand both to its delegate. In a
 * list the delegate is the enclosing TaskAssigneeCell, which passes the request to a weakly held
 * screen. Reused cells go through reset, which drops the kept member, action and delegate before
 * the next configure.
 */
#include "Tavrine/tasks/screens/TaskAssigneeView.h"

#include <QPushButton>
#include <QHBoxLayout>
#include <QImage>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/ui/CollectionView.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TaskAssigneeView::TaskAssigneeView(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  contentView = new QWidget(this);
  outer->addWidget(contentView);
  auto* line = new QHBoxLayout(contentView);
  line->setContentsMargins(0, scaledPoints(4), 0, scaledPoints(4));
  line->setSpacing(scaledPoints(8));
  avatarContainer = new TavrineView(contentView);
  auto* avatarBox = new QVBoxLayout(avatarContainer);
  avatarBox->setContentsMargins(0, 0, 0, 0);
  const int side = scaledPoints(30);
  avatarImage = new ImageView(avatarContainer, side);
  avatarBox->addWidget(avatarImage);
  avatarContainer->setFixedSize(side, side);
  // Half the side as radius makes the square avatar a circle: a side of 30 gets a radius of 15.
  avatarContainer->setCornerRadius(side / 2.0);
  avatarContainer->applyStyle();
  line->addWidget(avatarContainer);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  auto* nameLine = new QHBoxLayout;
  nameLine->setSpacing(scaledPoints(4));
  userName = new TavrineLabel(contentView);
  userName->setTextFormat(Qt::PlainText);
  pastMemberOrYouIndicator = new TavrineLabel(contentView);
  pastMemberOrYouIndicator->setTextFormat(Qt::PlainText);
  pastMemberOrYouIndicator->setForegroundRole(QPalette::PlaceholderText);
  nameLine->addWidget(userName);
  nameLine->addWidget(pastMemberOrYouIndicator);
  nameLine->addStretch(1);
  names->addLayout(nameLine);
  assignedLanguage = new TavrineLabel(contentView);
  assignedLanguage->setTextFormat(Qt::PlainText);
  assignedLanguage->setForegroundRole(QPalette::PlaceholderText);
  names->addWidget(assignedLanguage);
  line->addLayout(names, 1);
  progressDescription = new TavrineLabel(contentView);
  progressDescription->setTextFormat(Qt::PlainText);
  progressDescription->hide();
  line->addWidget(progressDescription);
  progressView = new QProgressBar(contentView);
  // Whole thousandths, because QProgressBar counts in integers; configure scales the fraction to
  // match.
  progressView->setRange(0, 1000);
  progressView->setTextVisible(false);
  progressView->setFixedWidth(scaledPoints(90));
  progressView->hide();
  line->addWidget(progressView);
  taskActionButton = new TavrineButton2(contentView);
  taskActionButton->hide();
  // Connected once for the view's life; what a click means is read from the stored member and
  // action at that moment, so configure need not reconnect.
  connect(taskActionButton, &QPushButton::clicked, this, [this] { didClickOnTaskActionButton(); });
  line->addWidget(taskActionButton);
  cellSeparator = new QWidget(this);
  cellSeparator->setFixedHeight(1);
  cellSeparator->setAutoFillBackground(true);
  cellSeparator->setBackgroundRole(QPalette::Midlight);
  outer->addWidget(cellSeparator);
}

void TaskAssigneeView::configure(const ProjectMemberViewModel& m, bool namesGuests, const std::string& assignmentName,
                                 const TaskAssigneeAction& action, NotifyTaskAssigneeDelegate* newDelegate) {
  QImage avatar;
  // Bytes that do not decode leave the image null, so a broken avatar ends in clearImage just as a
  // missing one does.
  if (!m.avatar.empty()) avatar.loadFromData(m.avatar.data(), static_cast<int>(m.avatar.size()));
  if (avatar.isNull())
    avatarImage->clearImage();
  else
    avatarImage->setImage(avatar);
  // Guests are named so just when the caller asks for it: the cell passes true, the task card
  // false.
  if (namesGuests && m.associatedUser.isAnonymous)
    userName->setText(qs(localized("title_guest_user")));
  else
    userName->setText(qs(personDisplayName(m.firstName, m.lastName)));
  // Being the signed-in user wins over having left, so a member who is both reads as "you".
  if (m.isSignedInUser)
    pastMemberOrYouIndicator->setText(qs(localized("you_in_paranthesis")));
  else if (m.isDeleted)
    pastMemberOrYouIndicator->setText(qs(localized("past_member_in_paranthesis")));
  else
    pastMemberOrYouIndicator->clear();
  assignedLanguage->setText(qs(assignmentName));
  using K = TaskAssigneeAction::Kind;
  // Visibility is set for all three on each call, so a row going from progress to a button does
  // not keep its old bar.
  progressView->setVisible(action.kind == K::showProgressBar);
  progressDescription->setVisible(action.kind == K::showProgressText);
  taskActionButton->setVisible(action.kind == K::notifyAssignee || action.kind == K::startTask);
  switch (action.kind) {
    // A fraction of 0.25 becomes 250 of the bar's 1000.
    case K::showProgressBar: progressView->setValue(static_cast<int>(action.fraction * 1000)); break;
    case K::showProgressText: progressDescription->setText(qs(action.text)); break;
    case K::notifyAssignee: taskActionButton->setText(qs(localized("title_notify"))); break;
    case K::startTask: taskActionButton->setText(qs(localized("title_start"))); break;
    case K::none: break;
  }
  // Each row's button says whose work it acts on: two rows' "Start" would sound alike.
  taskActionButton->setAccessibleName(taskActionButton->text() + QStringLiteral(" ") + userName->text() +
                                      (assignmentName.empty() ? QString() : QStringLiteral(", ") + qs(assignmentName)));
  // Stored last and by value: the click comes long after the caller's references may be gone.
  member = m;
  delegate = newDelegate;
  taskAction = action;
}

void TaskAssigneeView::reset() {
  avatarImage->clearImage();
  userName->clear();
  pastMemberOrYouIndicator->clear();
  assignedLanguage->clear();
  progressView->setValue(0);
  taskActionButton->hide();
  member.reset();
  delegate = nullptr;
  taskAction.reset();
}

void TaskAssigneeView::didClickOnTaskActionButton() {
  // A view that was reset, or configured without a delegate as on the task cards, ignores the
  // click.
  if (!member || !taskAction || !delegate) return;
  delegate->didRequestTaskAction(*member, *taskAction);
}

TaskAssigneeCell::TaskAssigneeCell() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  taskAssigneeView = new TaskAssigneeView(this);
  outer->addWidget(taskAssigneeView);
  drawsSelection = false;
}

void TaskAssigneeCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // A fresh cell starts in the same blank state as a reused one, with the action button hidden.
  taskAssigneeView->reset();
}

void TaskAssigneeCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  taskAssigneeView->reset();
}

void TaskAssigneeCell::configure(const TaskAssigneeViewModel& row, std::weak_ptr<NotifyTaskAssigneeDelegate> screen) {
  // The cell makes itself the view's delegate by raw pointer; the view is its child widget and
  // goes with it. The screen is kept apart as a weak pointer, since a cell may outlive it.
  taskAssigneeView->configure(row.assignee, true, row.assignmentName, row.action, this);
  delegate = std::move(screen);
}

void TaskAssigneeCell::didRequestTaskAction(const ProjectMemberViewModel& member, const TaskAssigneeAction& action) {
  // A click after the screen has gone finds the pointer expired and does nothing.
  if (auto d = delegate.lock()) d->didRequestTaskAction(member, action);
}

}  // namespace tavrine
