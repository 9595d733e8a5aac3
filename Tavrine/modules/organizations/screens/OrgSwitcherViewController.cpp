/*
 * Lists the organisations to choose from, passes search text on and hands the chosen one to an
 * observer while closing. Rows are drawn from a data source shared with orgSelectionAdapter; a
 * choice goes to that adapter, whose answers return on the main scheduler as check marks, button
 * states or the end of the screen. loadView has to build the widgets before setupViews and
 * configureBindings use them, and orgSelectionObserver must be set before the bindings are made.
 * Dismissal takes the data source and the subscriptions away from the adapter.
 */
#include "Tavrine/modules/organizations/screens/OrgSwitcherViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/modules/organizations/adapters/CreateOrgAdapter.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"

namespace tavrine {

using platform::strings::localized;

namespace {

QString text(const char* key) { return QString::fromStdString(localized(key)); }

// The name with its highlighted runs in bold.
QString highlightedHtml(const AttributedText& highlighted) {
  const std::string& s = highlighted.string;
  // One flag for each byte, so a run's start and length are taken as byte positions in the UTF-8
  // string. A run that reaches past the end is cut there, and overlapping runs just set the same
  // flags again.
  std::vector<bool> bold(s.size(), false);
  for (const auto& run : highlighted.runs)
    for (std::size_t i = run.start; i < run.start + run.length && i < s.size(); ++i) bold[i] = true;
  QString html;
  std::size_t i = 0;
  // Each turn takes the longest stretch with equal flags. For "Acme" with a run of start 0 and
  // length 2 the flags are 1, 1, 0, 0: the first turn writes "Ac" in bold and moves i to 2, the
  // second writes "me" plain and ends the loop. An empty string gives empty HTML.
  while (i < s.size()) {
    std::size_t j = i;
    while (j < s.size() && bold[j] == bold[i]) ++j;
    // Escaped only after cutting: escaping lengthens the text, as when an ampersand becomes five
    // characters, and would shift it against the flags.
    const QString part = QString::fromUtf8(s.data() + i, static_cast<qsizetype>(j - i)).toHtmlEscaped();
    html += bold[i] ? QStringLiteral("<b>%1</b>").arg(part) : part;
    i = j;
  }
  return html;
}

}  // namespace

// ---- the row

void SideMenuSelectorCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  titleLabel = new QLabel(this);
  // The label reads whatever it is given as HTML, so both branches of configure escape the name;
  // otherwise an angle bracket in a name would be taken for markup.
  titleLabel->setTextFormat(Qt::RichText);
  selectionIndicator = new QLabel(QStringLiteral("\u2713"), this);
  selectionIndicator->setVisible(false);
  row->addWidget(titleLabel, 1);
  row->addWidget(selectionIndicator);
}

// The highlighted form wins whenever it has text; the plain name is the fallback, for instance
// when nothing is being searched for.
void SideMenuSelectorCell::configure(const OrganizationViewModel& organization) {
  if (!organization.highlightedText.string.empty())
    titleLabel->setText(highlightedHtml(organization.highlightedText));
  else
    titleLabel->setText(QString::fromStdString(organization.name).toHtmlEscaped());
}

void SideMenuSelectorCell::setSelected(bool selected) {
  BaseCollectionViewCell::setSelected(selected);
  // The check mark exists only once buildLayout has run, hence the test.
  if (selectionIndicator) selectionIndicator->setVisible(selected);
}

// The text is dropped, but the check mark follows the cell's present selection, so a reused cell
// neither keeps a stale mark nor loses a valid one.
void SideMenuSelectorCell::prepareForReuse() {
  if (titleLabel) titleLabel->clear();
  if (selectionIndicator) selectionIndicator->setVisible(isSelected());
}

// ---- the screen

OrgSwitcherViewController::OrgSwitcherViewController(std::shared_ptr<OrgSwitcherAdapter> adapter,
                                                     platform::rx::SchedulerPtr genericScheduler,
                                                     CreateOrgFactory createOrgVCFactory)
    : BaseViewController(std::move(genericScheduler), "OrgSwitcherViewController"),
      orgSelectionAdapter(std::move(adapter)),
      createOrgVCFactory(std::move(createOrgVCFactory)) {
  // The base class reaches the same adapter through its own field.
  manageEntityAdapter = orgSelectionAdapter;
}

OrgSwitcherViewController::~OrgSwitcherViewController() = default;

// The downcast holds because the object is this screen itself. Callbacks capture the result so as
// not to keep the screen alive; it is empty if no shared_ptr owns the screen.
std::weak_ptr<OrgSwitcherViewController> OrgSwitcherViewController::weakScreen() {
  return std::static_pointer_cast<OrgSwitcherViewController>(weakSelf().lock());
}

