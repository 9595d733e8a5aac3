#pragma once
// The rows of the keys list: the column header and one key (name, prefix,
// status, inspect and revoke buttons, the same two in its context menu; a
// revoked key shows "Revoked" and offers nothing). GUI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

#include "Tavrine/api_keys/ApiKeyRecords.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/BaseCells.h"

namespace tavrine {

class ApiKeyCellDelegate;
class TavrineButton;
class TavrineLabel;

class ApiKeyHeaderCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit ApiKeyHeaderCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> apiKeyName, apiKeyPrefix, apiKeyStatus, actions;
};

class ApiKeyCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit ApiKeyCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> apiKeyName, apiKeyPrefix, apiKeyScope;
  QPointer<TavrineButton> inspectButton, deleteButton;
  std::optional<ApiKeyViewModel> viewModel;
  std::weak_ptr<ApiKeyCellDelegate> delegate;
  UiState uiState;

  void configure(const ApiKeyViewModel& key, const UiState& state, std::weak_ptr<ApiKeyCellDelegate> delegate);
  // The context menu's commands: none without a key or for a revoked key.
  std::vector<std::pair<std::string, std::function<void()>>> contextMenuCommands();
  bool pressByKeyboard() override;
  void didTapInspect();
  void didTapDelete();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace tavrine
