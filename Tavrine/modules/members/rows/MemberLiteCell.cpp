/*
 * Builds and fills a member card whose layout is made once and whose content is replaced with each
 * row. configure sets avatar, name and note, then lets the row's workflow choose the image and
 * where a tap is accepted. It keeps the row and a weak delegate, which the tap handlers later use
 * to report the row. Because cells are reused, prepareForReuse and configure both remove earlier
 * tap gestures before new ones can be added.
 */
#include "Tavrine/modules/members/rows/MemberLiteCell.h"

#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/strings/Strings.h"

namespace tavrine {

// Must run before awakeFromNib, which uses the views made here. Each view has a Qt parent that
// deletes it; the QPointer members only watch.
void MemberLiteCell::buildLayout() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  clickableArea = new TavrineView(this);
  auto* line = new QHBoxLayout(clickableArea);
  line->setContentsMargins(scaledPoints(12), scaledPoints(6), scaledPoints(10), scaledPoints(6));
  line->setSpacing(scaledPoints(8));
  avatarViewContainer = new TavrineView(clickableArea);
  auto* avatarBox = new QVBoxLayout(avatarViewContainer);
  avatarBox->setContentsMargins(0, 0, 0, 0);
  avatarView = new ImageView(avatarViewContainer, scaledPoints(30));
  avatarBox->addWidget(avatarView);
  memberName = new TavrineLabel(clickableArea);
  // Names are user input: as plain text, a name like "<b>Ada</b>" is shown literally and not
  // rendered as markup.
  memberName->setTextFormat(Qt::PlainText);
  pastMemberOrYouIndicator = new TavrineLabel(clickableArea);
  pastMemberOrYouIndicator->setTextFormat(Qt::PlainText);
  pastMemberOrYouIndicator->setForegroundRole(QPalette::PlaceholderText);
  multiPurposeButton = new ImageView(clickableArea, scaledPoints(22));
  line->addWidget(avatarViewContainer);
  line->addWidget(memberName);
  // The stretch of 1 gives the spare width to the note, which keeps the image at the right edge
  // even when the note is empty.
  line->addWidget(pastMemberOrYouIndicator, 1);
  line->addWidget(multiPurposeButton);
  outer->addWidget(clickableArea);
  drawsSelection = false;
}

// The radius of 15 is half the avatar's 30, so the container becomes a circle. Change the two
// together.
void MemberLiteCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  clearContent();
  avatarViewContainer->setCornerRadius(scaledPoints(15));
  avatarViewContainer->applyStyle();
}

// Leaves multiPurposeButton alone: its image stays until a workflow in configure sets or clears
// it.
void MemberLiteCell::clearContent() {
  avatarView->clearImage();
  memberName->clear();
  pastMemberOrYouIndicator->clear();
}

void MemberLiteCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  clearContent();
  removeAllGestureRecognizers(multiPurposeButton);
  removeAllGestureRecognizers(clickableArea);
}

// May be called repeatedly on the same cell, with or without prepareForReuse in between.
void MemberLiteCell::configure(const StatefulMemberLite& row, std::weak_ptr<EntityInteractionDelegate> newDelegate) {
  const auto& member = row.member;
  // Stays null when there are no bytes or they cannot be decoded; both cases clear the avatar of
  // the previous row.
  QImage avatar;
  if (member.avatar && !member.avatar->empty())
    avatar.loadFromData(reinterpret_cast<const uchar*>(member.avatar->data()), static_cast<int>(member.avatar->size()));
  if (avatar.isNull())
    avatarView->clearImage();
  else
    avatarView->setImage(avatar);
  memberName->setText(qs(personDisplayName(member.firstName, member.lastName)));
  // The signed-in user wins over a past member: with both flags set, the note is the "you" text.
  if (member.isSignedInUser)
    pastMemberOrYouIndicator->setText(qs(platform::strings::localized("you_in_paranthesis")));
  else if (member.isExMember)
    pastMemberOrYouIndicator->setText(qs(platform::strings::localized("past_member_in_paranthesis")));
  else
    pastMemberOrYouIndicator->clear();
  // A second fill without reuse must not stack a second tap.
  removeAllGestureRecognizers(multiPurposeButton);
  removeAllGestureRecognizers(clickableArea);
  // Selecting takes a tap anywhere on the card, removing takes one on the image alone. Workflows
  // without a case get no tap and keep the image already there.
  switch (row.state.workflow) {
    case ViewWorkflow::selectEntity:
    case ViewWorkflow::filterCreation:
      multiPurposeButton->setImageName(row.state.selected ? "icon_selected_circle" : "icon_not_selected_circle");
      addTapGesture(clickableArea, this, "didRequestToSelectMember");
      break;
    case ViewWorkflow::manageEntity:
      multiPurposeButton->clearImage();
      break;
    case ViewWorkflow::createLinkedEntity:
      multiPurposeButton->setImageName("icon_delete_reversed");
      addTapGesture(multiPurposeButton, this, "didRequestToRemoveMember");
      break;
    default:
      break;
  }
  viewModel = row;
  delegate = std::move(newDelegate);
}

// Changes the image alone; the stored viewModel keeps the selected state of the last fill, and
// that is what a tap reports.
void MemberLiteCell::selectCell() { multiPurposeButton->setImageName("icon_selected_circle"); }
void MemberLiteCell::deselectCell() { multiPurposeButton->setImageName("icon_not_selected_circle"); }

// configure names this method as a string, so a rename has to be made there too. Before the first
// fill, or once the delegate is gone, it does nothing.
void MemberLiteCell::didRequestToSelectMember() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didRequestToSelectEntity(platform::ui::AnyHashable(*viewModel), EntityType::projectMember);
}

void MemberLiteCell::didRequestToRemoveMember() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didRequestToRemoveEntity(platform::ui::AnyHashable(*viewModel), EntityType::projectMember);
}

}  // namespace tavrine
