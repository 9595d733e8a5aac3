/*
 * Lays out and fills the card of one integration and passes the user's actions on. The layout has
 * to exist before awakeFromNib writes the fixed captions into it, and configure then fills in one
 * integration and keeps a copy of it with its state and the two delegates. Button clicks and menu
 * commands end in the same methods, which read that kept copy. Edit and delete go to the
 * interaction delegate, run and the active state to the activation delegate. Both are held weakly,
 * so the card doesn't keep its list alive.
 */
#include "Tavrine/git/screens/GitIntegrationCell.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "Tavrine/git/adapters/IntegrationsAdapter.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Makes either half of a field row: a dimmed caption, or a value that wraps and can be selected
// with the mouse. Plain text is forced because the values hold names typed by users: a title such
// as "<b>x</b>" is shown literally rather than rendered.
TavrineLabel* fieldLabel(QWidget* parent, bool title) {
  auto* label = new TavrineLabel(parent);
  label->setTextFormat(Qt::PlainText);
  if (title) {
    label->setForegroundRole(QPalette::PlaceholderText);
  } else {
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  return label;
}

}  // namespace

// Builds the widgets once, each under a Qt parent that deletes it. Every later method dereferences
// these pointers without a check, so nothing else on the cell may be called before this.
void GitIntegrationCell::buildLayout() {
  drawsSelection = false;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  cardBackground = new TavrineView(this);
  cardBackground->setBackgroundColor(palette().color(QPalette::AlternateBase));
  outer->addWidget(cardBackground);
  auto* column = new QVBoxLayout(cardBackground);
  column->setContentsMargins(scaledPoints(16), scaledPoints(14), scaledPoints(16), scaledPoints(14));
  column->setSpacing(scaledPoints(10));

  auto* header = new QHBoxLayout;
  header->setSpacing(scaledPoints(8));
  gitIntegrationIcon = new ImageView(cardBackground, scaledPoints(24));
  integrationTitle = new TavrineLabel(cardBackground);
  QFont bold = integrationTitle->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  integrationTitle->setFont(bold);
  integrationTitle->setWordWrap(true);
  multiPurposeButton = new ImageView(cardBackground, scaledPoints(20));
  header->addWidget(gitIntegrationIcon, 0, Qt::AlignTop);
  header->addWidget(integrationTitle, 1);
  header->addWidget(multiPurposeButton, 0, Qt::AlignTop);
  column->addLayout(header);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(scaledPoints(8));
  fields->setVerticalSpacing(scaledPoints(4));
  fields->setColumnStretch(1, 1);
  int row = 0;
  // Makes a caption and its value, adds them to the grid's next row and moves the row on. The
  // order of the calls below is therefore the order on screen: account in row 0, the
  // use-as-reference flag in row 5.
  auto pair = [&](QPointer<TavrineLabel>& title, QPointer<TavrineLabel>& value) {
    title = fieldLabel(cardBackground, true);
    value = fieldLabel(cardBackground, false);
    fields->addWidget(title, row, 0, Qt::AlignTop);
    fields->addWidget(value, row, 1, Qt::AlignTop);
    ++row;
  };
  pair(accountTitle, accountValue);
  pair(repoTitle, repoValue);
  pair(sourceBranchTitle, sourceBranchValue);
  pair(prTitle, prValue);
  pair(exportRuleTitle, exportRuleValue);
  pair(useRuleAsRefTitle, useRuleAsRefValue);
  column->addLayout(fields);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(scaledPoints(8));
  isActiveTitle = fieldLabel(cardBackground, true);
  isActiveSwitch = new QCheckBox(cardBackground);
  isActiveCheckbox = new QCheckBox(cardBackground);
  isActiveSwitch->hide();
  // The caption belongs to the check box, since the switch beside it is hidden and a hidden widget
  // takes no room in the row.
  isActiveTitle->setBuddy(isActiveCheckbox);
  editButton = new TavrineButton2(cardBackground);
  runButton = new TavrineButton2(cardBackground);
  actions->addWidget(isActiveCheckbox);
  actions->addWidget(isActiveSwitch);
  actions->addWidget(isActiveTitle);
  actions->addStretch(1);
  actions->addWidget(editButton);
  actions->addWidget(runButton);
  column->addLayout(actions);
  column->addStretch(1);

  connect(editButton, &QPushButton::clicked, this, [this] { didClickOnEditButton(); });
  connect(runButton, &QPushButton::clicked, this, [this] { didClickOnRunButton(); });
  // Only the user's clicks report: configure sets the controls without a signal.
  for (QCheckBox* box : {isActiveSwitch.data(), isActiveCheckbox.data()})
    connect(box, &QCheckBox::clicked, this, [this](bool on) { didChangeIsActiveSwitch(on); });
}

// Sets what is the same for every integration, so configure needs to touch only the value labels.
// The colon is added here and not in the translations; the active caption goes without one because
// it labels a control.
void GitIntegrationCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  cardBackground->setCornerRadius(8);
  cardBackground->applyStyle();
  multiPurposeButton->clearImage();
  accountTitle->setText(q(localized("title_account") + ":"));
  repoTitle->setText(q(localized("title_repository_name") + ":"));
  sourceBranchTitle->setText(q(localized("title_target_branch") + ":"));
  prTitle->setText(q(localized("title_to_use_for_pull_requests") + ":"));
  exportRuleTitle->setText(q(localized("title_export_rule") + ":"));
  useRuleAsRefTitle->setText(q(localized("use_rule_as_reference") + ":"));
  isActiveTitle->setText(q(localized("title_active")));
  editButton->setText(q(localized("common_edit")));
  runButton->setText(q(localized("title_run")));
}

