/*
 * Builds and fills three reusable rows: a person to pick, an invite button and the summary of an
 * invited person. Each row goes through buildLayout, which creates the child widgets, then
 * awakeFromNib, which already uses them, and then configure for each item, with prepareForReuse
 * clearing the row in between. Clicks are passed to a weakly held delegate together with the view
 * model from the last configure, so a row keeps no list state of its own. Both rows with a picture
 * get it from avatarPicture.
 */
#include "Tavrine/modules/members/screens/MemberCells.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QWidget* separatorLine(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  // A plain QWidget paints its background role only with auto fill on; without it the line would
  // be invisible.
  line->setAutoFillBackground(true);
  line->setBackgroundRole(QPalette::Mid);
  return line;
}

// Without a colour the fill is switched off and the parent shows through. An earlier colour stays
// in the palette but is no longer painted.
void setBackground(QWidget* view, std::optional<QColor> colour) {
  QPalette p = view->palette();
  if (colour) {
    p.setColor(QPalette::Window, *colour);
    view->setAutoFillBackground(true);
  } else {
    view->setAutoFillBackground(false);
  }
  view->setPalette(p);
}

}  // namespace

// A named asset wins over pixel data. Without one, sizes of zero or less and buffers that are too
// short give a null image, which the rows treat as no picture.
QImage avatarPicture(const AvatarImage& avatar, int side) {
  if (!avatar.assetName.empty()) return assetImage(std::string(avatar.assetName), side).toImage();
  // Four bytes a pixel: 30 by 30 needs 3600 bytes. The sides are widened before multiplying so
  // that large ones do not overflow an int, and a short buffer would make QImage read past its
  // end.
  if (avatar.width <= 0 || avatar.height <= 0 ||
      avatar.rgba.size() < static_cast<std::size_t>(avatar.width) * static_cast<std::size_t>(avatar.height) * 4)
    return {};
  // QImage only wraps the buffer it is given, so copy() is needed for the picture to outlive the
  // avatar. The row length is passed because the pixels are packed without padding.
  return QImage(avatar.rgba.data(), avatar.width, avatar.height, avatar.width * 4, QImage::Format_RGBA8888).copy();
}

// ---- a person of the organisation

void CurrentMemberCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(scaledPoints(15), scaledPoints(6), scaledPoints(15), scaledPoints(6));
  row->setSpacing(scaledPoints(10));
  memberAvatar = new ImageView(this, scaledPoints(30));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(scaledPoints(5));
  memberName = new TavrineLabel(this);
  // configure sets HTML with the search highlights in it; the fixed format keeps Qt from guessing
  // whether a name is plain text.
  memberName->setTextFormat(Qt::RichText);
  youIndicator = new TavrineLabel(this);
  youIndicator->setForegroundRole(QPalette::PlaceholderText);
  nameRow->addWidget(memberName);
  nameRow->addWidget(youIndicator);
  nameRow->addStretch(1);
  memberEmailOrPhone = new TavrineLabel(this);
  memberEmailOrPhone->setForegroundRole(QPalette::PlaceholderText);
  texts->addLayout(nameRow);
  texts->addWidget(memberEmailOrPhone);
  selectedStatus = new ImageView(this, scaledPoints(18));
  selectedStatus->setImageName("icon_selected_circle");
  row->addWidget(memberAvatar, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  row->addWidget(selectedStatus, 0, Qt::AlignVCenter);
  column->addLayout(row);
  cellSeparator = separatorLine(this);
  column->addWidget(cellSeparator);
  // The children let the mouse through, so a click on the name or the picture lands on the cell,
  // which carries the tap gesture.
  for (QWidget* w : std::initializer_list<QWidget*>{memberAvatar, memberName, youIndicator, memberEmailOrPhone,
                                                    selectedStatus})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CurrentMemberCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  selectedStatus->hide();
}

// Puts the row back to an unpickable state. The old view model and delegate stay in place, but
// with selectable_ false neither a tap nor a key can report the previous person before the next
// configure.
void CurrentMemberCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  memberAvatar->clearImage();
  memberName->clear();
  youIndicator->clear();
  memberEmailOrPhone->clear();
  cellSeparator->hide();
  selectedStatus->hide();
  setBackground(this, std::nullopt);
  removeAllGestureRecognizers(this);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  selectable_ = false;
}

