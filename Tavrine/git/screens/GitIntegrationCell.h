#pragma once
// The card of one Git integration: name, host icon, account, repository,
// target branch, pull-request title, export rule and whether it is used as
// the reference, the active control, edit and run, and a right-click menu
// with edit, delete and run. It hands every action to its two delegates
// (the list adapter) with the integration it was last given; without one,
// or with the delegate gone, nothing happens. GUI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

#include "Tavrine/git/records/GitIntegrationViewModel.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/BaseCells.h"

class QCheckBox;

namespace tavrine {

class EntityInteractionDelegate2;
class GitIntegrationActivationDelegate;
class ImageView;
class TavrineButton2;
class TavrineLabel;
class TavrineView;

class GitIntegrationCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<ImageView> multiPurposeButton, gitIntegrationIcon;
  QPointer<TavrineLabel> integrationTitle;
  QPointer<TavrineView> cardBackground;
  QPointer<TavrineLabel> accountTitle, accountValue, repoTitle, repoValue, sourceBranchTitle, sourceBranchValue;
  QPointer<TavrineLabel> prTitle, prValue, exportRuleTitle, exportRuleValue, useRuleAsRefTitle, useRuleAsRefValue;
  QPointer<TavrineLabel> isActiveTitle;
  // Both carry the same state; the desktop shows the check box.
  QPointer<QCheckBox> isActiveSwitch, isActiveCheckbox;
  QPointer<TavrineButton2> editButton, runButton;

  std::weak_ptr<EntityInteractionDelegate2> entityInteractionDelegate;
  std::weak_ptr<GitIntegrationActivationDelegate> delegate;
  std::optional<GitIntegrationViewModel> viewModel;
  UiState uiState;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const GitIntegrationViewModel& integration, const UiState& state,
                 std::weak_ptr<GitIntegrationActivationDelegate> activationDelegate,
                 std::weak_ptr<EntityInteractionDelegate2> interactionDelegate);
  void markSelected();
  void markDeselected();

  void didClickOnEditButton();
  void didClickOnRunButton();
  void didChangeIsActiveSwitch(bool isOn);
  void didRequestToEditEntity();
  void didRequestToDeleteEntity();
  void didRequestToRemoveEntity();
  // The right-click menu's commands as it would open now: none unless the user may edit.
  std::vector<std::pair<std::string, std::function<void()>>> contextMenuCommands();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace tavrine
