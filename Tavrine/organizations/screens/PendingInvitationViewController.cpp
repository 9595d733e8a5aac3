/*
 * Shows the pending invitations as a table with a title row, invitation rows, a footer and a save
 * row, and sends the person's answers. The controller builds the table and the bars, while the
 * adapter fills the data source, answers the invitations and reports back through relays. A click
 * travels from a cell to its delegate; a change of selection comes back through
 * cellSelectionRelay, which finds the cell by index path and tells it to select or deselect
 * itself. The views must be set up before the bindings, and the adapter is torn down when the
 * screen goes away.
 */
#include "Tavrine/organizations/screens/PendingInvitationViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/organizations/screens/OrganizationScreenParts.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/SetUpStepShell.h"
#include "Tavrine/ui_kit/ToolbarController.h"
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
  // Keeps free the width that an invitation row gives its check mark, so that both titles stand
  // over their columns.
  row->addSpacing(scaledPoints(30));
}

void PendingInviteTCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), 0);
  orgName = column({}, this, false);
  projectName = column({}, this, false);
  acceptedCheckMark = new QLabel(this);
  // The width is fixed even while the mark is empty, so the names do not shift when it comes and
  // goes.
  acceptedCheckMark->setFixedWidth(scaledPoints(30));
  acceptedCheckMark->setAlignment(Qt::AlignCenter);
  row->addWidget(orgName, 1);
  row->addWidget(projectName, 1);
  row->addWidget(acceptedCheckMark);
  setCursor(Qt::PointingHandCursor);
}

// Runs after buildLayout, as the labels are used without a check. The row is kept in viewModel
// because a later click reports that whole model, not an index.
void PendingInviteTCell::configure(const PendingInviteViewModel& row, bool selected,
                                   std::weak_ptr<EntityInteractionDelegate2> d) {
  orgName->setText(q(row.orgName));
  projectName->setText(q(row.projectName));
  showCheckMark(selected);
  delegate = std::move(d);
  viewModel = row;
}

void PendingInviteTCell::showCheckMark(bool shown) {
  if (!acceptedCheckMark) return;
  if (!shown) {
    acceptedCheckMark->clear();
    return;
  }
  // The mark takes the palette's highlight colour at this moment; a later palette change shows
  // when the mark is next drawn.
  acceptedCheckMark->setPixmap(
      QPixmap::fromImage(platform::ui::renderSymbol("checkmark", scaledPoints(18), palette().color(QPalette::Highlight))));
}

// Leaves the check mark as it is and just tells the delegate. The delegate is held weakly, so a
// click after it is gone, or on a cell not yet configured, does nothing.
void PendingInviteTCell::didSelectInvite() {
  auto d = delegate.lock();
  if (d && viewModel) d->didSelectEntity(platform::ui::AnyHashable(*viewModel), EntityType::invitation);
}

void PendingInviteTCell::mouseReleaseEvent(QMouseEvent* event) {
  BaseTableViewCell::mouseReleaseEvent(event);
  // A press that is dragged off the cell before release does not count as a click.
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
  // The base class works through its own pointer, which must name the same adapter. It is set here
  // because the base is constructed before pendingInvitationAdapter.
  createEntityAdapter = pendingInvitationAdapter;
}

void PendingInvitationViewController::setupViews() {
  // The base goes first: configureTableView dereferences mainTableView without a check, so the
  // table must exist by then.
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
  // The strings are lookup keys and need not match the class: FooterTCell builds a FooterCCell.
  table.registerCell("PendingInviteHeaderTCell", [] { return loadCellFromNib<PendingInviteHeaderTCell>(); });
  table.registerCell("PendingInviteTCell", [] { return loadCellFromNib<PendingInviteTCell>(); });
  table.registerCell("FooterTCell", [] { return loadCellFromNib<FooterCCell>(); });
  table.registerCell("EntitySaveTCell", [] { return loadCellFromNib<EntitySaveTCell>(); });
  // The section number is cast straight to the enum, so the enumerators must follow the order of
  // the table's sections. A row height of 0 becomes 60 with the second argument true; a height of
  // 44.5 is cut to 44 with it false.
  table.setLayoutProvider([](int section, const platform::ui::AnyHashable&) {
    const auto s = static_cast<S>(section);
    const double points = PendingInvitationAdapter::rowHeight(s);
    return centredFormRow(points > 0 ? int(points) : 60, points == 0, 620, s == S::pendingInviteTitle,
                          s == S::saveInvites);
  });
  auto source = std::make_shared<platform::ui::DiffableDataSource>();
  // The provider holds the adapter weakly, so the table does not keep it alive.
  table.setCellProvider(makeCollectionCellProvider(std::weak_ptr<PendingInvitationAdapter>(pendingInvitationAdapter)));
  table.setDataSource(source);
  pendingInvitationAdapter->setTableDataSource(source);
  // Rows answer their own clicks; the table shows no selection.
  table.allowsSelection = false;
}

void PendingInvitationViewController::configureTitleAndButtons() {
  setTitle(localized("title_pending_invitations"));
  addPrimaryActionButton(false, PrimaryActionType::save, false, true);
  // Account setup offers the side menu in place of a cancel button, so workflow must be set before
  // the views are.
  if (workflow == ViewWorkflow::accountSetup)
    configureSidebarMenu();
  else
    addCancelButton(false);
}

void PendingInvitationViewController::configureBindings() {
  GenericCreateTableVC::configureBindings();
  // The handlers hold the controller weakly, so a value delivered late finds no screen and is
  // dropped. The controller must be owned by a shared_ptr; otherwise this pointer is empty and
  // each handler does nothing.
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
        // The cast yields null both when there is no cell at that path and when the cell cannot be
        // selected, so one check covers the two cases.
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
  // Comes last, so that whatever the adapter emits while binding already has its subscribers.
  adapter.bindForm();
}

void PendingInvitationViewController::handleSideMenuAction(int raw) {
  // The shell is optional; without it, side menu actions are ignored.
  if (setUpShell) setUpShell->handleSideMenuAction(*this, raw, signOut_);
}

void PendingInvitationViewController::didClickOnSidebarMenu(QObject*) {
  if (setUpShell) setUpShell->toggleSideMenu(*this);
}

// Waits for no result: loading messages and errors reach the screen through the relays bound in
// configureBindings.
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

// Called from both viewWillDismiss and viewDidDisappear, so when one closing runs both, the
// adapter's tearDown has to bear being repeated.
void PendingInvitationViewController::tearDownAdapter() { pendingInvitationAdapter->tearDown(); }

}  // namespace tavrine