void CurrentMemberCell::configure(const MemberSelectionViewModel& row, std::weak_ptr<EntityInteractionDelegate2> d) {
  const QImage avatar = avatarPicture(row.memberAvatar, scaledPoints(30));
  // A missing picture must clear the view, or the row would keep the one set by an earlier
  // configure.
  if (avatar.isNull())
    memberAvatar->clearImage();
  else
    memberAvatar->setImage(avatar);
  youIndicator->setText(q(OrgMembersAdapter::youIndicator(row)));
  memberName->setText(toHtml(toStyledText(row.highlightedText)));
  memberEmailOrPhone->setText(q(OrgMembersAdapter::emailOrPhone(row)));
  cellSeparator->setVisible(row.shouldShowCellSeparator);
  viewModel = row;
  delegate = std::move(d);
  selectable_ = row.allowsSelection;
  // configure may run again without prepareForReuse in between; a gesture left from last time
  // would report one click twice.
  removeAllGestureRecognizers(this);
  if (selectable_) {
    addTapGesture(this, this, "didTapOnThisMember");
    setBackground(this, std::nullopt);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  } else {
    // A person who cannot be picked gets neither gesture nor focus, so the row is out of reach for
    // the keyboard as well as the mouse.
    setBackground(this, kitColor("color_disabled_background"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
  }
}

// Shows the check mark before telling the delegate, so it appears even if the delegate is gone.
// configure does not hide it again; awakeFromNib and prepareForReuse do.
void CurrentMemberCell::didTapOnThisMember() {
  if (!viewModel || !selectable_) return;
  selectedStatus->show();
  if (auto d = delegate.lock()) d->didSelectEntity(platform::ui::AnyHashable(*viewModel), EntityType::projectMember);
}

// Return, the keypad's Enter and Space act like a click and stop here. Other keys, and all keys on
// an unpickable row, go on to the base class.
void CurrentMemberCell::keyPressEvent(QKeyEvent* event) {
  if (selectable_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    didTapOnThisMember();
    return;
  }
  BaseTableViewCell::keyPressEvent(event);
}

void CurrentMemberCell::focusInEvent(QFocusEvent* event) {
  BaseTableViewCell::focusInEvent(event);
  // The focus tint is a much lighter shade of the highlight colour. The test on selectable_, here
  // and when focus leaves, keeps the disabled background from being painted over or removed.
  if (selectable_) setBackground(this, palette().color(QPalette::Highlight).lighter(185));
}

void CurrentMemberCell::focusOutEvent(QFocusEvent* event) {
  BaseTableViewCell::focusOutEvent(event);
  if (selectable_) setBackground(this, std::nullopt);
}

// ---- the invite button

void InviteMemberButtonCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(6), scaledPoints(15), scaledPoints(6));
  inviteButton = new TavrineButton(this);
  macInviteButton = new TavrineButton2(this);
  macInviteButton->setObjectName(QStringLiteral("macInviteButton"));
  row->addWidget(inviteButton);
  row->addWidget(macInviteButton);
  row->addStretch(1);
  connect(macInviteButton, &QPushButton::clicked, this, [this] { didTapOnInvite(); });
}

void InviteMemberButtonCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  // Both buttons sit in the same layout; a hidden widget takes no room there, so the visible one
  // starts at the left edge.
  macInviteButton->show();
  inviteButton->hide();
}

void InviteMemberButtonCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  inviteButton->setText({});
}

void InviteMemberButtonCell::configure(const InviteMemberButtonViewModel& button, std::weak_ptr<InviteMemberDelegate> d) {
  macInviteButton->setText(q(button.inviteButtonText));
  viewModel = button;
  delegate = std::move(d);
}

// Does nothing before the first configure or once the delegate is gone. The whole view model is
// sent, so the delegate can tell which button was clicked.
void InviteMemberButtonCell::didTapOnInvite() {
  auto d = delegate.lock();
  if (!viewModel || !d) return;
  d->didTapOnInvite(*viewModel);
}

// ---- the person being invited

void InvitedMemberInfoCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(8), scaledPoints(15), scaledPoints(8));
  row->setSpacing(scaledPoints(12));
  memberAvatarContainer = new TavrineView(this);
  auto* box = new QVBoxLayout(memberAvatarContainer);
  box->setContentsMargins(0, 0, 0, 0);
  // The picture is a child of the container, whose rounded corners are set in awakeFromNib.
  memberAvatar = new ImageView(memberAvatarContainer, scaledPoints(40));
  box->addWidget(memberAvatar);
  auto* fields = new QVBoxLayout;
  fields->setSpacing(scaledPoints(4));
  memberName = new FloatingLabelTextField(this);
  memberInvitedBy = new FloatingLabelTextField(this);
  fields->addWidget(memberName);
  fields->addWidget(memberInvitedBy);
  row->addWidget(memberAvatarContainer, 0, Qt::AlignTop);
  row->addLayout(fields, 1);
}

void InvitedMemberInfoCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  memberAvatarContainer->setCornerRadius(runningInMac ? 15 : 20);
  memberAvatarContainer->applyStyle();
  // A summary: shown, selectable for copying, never edited.
  for (FloatingLabelTextField* f : {memberName.data(), memberInvitedBy.data()}) {
    f->field->setReadOnly(true);
    f->field->setClearButtonEnabled(false);
    f->field->setFrame(false);
  }
}

void InvitedMemberInfoCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  memberAvatar->clearImage();
  for (FloatingLabelTextField* f : {memberName.data(), memberInvitedBy.data()}) {
    f->setText({});
    f->setPlaceholder({});
  }
}

void InvitedMemberInfoCell::configure(const InvitedMemberViewModel& member) {
  const QImage avatar = avatarPicture(member.memberAvatar, scaledPoints(40));
  if (avatar.isNull())
    memberAvatar->clearImage();
  else
    memberAvatar->setImage(avatar);
  memberName->setPlaceholder(q(member.memberNamePlaceholder));
  memberName->setText(q(member.memberName));
  // One field serves both ways of inviting. Any method other than email shows the phone number,
  // and label and value are chosen by the same flag so that they match.
  const bool byEmail = member.memberInvitationMethod == MemberInvitationMethod::email;
  memberInvitedBy->setPlaceholder(q(byEmail ? member.memberEmailPlaceholder : member.memberPhonePlaceholder));
  memberInvitedBy->setText(q(byEmail ? member.memberEmail : member.memberPhone));
}

}  // namespace tavrine