// Builds the column from top to bottom in the order of the addWidget calls. The list alone has a
// stretch factor and so takes the spare height. The widgets are children of root, so Qt deletes
// them together with it.
void OrgSwitcherViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  orgSwitcherTitleContainer = new QWidget(root);
  auto* titleRow = new QHBoxLayout(orgSwitcherTitleContainer);
  titleRow->setContentsMargins(15, 10, 15, 6);
  orgSwitcherTitleLabel = new QLabel(orgSwitcherTitleContainer);
  QFont bold = orgSwitcherTitleLabel->font();
  bold.setBold(true);
  orgSwitcherTitleLabel->setFont(bold);
  titleRow->addWidget(orgSwitcherTitleLabel);
  column->addWidget(orgSwitcherTitleContainer);
  searchBar = new platform::ui::SearchBar(root);
  searchBar->setObjectName(QStringLiteral("orgSearchBar"));
  column->addWidget(searchBar);
  mainView = new platform::ui::CollectionView(root);
  // A second name for the same list, not another widget.
  mainTableView = mainView;
  column->addWidget(mainView, 1);
  orgListFootNote = new QLabel(root);
  addNewOrgButton = new QPushButton(root);
  moreInfoButton = new QPushButton(root);
  // The casts give the braces one element type, which a label and two buttons would not have by
  // themselves. Hidden widgets take no room in the column.
  for (QWidget* w : {static_cast<QWidget*>(orgListFootNote), static_cast<QWidget*>(addNewOrgButton),
                     static_cast<QWidget*>(moreInfoButton)}) {
    w->hide();
    column->addWidget(w);
  }
  macStyleBottomBar = new MacStyleBottomBar(root);
  hasBottomBarHeightOutlet = true;
  column->addWidget(macStyleBottomBar);
  setView(root);
}

void OrgSwitcherViewController::setupViews() {
  configureTable();
  configureTitle();
  searchBar->setPlaceholder(localized("title_search"));
  searchBar->textDidChange = [this](const std::string& query) { searchBarRelay.accept(query); };
  // Cancelling is passed on as an empty query, the same as clearing the field by hand, and moves
  // the keyboard focus to the list.
  searchBar->cancelButtonClicked = [this] {
    searchBarRelay.accept(std::string());
    if (mainView) mainView->setFocus();
  };
  configureAddNewOrgButton();
  configureMoreInfo();
}

void OrgSwitcherViewController::configureTable() {
  auto& list = *mainView;
  list.setObjectName(QStringLiteral("orgList"));
  auto source = std::make_shared<platform::ui::DiffableDataSource>();
  std::weak_ptr<OrgSwitcherAdapter> weak = orgSelectionAdapter;
  // The snapshot's item: the adapter's own map is written on its scheduler.
  list.setCellProvider(makeCellProvider(
      weak,
      [](const std::shared_ptr<OrgSwitcherAdapter>&, platform::ui::CollectionViewCell& cell,
         const platform::ui::AnyHashable& item) {
        configureBoundCell(cell, item, shown<OrganizationRowCell, OrganizationViewModel>());
      },
      CellItem::drawn));
  list.registerCell(OrgSwitcherAdapter::cellReuseIdentifier, [] { return loadCellFromNib<SideMenuSelectorCell>(); });
  auto layout = platform::ui::SectionLayout::list(scaledPoints(45));
  layout.contentInsets.bottom = scaledPoints(150);
  list.setSectionLayout(layout);
  list.allowsSelection = true;
  // Choosing a row switches the organisation: arrows only move to it.
  list.arrowsOnlyMove = true;
  list.didSelectItem = [weak](platform::ui::IndexPath path) {
    if (auto adapter = weak.lock()) adapter->selectOrganization(path);
  };
  list.setDataSource(source);
  // The list and the adapter share one source: a snapshot the adapter applies shows up in this
  // list without passing through the screen.
  orgSelectionAdapter->tableDataSource = source;
}

void OrgSwitcherViewController::configureTitle() {
  orgSwitcherTitleLabel->setText(text("select_organization"));
  setTitle(localized("select_organization"));
  addCancelButton(false);
  // Choosing a row is what completes this screen, so there is nothing for a primary button to
  // confirm.
  macStyleBottomBar->primaryButton->hide();
}

void OrgSwitcherViewController::configureAddNewOrgButton() {
  QPushButton* create = macStyleBottomBar->options1Button;
  create->setText(text("title_create_organization"));
  create->setEnabled(true);
  // Starts hidden and is shown when canUserAddAnotherOrg sends true, so the offer doesn't appear
  // before the answer is known. The separate addNewOrgButton gets the same text but stays hidden.
  create->hide();
  addNewOrgButton->setText(text("title_create_organization"));
  addNewOrgButton->hide();
}

void OrgSwitcherViewController::configureMoreInfo() {
  macStyleBottomBar->leadingInfoButton->show();
  // A first description without a name; it is replaced when signedInUserNameRelay delivers one.
  MacStyleBottomBar::describeInfo(macStyleBottomBar->leadingInfoButton, localized("where_is_my_org"));
  moreInfoButton->hide();
  orgListFootNote->hide();
}

