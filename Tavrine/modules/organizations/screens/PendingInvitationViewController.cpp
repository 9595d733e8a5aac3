/*
 * Draws the pending-invitations step and passes the user's answers to PendingInvitationAdapter,
 * which holds the selection. setupViews registers the cells and gives the table and the adapter
 * the same data source; configureBindings subscribes to the adapter's relays and then starts it
 * with bindForm. A click or Space on a row goes from the cell to the adapter, and the check mark
 * follows when cellSelectionRelay reports back. Done sends the answers through answerInvitations,
 * and dismissal and disappearance each tear the adapter down.
 */
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/modules/organizations/screens/OrganizationScreenParts.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/SetUpStepShell.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

using platform::strings::localized;
using S = PendingInvitationSection;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QLabel* column(const QString& text, QWidget* parent, bool bold) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(bold);
  label->setFont(font);
  return label;
}

}  // namespace

// ---- cells

void PendingInviteHeaderTCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), 0);
  orgHeader = column(q(localized("title_organization_name")), this, true);
  projectHeader = column(q(localized("title_project_name")), this, true);
  row->addWidget(orgHeader, 1);
  row->addWidget(projectHeader, 1);
  // Takes the same 30 points as the check mark column of PendingInviteTCell. With equal stretch on
  // the two labels, this keeps the headings above the columns they name.
  row->addSpacing(scaledPoints(30));
}

namespace {

// A name over a line of detail in a lighter shade of the text colour.
QVBoxLayout* stacked(QLabel* name, QLabel* detail) {
  // Created without a parent: the caller's addLayout takes ownership of it.
  auto* column = new QVBoxLayout;
  column->setSpacing(scaledPoints(2));
  column->setContentsMargins(0, scaledPoints(6), 0, scaledPoints(6));
  QPalette muted = detail->palette();
  QColor secondary = muted.color(QPalette::WindowText);
  // Fades the label's own text colour instead of naming a grey, so the detail suits a light or a
  // dark palette.
  secondary.setAlphaF(0.6f);
  muted.setColor(QPalette::WindowText, secondary);
  detail->setPalette(muted);
  for (QLabel* l : {name, detail}) {
    l->setWordWrap(true);
    // A label without text interaction lets mouse events through to the row, which handles the
    // click itself.
    l->setTextInteractionFlags(Qt::NoTextInteraction);
  }
  column->addWidget(name);
  column->addWidget(detail);
  return column;
}

// Picks the binding by the type of cell and item. An invitation's mark is read from
// selectedItemIds at bind time, so a reused or rebuilt row shows its current answer;
// cellSelectionRelay covers changes made while the row is on screen.
void bindPendingInvitationCell(const std::shared_ptr<PendingInvitationAdapter>& self,
                               platform::ui::CollectionViewCell& cell, const platform::ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<PendingInviteRowCell, PendingInviteViewModel>(
                         [&](PendingInviteRowCell& row, const PendingInviteViewModel& invite) {
                           row.configure(invite, self->selectedItemIds().count(invite.membershipId) != 0,
                                         delegateOf<EntityInteractionDelegate2>(self));
                         }),
                     shown<FooterCCell>(), boundTo<EntitySaveCCell>(self), asBuilt<PendingInviteHeaderTCell>());
}

}  // namespace

void PendingInviteTCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), 0);
  orgName = column({}, this, false);
  projectName = column({}, this, false);
  invitedBy = column({}, this, false);
  invitedBy->setObjectName(QStringLiteral("invitedBy"));
  roleAndLanguages = column({}, this, false);
  roleAndLanguages->setObjectName(QStringLiteral("roleAndLanguages"));
  acceptedCheckMark = new QLabel(this);
  acceptedCheckMark->setFixedWidth(scaledPoints(30));
  acceptedCheckMark->setAlignment(Qt::AlignCenter);
  row->addLayout(stacked(orgName, invitedBy), 1);
  row->addLayout(stacked(projectName, roleAndLanguages), 1);
  row->addWidget(acceptedCheckMark);
  setCursor(Qt::PointingHandCursor);
  // Strong focus takes both Tab and click. Without it keyPressEvent would get no Space and
  // paintEvent would have no focus to draw.
  setFocusPolicy(Qt::StrongFocus);
}

