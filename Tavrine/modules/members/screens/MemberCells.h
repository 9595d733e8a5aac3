#pragma once
// The rows of the member screens: a person of the organisation in the member
// picker (check mark on a click, the disabled background when the person
// cannot be picked), the invite button of the member form and the read-only
// summary of the person being invited. GUI thread only.

#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/modules/members/adapters/MemberFormRows.h"
#include "Tavrine/modules/members/adapters/OrgMembersAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"

class QLabel;
class QLineEdit;

namespace tavrine {

class FloatingLabelTextField;
class ImageView;
class TavrineButton;
class TavrineButton2;
class TavrineLabel;
class TavrineView;

// The picture of a generated avatar, or its asset when it stands for one.
QImage avatarPicture(const AvatarImage& avatar, int side);

class CurrentMemberCell : public BaseTableViewCell, public MemberSelectionRowCell {
  Q_OBJECT
 public:
  QPointer<ImageView> selectedStatus;
  QPointer<ImageView> memberAvatar;
  QPointer<TavrineLabel> memberName;
  QPointer<TavrineLabel> youIndicator;
  QPointer<TavrineLabel> memberEmailOrPhone;
  QPointer<QWidget> cellSeparator;
  std::optional<MemberSelectionViewModel> viewModel;
  std::weak_ptr<EntityInteractionDelegate2> delegate;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const MemberSelectionViewModel& row, std::weak_ptr<EntityInteractionDelegate2> delegate) override;
  Q_INVOKABLE void didTapOnThisMember();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool selectable_ = false;
};

class InviteMemberButtonCell : public BaseTableViewCell, public InviteMemberButtonRowCell {
  Q_OBJECT
 public:
  QPointer<TavrineButton> inviteButton;       // kept hidden
  QPointer<TavrineButton2> macInviteButton;  // the one shown
  std::optional<InviteMemberButtonViewModel> viewModel;
  std::weak_ptr<InviteMemberDelegate> delegate;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const InviteMemberButtonViewModel& button, std::weak_ptr<InviteMemberDelegate> delegate) override;
  Q_INVOKABLE void didTapOnInvite();
};

class InvitedMemberInfoCell : public BaseTableViewCell, public InvitedMemberRowCell {
  Q_OBJECT
 public:
  QPointer<TavrineView> memberAvatarContainer;
  QPointer<ImageView> memberAvatar;
  // Read-only: the summary of who is invited and how.
  QPointer<FloatingLabelTextField> memberName;
  QPointer<FloatingLabelTextField> memberInvitedBy;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const InvitedMemberViewModel& member) override;
};

}  // namespace tavrine