void OrgSwitcherViewController::configureBindings() {
  BaseViewController::configureBindings();
  auto weak = weakScreen();
  auto main = platform::rx::MainScheduler::instance();
  auto& adapter = *orgSelectionAdapter;
  // Without an observer at this moment a choice is not followed up here and the screen stays open.
  if (orgSelectionObserver) {
    adapter.didSelectOrg.asObservable()
        .observeOn(main)
        .subscribe([weak](const OrganizationViewModel& organization) {
          auto self = weak.lock();
          // The view is needed as the timer's context: if it is destroyed during the 400
          // milliseconds, the timer doesn't fire.
          if (!self || !self->view()) return;
          // The row shows its check mark a moment before the screen goes.
          QTimer::singleShot(400, self->view(), [weak, organization] {
            // Looked up again, since the screen may have gone during the wait. The observer is
            // copied before closing and called after it, so it can open something else once this
            // screen has been told to go.
            auto screen = weak.lock();
            if (!screen) return;
            auto observer = screen->orgSelectionObserver;
            screen->closeView(screen.get());
            if (observer) observer(organization);
          });
        })
        .disposed(disposeBag);
  }
  adapter.canUserAddAnotherOrg.asObservable()
      .observeOn(main)
      .subscribe([weak](bool can) {
        auto self = weak.lock();
        if (self && self->macStyleBottomBar) self->macStyleBottomBar->options1Button->setVisible(can);
      })
      .disposed(disposeBag);
  // The information button tells what its alert says, the signed-in user named.
  adapter.signedInUserNameRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::string& user) {
        auto self = weak.lock();
        if (self && self->macStyleBottomBar)
          MacStyleBottomBar::describeInfo(self->macStyleBottomBar->leadingInfoButton, localized("where_is_my_org"),
                                          platform::strings::localizedFormat("organization_list_footnote", {user}));
      })
      .disposed(disposeBag);
  // This relay belongs to the screen and is fed by the information button below; the pair holds
  // the alert's title first and its message second.
  infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<std::string, std::string>& alert) {
        if (auto self = weak.lock()) showAlert(*self, alert.first, alert.second, localized("common_ok"));
      })
      .disposed(disposeBag);
  // Here the adapter drives the list: it can mark or unmark a row itself, for example to show the
  // current organisation.
  adapter.selectionSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](const CellSelection& selection) {
        auto self = weak.lock();
        if (!self || !self->mainView) return;
        if (selection.selected)
          self->mainView->selectItem(selection.indexPath, false);
        else
          self->mainView->deselectItem(selection.indexPath);
      })
      .disposed(disposeBag);
  std::weak_ptr<OrgSwitcherAdapter> weakAdapter = orgSelectionAdapter;
  // With the view as context the connection ends when the view is destroyed. The user's name is
  // read at the click, so the alert shows the latest value and not the one known when the bindings
  // were made.
  QObject::connect(macStyleBottomBar->leadingInfoButton, &QToolButton::clicked, view(), [weak, weakAdapter] {
    auto self = weak.lock();
    auto adapter = weakAdapter.lock();
    if (!self || !adapter) return;
    self->infoAlert.accept({localized("where_is_my_org"),
                            platform::strings::localizedFormat("organization_list_footnote",
                                                               {adapter->signedInUserNameRelay.value()})});
  });
  QObject::connect(macStyleBottomBar->options1Button, &QPushButton::clicked, view(), [weak] {
    if (auto self = weak.lock()) self->showCreateOrganization();
  });
  // Last, so that the first values the adapter sends meet the subscriptions above.
  adapter.bind();
}

// Does nothing without a factory or a navigation stack. A factory that is set must return a form,
// as the result is used straight away.
void OrgSwitcherViewController::showCreateOrganization() {
  if (!createOrgVCFactory) return;
  auto* nav = navigationController();
  if (!nav) return;
  auto form = createOrgVCFactory();
  std::weak_ptr<OrgSwitcherAdapter> weak = orgSelectionAdapter;
  // Assigned before the push because the form checks for an observer only once, while making its
  // bindings. A saved organisation then comes back to the adapter through
  // entityModificationSubject, after the form has begun to close.
  form->entityModificationObserver = [weak](const EntityPayload& payload) {
    if (auto adapter = weak.lock()) adapter->entityModificationSubject.onNext(payload);
  };
  form->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  // Set before applyWorkflowToAdapters passes it on. This value gives the form its own title strip
  // and close button and makes it close itself after a save.
  form->workflow = ViewWorkflow::selectEntity;
  form->applyWorkflowToAdapters();
  form->viewPurpose = ViewPurpose::create;
  // No organisation is passed, so the form starts on a new one.
  form->createOrgAdapter->configure(std::nullopt);
  nav->pushViewController(form, true);
}

void OrgSwitcherViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  orgSelectionAdapter->dataSource = nullptr;
  orgSelectionAdapter->tableDataSource = nullptr;
  // Assigning a fresh bag disposes of what the old one held, so the adapter stops reacting; it
  // needs bind again, and a new data source, before it can serve another screen.
  orgSelectionAdapter->disposeBag = platform::rx::DisposeBag();
}

}  // namespace tavrine