// Fills a new or a reused cell, so each label is set again even when its value is empty. The view
// model is kept because didSelectInvite sends it back to the delegate as the entity that was
// chosen.
void PendingInviteTCell::configure(const PendingInviteViewModel& row, bool selected,
                                   std::weak_ptr<EntityInteractionDelegate2> d) {
  orgName->setText(q(row.orgName));
  projectName->setText(q(row.projectName));
  invitedBy->setText(row.inviterName.empty() ? QString()
                                             : q(platform::strings::localizedFormat("invited_by", {row.inviterName})));
  // An invitation without an inviter's name hides the line, so no blank line is left under the
  // organisation.
  invitedBy->setVisible(!row.inviterName.empty());
  // With no languages the role stands alone; otherwise both go into one localized pattern, which
  // lets a translation choose their order.
  roleAndLanguages->setText(
      row.languageNames.empty()
          ? q(row.roleName)
          : q(platform::strings::localizedFormat("invited_role_with_languages", {row.roleName, row.languageNames})));
  showCheckMark(selected);
  delegate = std::move(d);
  viewModel = row;
}

void PendingInviteTCell::showCheckMark(bool shown) {
  // The label is a QPointer: null before buildLayout has run and again once Qt has deleted the
  // label.
  if (!acceptedCheckMark) return;
  if (!shown) {
    acceptedCheckMark->clear();
    return;
  }
  // Drawn anew each time it is shown, so it takes the highlight colour of the palette at that
  // moment.
  acceptedCheckMark->setPixmap(
      QPixmap::fromImage(platform::ui::renderSymbol("checkmark", scaledPoints(18), palette().color(QPalette::Highlight))));
}

// Leaves the check mark alone: the adapter decides the answer, and the mark changes through
// selectCell or deselectCell. Nothing happens if the adapter is gone or the cell has not been
// configured.
void PendingInviteTCell::didSelectInvite() {
  auto d = delegate.lock();
  if (d && viewModel) d->didSelectEntity(platform::ui::AnyHashable(*viewModel), EntityType::invitation);
}

void PendingInviteTCell::keyPressEvent(QKeyEvent* event) {
  // Space with a modifier is not an answer; it goes to the base class with the other keys, which
  // keeps Tab and shortcuts working.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    didSelectInvite();
    event->accept();
    return;
  }
  BaseTableViewCell::keyPressEvent(event);
}