// Clears the title and both images. The value labels keep their text until configure, which sets
// or clears each of them.
void GitIntegrationCell::prepareForReuse() {
  multiPurposeButton->clearImage();
  gitIntegrationIcon->clearImage();
  integrationTitle->clear();
}

void GitIntegrationCell::configure(const GitIntegrationViewModel& integration, const UiState& state,
                                   std::weak_ptr<GitIntegrationActivationDelegate> activationDelegate,
                                   std::weak_ptr<EntityInteractionDelegate2> interactionDelegate) {
  integrationTitle->setText(q(integration.name));
  gitIntegrationIcon->setImageName(integration.company == GitCompany::gitlab ? "icon_action_gitlab"
                                                                             : "icon_action_github");
  accountValue->setText(q(integration.accountName));
  // Repository, branch and title exist only with GitHub settings. The else branch matters on a
  // reused card, which would otherwise go on showing the previous integration's repository.
  if (const auto& github = integration.githubIntegration) {
    repoValue->setText(q(github->repository.name));
    sourceBranchValue->setText(q(github->sourceBranch.name));
    prValue->setText(q(github->prTitle));
  } else {
    repoValue->clear();
    sourceBranchValue->clear();
    prValue->clear();
  }
  exportRuleValue->setText(q(integration.exportRule.name));
  // Not localised: the flag's own words.
  useRuleAsRefValue->setText(integration.useExportRuleAsReference ? "true" : "false");
  isActiveSwitch->setChecked(integration.isActive);
  isActiveCheckbox->setChecked(integration.isActive);
  // One flag governs all four controls, and contextMenuCommands tests the same status, so the
  // buttons and the menu agree.
  const bool enabled = state.userInteractionStatus == UserInteractionStatus::interactionEnabled;
  for (QWidget* control : std::initializer_list<QWidget*>{isActiveSwitch, isActiveCheckbox, editButton, runButton})
    control->setEnabled(enabled);
  // Only the managing workflow removes the selection circle; in other workflows the image that
  // markSelected or markDeselected set stays through a new configure.
  if (state.workflow == ViewWorkflow::manageEntity) multiPurposeButton->clearImage();
  viewModel = integration;
  delegate = std::move(activationDelegate);
  entityInteractionDelegate = std::move(interactionDelegate);
  uiState = state;
}

void GitIntegrationCell::markSelected() { multiPurposeButton->setImageName("icon_selected_circle"); }
void GitIntegrationCell::markDeselected() { multiPurposeButton->setImageName("icon_not_selected_circle"); }

void GitIntegrationCell::didClickOnEditButton() { didRequestToEditEntity(); }

// Locking gives a shared pointer that keeps the delegate alive for the length of the call. The
// integration travels type-erased, so the entity type goes with it to tell the receiver what it
// holds.
void GitIntegrationCell::didRequestToEditEntity() {
  auto d = entityInteractionDelegate.lock();
  if (viewModel && d) d->didRequestToEditEntity(platform::ui::AnyHashable(*viewModel), EntityType::gitIntegration);
}

void GitIntegrationCell::didRequestToDeleteEntity() {
  auto d = entityInteractionDelegate.lock();
  if (viewModel && d) d->didRequestToDeleteEntity(platform::ui::AnyHashable(*viewModel), EntityType::gitIntegration);
}

void GitIntegrationCell::didRequestToRemoveEntity() {
  auto d = entityInteractionDelegate.lock();
  if (viewModel && d) d->didRequestToRemoveEntity(platform::ui::AnyHashable(*viewModel), EntityType::gitIntegration);
}

// Run goes to the activation delegate, which takes the integration as its own type, not wrapped as
// for edit and delete.
void GitIntegrationCell::didClickOnRunButton() {
  auto d = delegate.lock();
  if (viewModel && d) d->didRequestToRunIntegration(*viewModel);
}

void GitIntegrationCell::didChangeIsActiveSwitch(bool isOn) {
  // The two controls show one state.
  isActiveSwitch->setChecked(isOn);
  // setChecked emits no clicked signal, so matching the controls here can't call this method
  // again. The kept integration still has its old isActive, which is why the new state is passed
  // beside it.
  isActiveCheckbox->setChecked(isOn);
  auto d = delegate.lock();
  if (viewModel && d) d->didChangeActiveState(isOn, *viewModel);
}

// Reads the state at the moment of the call, so a card configured anew gives other commands. The
// closures hold a guarded pointer because a caller may keep them longer than the cell lives.
std::vector<std::pair<std::string, std::function<void()>>> GitIntegrationCell::contextMenuCommands() {
  if (uiState.userInteractionStatus != UserInteractionStatus::interactionEnabled) return {};
  QPointer<GitIntegrationCell> self(this);
  return {{localized("common_edit"), [self] { if (self) self->didRequestToEditEntity(); }},
          {localized("common_delete"), [self] { if (self) self->didRequestToDeleteEntity(); }},
          {localized("title_run"), [self] { if (self) self->didClickOnRunButton(); }}};
}

void GitIntegrationCell::contextMenuEvent(QContextMenuEvent* event) {
  // An empty menu rather than none: the card still answers the click.
  QMenu menu(this);
  for (auto& [title, action] : contextMenuCommands()) menu.addAction(q(title), this, action);
  // exec runs its own event loop until the menu closes, and the chosen command runs from within
  // it. Accepting the event afterwards keeps it from going on to the parent widget.
  if (!menu.isEmpty()) menu.exec(event->globalPos());
  event->accept();
}

}  // namespace tavrine
