#pragma once
// One key of the key list: name (cut with an ellipsis where the row is
// narrow) and base phrase, up to five platform icons and a note of how many
// more, the red dot of unread mentions, the tag chips and a small delete
// button; a right click on the row offers deletion. It
// shows what it is configured with and reports selection and deletion; it
// decides nothing. GUI thread only.

#include <QPointer>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "Tavrine/modules/keylist/screens/StyledAttributedText.h"
#include "Tavrine/translations/keys/UpdateSingleKeyPayload2.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace tavrine {

class KeyCell : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  explicit KeyCell(QWidget* parent = nullptr);

  QPointer<ElidingRichLabel> translationKey;
  QPointer<ElidingRichLabel> translationValue;
  QPointer<QWidget> clickableAreaContainer;
  std::array<QPointer<QLabel>, 5> platformIcons;
  QPointer<QLabel> platformMore;
  QPointer<QToolButton> deleteButton;
  QPointer<QLabel> notification0;
  QPointer<QWidget> tagsContainer;
  QPointer<QHBoxLayout> tagsLayout;
  int notificationStackTopMargin = -15;

  std::optional<TranslationKeyViewModel> viewModel;
  std::vector<TagViewModel> sortedTags;
  UiState uiState{false, ViewWorkflow::manageEntity, UserInteractionStatus::interactionEnabled, std::nullopt, true};
  // The user may delete the row's key (from its payload).
  bool deletable = false;
  // The list adapter's answers, set by whoever configures the cell.
  std::function<void(const TranslationKeyViewModel&)> onSelect;
  std::function<void(const TranslationKeyViewModel&)> onDelete;

  static constexpr int kPhraseLines = 2;
  // The height a row is taken to have until it is measured: margins, the name line and one phrase line.
  static int rowHeight();

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void resetContent();
  void configure(const UpdateSingleKeyPayload2& payload);
  void requestSelection();
  void requestDeletion();
  void markSelected();
  void selectCell() override { markSelected(); }
  void deselectCell() override;
  // The entries of the row's menu: "common_delete" while interaction is allowed and the key deletable, else none.
  std::vector<QString> contextMenuTitles() const;
  Q_INVOKABLE void didClickOnDeleteKey();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void applyTags();
  void setBackground(bool selected);
};

}  // namespace tavrine