void PendingInviteTCell::paintEvent(QPaintEvent* event) {
  // The base class paints first so that the focus frame lies on top of the row.
  BaseTableViewCell::paintEvent(event);
  if (!hasFocus()) return;
  // The keyboard's place, as the style draws a focused item.
  QPainter painter(this);
  QStyleOptionFocusRect option;
  // initFrom also fills in the widget's full rect, so the inset rect must be set after it.
  option.initFrom(this);
  option.rect = rect().adjusted(2, 2, -2, -2);
  option.backgroundColor = palette().color(QPalette::Base);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void PendingInviteTCell::mouseReleaseEvent(QMouseEvent* event) {
  BaseTableViewCell::mouseReleaseEvent(event);
  // The release must fall inside the row: pressing, dragging off and letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) didSelectInvite();
}

// ---- the screen

PendingInvitationViewController::PendingInvitationViewController(
    std::shared_ptr<PendingInvitationAdapter> adapter, std::shared_ptr<ExternalLinkOpener> externalLinkOpener,
    platform::rx::SchedulerPtr genericScheduler,
    std::shared_ptr<const SetUpStepShell> setUpShell)
    : GenericCreateTableVC(std::move(genericScheduler)),
      pendingInvitationAdapter(std::move(adapter)),
      externalLinkOpener(std::move(externalLinkOpener)),
      setUpShell(std::move(setUpShell)) {
  // The base class gets the same adapter through its own pointer. The member is read here because
  // the constructor parameter has already been moved from.
  createEntityAdapter = pendingInvitationAdapter;
}

void PendingInvitationViewController::setupViews() {
  // The base class goes first: configureTableView dereferences mainTableView without a check, so
  // the table must exist by then.
  GenericCreateTableVC::setupViews();
  showsItsTitleInMacToolbar = true;
  showLoadingMessage(LoadingMessage::hide);
  configureTableView();
  configureTitleAndButtons();
  setHamburgerMenuPurpose(HamburgerMenuPurpose::accountSetup);
}

void PendingInvitationViewController::configureTableView() {
  auto& table = *mainTableView;
  table.setObjectName(QStringLiteral("pendingInvitations"));
  table.registerCell("PendingInviteHeaderTCell", [] { return loadCellFromNib<PendingInviteHeaderTCell>(); });
  table.registerCell("PendingInviteTCell", [] { return loadCellFromNib<PendingInviteTCell>(); });
  // The FooterTCell identifier is served by FooterCCell, which is the type
  // bindPendingInvitationCell names for the footer.
  table.registerCell("FooterTCell", [] { return loadCellFromNib<FooterCCell>(); });
  table.registerCell("EntitySaveTCell", [] { return loadCellFromNib<EntitySaveTCell>(); });
  table.setLayoutProvider([](int section, const platform::ui::AnyHashable&) {
    const auto s = static_cast<S>(section);
    // A section with a positive height keeps it, cut to whole points: 44.5 would become 44. Height
    // 0 and the invitation list pass 60 with the self-sizing flag set instead.
    const double points = PendingInvitationAdapter::rowHeight(s);
    // An invitation sizes itself: its names wrap and it carries a line of detail.
    return centredFormRow(points > 0 && s != S::invitationList ? int(points) : 60,
                          points == 0 || s == S::invitationList, 620, s == S::pendingInviteTitle,
                          s == S::saveInvites);
  });
  auto source = std::make_shared<platform::ui::DiffableDataSource>();
  // The provider holds the adapter weakly, so the table does not keep it alive.
  table.setCellProvider(makeCellProvider(std::weak_ptr<PendingInvitationAdapter>(pendingInvitationAdapter),
                                         bindPendingInvitationCell));
  table.setDataSource(source);
  // The adapter gets the very source the table reads, so the rows it puts there appear without
  // passing through this controller.
  pendingInvitationAdapter->setTableDataSource(source);
  // Rows answer their own clicks; the table shows no selection.
  table.allowsSelection = false;
}

void PendingInvitationViewController::configureTitleAndButtons() {
  setTitle(localized("title_pending_invitations"));
  addPrimaryActionButton(false, PrimaryActionType::save, false, true);
  // During account setup the screen offers the side menu and no cancel button; in other workflows
  // it can be cancelled.
  if (workflow == ViewWorkflow::accountSetup)
    configureSidebarMenu();
  else
    addCancelButton(false);
}

void PendingInvitationViewController::configureBindings() {
  GenericCreateTableVC::configureBindings();
  // The subscriptions live in the controller's own disposeBag. A strong pointer in their callbacks
  // would form a cycle and keep the controller alive, so each one locks a weak pointer.
  auto weak = std::weak_ptr<PendingInvitationViewController>(
      std::static_pointer_cast<PendingInvitationViewController>(weakSelf().lock()));
  auto main = platform::rx::MainScheduler::instance();
  auto& adapter = *pendingInvitationAdapter;
  sideMenuActionsSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](int action) {
        if (auto self = weak.lock()) self->handleSideMenuAction(action);
      })
      .disposed(disposeBag);
  adapter.cellSelectionRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const CellSelection& selection) {
        auto self = weak.lock();
        if (!self || !self->mainTableView) return;
        // No selectable cell is found for a row without a cell on screen. The change can be
        // dropped then, as the row reads its mark from the adapter when it is next bound.
        auto* cell = dynamic_cast<SelectableCell*>(self->mainTableView->cellForItem(selection.indexPath));
        if (!cell) return;
        if (selection.selected)
          cell->selectCell();
        else
          cell->deselectCell();
      })
      .disposed(disposeBag);
  adapter.loadingIndicator.asObservable()
      .observeOn(main)
      .subscribe([weak](LoadingMessage message) {
        if (auto self = weak.lock()) self->showLoadingMessage(message);
      })
      .disposed(disposeBag);
  adapter.errorAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::exception_ptr& error) {
        if (auto self = weak.lock()) showErrorAlert(*self, error);
      })
      .disposed(disposeBag);
  // Started last, so that what the adapter emits on starting already has its subscribers.
  adapter.bindForm();
}

void PendingInvitationViewController::handleSideMenuAction(int raw) {
  if (setUpShell) setUpShell->handleSideMenuAction(*this, raw, signOut_);
}

void PendingInvitationViewController::didClickOnSidebarMenu(QObject*) {
  if (setUpShell) setUpShell->toggleSideMenu(*this);
}

void PendingInvitationViewController::didSelectDone() { pendingInvitationAdapter->answerInvitations(); }

void PendingInvitationViewController::configureBars() {
  showOnlyTheSetUpBars(*this);
}

void PendingInvitationViewController::viewWillDismiss() {
  GenericCreateTableVC::viewWillDismiss();
  tearDownAdapter();
}

void PendingInvitationViewController::viewDidDisappear(bool animated) {
  GenericCreateTableVC::viewDidDisappear(animated);
  tearDownAdapter();
}

// Reached from viewWillDismiss and from viewDidDisappear. Closing the screen can run both, so the
// adapter's tearDown has to bear a second call.
void PendingInvitationViewController::tearDownAdapter() { pendingInvitationAdapter->tearDown(); }

}  // namespace tavrine
