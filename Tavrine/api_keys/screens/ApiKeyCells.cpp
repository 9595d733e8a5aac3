/*
 * Draws the two kinds of row in the keys list, the column names and a single key, and passes a
 * key's commands on to the adapter. configure() fills a key's row and stores the record, the
 * delegate and the state; the buttons, the context menu and the Return key then end in
 * didTapInspect() or didTapDelete(), which read what was stored. A row changes no record itself:
 * it hands the stored key to a weakly held delegate and does nothing when either is missing.
 */
#include "Tavrine/api_keys/screens/ApiKeyCells.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>

#include "Tavrine/api_keys/adapters/ManageApiKeysAdapter.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;

namespace {

// Name, prefix, status and actions: the same columns in the header and the rows.
QHBoxLayout* columns(QWidget* cell) {
  auto* line = new QHBoxLayout(cell);
  line->setContentsMargins(scaledPoints(12), 0, scaledPoints(12), 0);
  line->setSpacing(scaledPoints(12));
  return line;
}

// The stretch shares out the row's width: 3, 2, 2 and 2 give the name about a third, 300 of 900,
// and the others about 200. Equal numbers in header and rows keep the columns in line. Plain text
// shows a key name holding markup as it was typed.
TavrineLabel* columnLabel(QWidget* parent, QHBoxLayout* line, int stretch) {
  auto* label = new TavrineLabel(parent);
  label->setTextFormat(Qt::PlainText);
  line->addWidget(label, stretch);
  return label;
}

}  // namespace

ApiKeyHeaderCell::ApiKeyHeaderCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* line = columns(this);
  apiKeyName = columnLabel(this, line, 3);
  apiKeyPrefix = columnLabel(this, line, 2);
  apiKeyStatus = columnLabel(this, line, 2);
  actions = columnLabel(this, line, 2);
  apiKeyName->setText(QString::fromStdString(localized("member_name_placeholder")));
  apiKeyPrefix->setText(QString::fromStdString(localized("title_prefix")));
  apiKeyStatus->setText(QString::fromStdString(localized("title_status")));
  actions->setText(QString::fromStdString(localized("title_actions")));
  for (auto* label : {apiKeyName.data(), apiKeyPrefix.data(), apiKeyStatus.data(), actions.data()}) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  // The columns' names, read with the rows: nothing to stand on.
  passedByArrows = true;
}

ApiKeyCell::ApiKeyCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* line = columns(this);
  apiKeyName = columnLabel(this, line, 3);
  apiKeyPrefix = columnLabel(this, line, 2);
  apiKeyScope = columnLabel(this, line, 2);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(scaledPoints(6));
  inspectButton = new TavrineButton(QString::fromStdString(localized("common_inspect")), this);
  deleteButton = new TavrineButton(QString::fromStdString(localized("title_revoke")), this);
  // A revoked key's row keeps its columns where the other rows have them.
  for (auto* b : {inspectButton.data(), deleteButton.data()}) {
    QSizePolicy policy = b->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    b->setSizePolicy(policy);
  }
  buttons->addWidget(inspectButton);
  buttons->addWidget(deleteButton);
  buttons->addStretch(1);
  line->addLayout(buttons, 2);
  connect(inspectButton, &QPushButton::clicked, this, [this] { didTapInspect(); });
  connect(deleteButton, &QPushButton::clicked, this, [this] { didTapDelete(); });
}

// Both branches set text, colour, enabled state and visibility, since a cell can be configured
// again for another key: one that last showed a revoked key would otherwise keep its red text and
// hidden buttons.
void ApiKeyCell::configure(const ApiKeyViewModel& key, const UiState& state,
                           std::weak_ptr<ApiKeyCellDelegate> newDelegate) {
  apiKeyName->setText(QString::fromStdString(key.name));
  // At most six characters: an id abcdefgh shows as abcdef, a shorter one shows whole, an empty
  // one shows nothing.
  apiKeyPrefix->setText(QString::fromStdString(key.id.substr(0, 6)));
  if (key.isRevoked) {
    apiKeyScope->setText(QString::fromStdString(localized("title_revoked")));
    apiKeyScope->setStyleSheet(QStringLiteral("color: %1").arg(kitColor("color_milestone_red").name()));
    for (auto* b : {inspectButton.data(), deleteButton.data()}) {
      b->setEnabled(false);
      b->hide();
    }
  } else {
    apiKeyScope->setText(QString::fromStdString(
        platform::strings::localizedFormat("number_of_enabled_api_key_scopes", {static_cast<int>(key.selectedScopes.size())})));
    apiKeyScope->setStyleSheet(QString());
    const bool enabled = state.userInteractionStatus == UserInteractionStatus::interactionEnabled;
    for (auto* b : {inspectButton.data(), deleteButton.data()}) {
      b->setEnabled(enabled);
      b->show();
    }
  }
  // Each row's buttons are heard by the key they act on.
  inspectButton->setAccessibleName(QString::fromStdString(localized("common_inspect") + " " + key.name));
  deleteButton->setAccessibleName(QString::fromStdString(localized("title_revoke") + " " + key.name));
  viewModel = key;
  delegate = std::move(newDelegate);
  uiState = state;
}

// The commands can outlive this call, so each holds the cell by a QPointer and does nothing once
// the cell is destroyed. They act on the key the cell holds when they run.
std::vector<std::pair<std::string, std::function<void()>>> ApiKeyCell::contextMenuCommands() {
  if (!viewModel || viewModel->isRevoked) return {};
  QPointer<ApiKeyCell> self(this);
  return {{localized("common_inspect"), [self] { if (self) self->didTapInspect(); }},
          {localized("common_delete"), [self] { if (self) self->didTapDelete(); }}};
}

void ApiKeyCell::contextMenuEvent(QContextMenuEvent* event) {
  auto commands = contextMenuCommands();
  if (commands.empty()) return;
  QMenu menu(this);
  for (auto& [title, action] : commands) menu.addAction(QString::fromStdString(title), this, action);
  menu.exec(event->globalPos());
}

// Goes by the button, not the record, so Return also does nothing while interaction with the key
// is off.
bool ApiKeyCell::pressByKeyboard() {
  // Return on a key's row inspects it, as its Inspect button does; a revoked key has nothing to open.
  if (!inspectButton->isEnabled() || !inspectButton->isVisible()) return false;
  didTapInspect();
  return true;
}

// The lock keeps the delegate alive through the call; once the adapter is gone, a click does
// nothing.
void ApiKeyCell::didTapInspect() {
  auto d = delegate.lock();
  if (viewModel && d) d->inspectApiKey(*viewModel);
}

// Only asks: the adapter passes a revoked copy to the screen, which saves it after a confirmation.
void ApiKeyCell::didTapDelete() {
  auto d = delegate.lock();
  if (viewModel && d) d->revokeApiKey(*viewModel);
}

}  // namespace tavrine
