#pragma once
// A project member as a card of a panel's member list: avatar, name, a note on
// the signed-in user or a past member, and one image whose meaning follows the
// row's workflow (a selection circle, a remove mark or nothing). It reports the
// row to its EntityInteractionDelegate. GUI thread only.

#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class ImageView;
class TavrineLabel;
class TavrineView;

class MemberLiteCell : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  QPointer<ImageView> avatarView;
  QPointer<TavrineView> avatarViewContainer;
  QPointer<TavrineLabel> memberName;
  QPointer<TavrineLabel> pastMemberOrYouIndicator;
  QPointer<TavrineView> clickableArea;
  QPointer<ImageView> multiPurposeButton;
  std::weak_ptr<EntityInteractionDelegate> delegate;
  std::optional<StatefulMemberLite> viewModel;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const StatefulMemberLite& row, std::weak_ptr<EntityInteractionDelegate> delegate);
  void selectCell() override;
  void deselectCell() override;
  Q_INVOKABLE void didRequestToSelectMember();
  Q_INVOKABLE void didRequestToRemoveMember();

 private:
  void clearContent();
};

}  // namespace tavrine
