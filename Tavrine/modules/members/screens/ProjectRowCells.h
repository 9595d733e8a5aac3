#pragma once
// Two project rows of other screens. ProjectTCell: a project picker's row
// (icon, highlighted name, tick, separator; a click flips the tick and tells
// the picker). ProjectMemberCell: a project member's card in the member lists
// (avatar, name with the "you" or "pending" mark, role, up to five language
// flags, and a selection circle or remove button by the list's workflow);
// every request goes to the list's adapter. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/modules/members/adapters/ManageMembersAdapter.h"
#include "Tavrine/projects/ProjectRows.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QHBoxLayout;
class QLabel;

namespace tavrine {

class ImageView;
class TavrineLabel;
class TavrineView;

// The picker's owner: told of each project ticked or cleared by a click.
class SingleProjectSelectionDelegate {
 public:
  virtual ~SingleProjectSelectionDelegate() = default;
  virtual void didSelectProject(const ProjectViewModel& project) = 0;
  virtual void didDeselectProject(const ProjectViewModel& project) = 0;
};

class ProjectTCell : public BaseTableViewCell, public SelectableCell {
  Q_OBJECT
 public:
  explicit ProjectTCell(QWidget* parent = nullptr);

  QPointer<QWidget> contentView;
  QPointer<ImageView> selectedStatus;
  QPointer<ImageView> projectIcon;
  QPointer<QLabel> projectName;
  QPointer<QWidget> cellSeparator;
  std::optional<ProjectSelectionViewModel> projectSelectionInfo;
  std::weak_ptr<SingleProjectSelectionDelegate> delegate;

  void configure(const ProjectSelectionViewModel& model, std::weak_ptr<SingleProjectSelectionDelegate> delegate);
  Q_INVOKABLE void didTapOnThisProject();
  // The picker's own selection changes: the tick only, no message.
  void selectCell() override;
  void deselectCell() override;
  void prepareForReuse() override;
};

class ProjectMemberCell : public BaseCollectionViewCell, public SelectableCell, public ProjectMemberRowCell {
  Q_OBJECT
 public:
  explicit ProjectMemberCell(QWidget* parent = nullptr);

  QPointer<TavrineView> avatarViewContainer;
  QPointer<ImageView> avatarView;
  QPointer<TavrineLabel> memberName, youIndicator, memberRole, languageLabel, moreLanguagesLabel;
  QPointer<QWidget> languagesStackView;
  std::vector<QPointer<ImageView>> languageFlags;  // the five flags of languagesStackView
  QPointer<TavrineView> clickableArea;
  QPointer<ImageView> multiPurposeButton;
  std::weak_ptr<EntityInteractionDelegate2> delegate2;
  UiState uiState;
  std::optional<ProjectMemberViewModel> viewModel;
  bool isCellSelected = false;

  void configure(const ProjectMemberViewModel& member, const UiState& state,
                 std::weak_ptr<EntityInteractionDelegate2> delegate) override;
  void selectCell() override { showSelected(); }
  void deselectCell() override { showDeselected(); }
  void showSelected();
  void showDeselected();
  void prepareForReuse() override;

  // The context menu's commands, in order: a title and what it sends.
  std::vector<std::pair<std::string, std::function<void()>>> contextMenuCommands();

  Q_INVOKABLE void didRequestToSelectEntity();
  Q_INVOKABLE void didRequestToEditEntity();
  Q_INVOKABLE void didRequestToDeleteEntity();
  Q_INVOKABLE void didRequestToRemoveEntity();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void clearTexts();
};

}  // namespace tavrine
