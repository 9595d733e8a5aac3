/*
 * Shows the people of the organisation with a search field and reports the one picked to
 * memberSelectionObserver, then closes. A row's tap goes to the adapter, which answers through
 * didSelectMember, and the subscription here calls the observer. Inviting somebody new replaces
 * this screen with the invite form, which takes over the same observer. The adapter is bound at
 * the end of configureBindings and torn down in viewWillDismiss.
 */
#include "Tavrine/modules/members/screens/OrgMembersViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/modules/members/screens/InviteNewMemberViewController.h"
#include "Tavrine/modules/members/screens/MemberCells.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/pickers/PickerScreen.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {
QString text(const char* key) { return QString::fromStdString(localized(key)); }
// The adapter is each row's delegate, so a picked person goes to it first and not straight to this
// screen.
void bindOrgMemberCell(const std::shared_ptr<OrgMembersAdapter>& me, ui::CollectionViewCell& cell,
                       const ui::AnyHashable& item) {
  configureBoundCell(cell, item, cellBinding<MemberSelectionRowCell, MemberSelectionViewModel>(
                                     [&](MemberSelectionRowCell& row, const MemberSelectionViewModel& member) {
                                       row.configure(member, delegateOf<EntityInteractionDelegate2>(me));
                                     }));
}

}  // namespace

OrgMembersViewController::OrgMembersViewController(std::shared_ptr<OrgMembersAdapter> adapter,
                                                   rx::SchedulerPtr genericScheduler, InviteFormFactory inviteFactory)
    : BaseViewController(std::move(genericScheduler), "OrgMembersViewController"),
      memberSelectionAdapter(std::move(adapter)),
      makeInviteNewMemberViewController(std::move(inviteFactory)) {
  // The bottom bar's invite button, the header height and the invite controls all depend on this
  // flag. The base class gets the same adapter as createEntityAdapter.
  runningInMac = true;
  createEntityAdapter = memberSelectionAdapter;
}

// Every widget is created under root, directly or through the invite stack, so root owns them and
// nothing is deleted by hand. Both sets of invite controls are built here, and
// configureInviteControls decides which to fill.
void OrgMembersViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  searchBar = new ui::SearchBar(root);
  searchBar->setObjectName(QStringLiteral("orgMembersSearch"));
  column->addWidget(searchBar);
  mainTableView = new ui::CollectionView(root);
  mainTableView->setObjectName(QStringLiteral("orgMembers"));
  column->addWidget(mainTableView, 1);
  inviteNewMemberStack = new QWidget(root);
  auto* stack = new QVBoxLayout(inviteNewMemberStack);
  inviteNewMemberFootnote = new TavrineLabel(inviteNewMemberStack);
  inviteNewMemberFootnote->setWordWrap(true);
  inviteNewMemberButton = new TavrineButton(inviteNewMemberStack);
  stack->addWidget(inviteNewMemberFootnote);
  stack->addWidget(inviteNewMemberButton, 0, Qt::AlignLeft);
  column->addWidget(inviteNewMemberStack);
  macStyleBottomBar = new MacStyleBottomBar(root);
  column->addWidget(macStyleBottomBar);
  setView(root);
}

void OrgMembersViewController::setupViews() {
  BaseViewController::setupViews();
  configureTableView();
  configureNavigationBar();
  searchBar->setPlaceholder(localized("title_search"));
  connectPickerSearch(*this, *searchBar);
  configureInviteControls();
}

void OrgMembersViewController::configureTableView() {
  auto& table = *mainTableView;
  table.registerCell("CurrentMemberCell", [] { return loadCellFromNib<CurrentMemberCell>(); });
  // Copied into a local so that the layout closure kept by the table does not capture the
  // controller.
  const bool mac = runningInMac;
  table.setLayoutProvider([mac](int, const ui::AnyHashable&) {
    auto layout = ui::SectionLayout::list(scaledPoints(45), true);
    layout.headerHeight = OrgMembersAdapter::headerHeight(mac);
    layout.contentInsets.bottom = 0;
    return layout;
  });
  std::weak_ptr<OrgMembersAdapter> weak = memberSelectionAdapter;
  table.setSupplementaryProvider([weak](ui::CollectionView&, int section, bool header) -> QWidget* {
    // Footers and other sections get no view. The test also keeps the cast below to the two
    // section numbers the headers are made for.
    if (!header || (section != 0 && section != 1)) return nullptr;
    auto* view = loadCellFromNib<MiniLearnMoreHeaderView>();
    const auto model = OrgMembersAdapter::headerViewModel(static_cast<MemberSelectionSection>(section));
    // The header's text comes from a static method, so it can be drawn even when the adapter is
    // gone; its delegate is then empty.
    view->configure(model, std::weak_ptr<HeaderInfoDelegate>(weak.lock()));
    return view;
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  table.setCellProvider(makeCellProvider(weak, bindOrgMemberCell));
  table.setDataSource(source);
  // The adapter gets the very source the table draws from, so the rows it puts there are the ones
  // shown.
  memberSelectionAdapter->setTableDataSource(source);
  // Rows answer their own clicks and keys.
  table.allowsSelection = false;
}

void OrgMembersViewController::configureNavigationBar() {
  // A plain title: a title view would go with the bar when another screen is pushed over this one.
  setTitle(localized("title_add_member"));
  addCancelButton(false);
}

// Uses the bottom bar if there is one in the Mac layout, and the footnote with its own button
// otherwise. configureBindings repeats this condition to pick the button it connects, so the two
// must change together.
void OrgMembersViewController::configureInviteControls() {
  if (runningInMac && macStyleBottomBar) {
    inviteNewMemberStack->hide();
    macStyleBottomBar->options1Button->setText(text("title_invite_new_member"));
    macStyleBottomBar->options1Button->setEnabled(true);
    macStyleBottomBar->options1Button->show();
    macStyleBottomBar->leadingInfoButton->show();
    MacStyleBottomBar::describeInfo(macStyleBottomBar->leadingInfoButton, localized("title_invite_new_member"),
                                    localized("invite_a_new_member_footnote"));
    macStyleBottomBar->primaryButton->hide();
    // A click only feeds infoAlert; the subscription in configureBindings presents it. With the
    // view as context, the connection ends when the view is destroyed.
    QObject::connect(macStyleBottomBar->leadingInfoButton, &QToolButton::clicked, view(), [this] {
      infoAlert.accept({localized("title_invite_new_member"), localized("invite_a_new_member_footnote")});
    });
  } else {
    inviteNewMemberFootnote->setText(text("invite_a_new_member_footnote"));
    inviteNewMemberButton->setText(text("title_invite_new_member"));
  }
}

// Inside a navigation controller both of its bars are hidden, since the screen brings its own
// bottom bar. Without one there is nothing to hide.
void OrgMembersViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
}

void OrgMembersViewController::configureBindings() {
  BaseViewController::configureBindings();
  // The subscriptions live in this controller's disposeBag, so a strong reference in their
  // handlers would be a cycle that keeps the screen alive.
  auto weak = std::weak_ptr<OrgMembersViewController>(
      std::static_pointer_cast<OrgMembersViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  memberSelectionAdapter->didSelectMember.asObservable()
      .observeOn(main)
      .subscribe([weak](const MemberSelectionViewModel& member) {
        // The locked pointer also keeps the controller alive while closeView runs. The observer is
        // called first, so the caller has the choice before the screen goes.
        auto self = weak.lock();
        if (!self) return;
        if (self->memberSelectionObserver) self->memberSelectionObserver(member);
        self->closeView(self.get());
      })
      .disposed(disposeBag);
  infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<std::string, std::string>& alert) {
        auto self = weak.lock();
        if (!self) return;
        auto box = std::make_shared<ui::AlertController>(alert.first, alert.second);
        box->addAction({localized("common_ok"), ui::AlertAction::Style::cancel, {}});
        self->present(box, true);
      })
      .disposed(disposeBag);
  // The two buttons have different classes, and the cast gives the conditional one common type. A
  // click on either opens the invite form.
  QPushButton* invite = runningInMac && macStyleBottomBar ? macStyleBottomBar->options1Button.data()
                                                          : static_cast<QPushButton*>(inviteNewMemberButton.data());
  QObject::connect(invite, &QPushButton::clicked, view(), [this] { showInviteForm(); });
  // Comes after the subscriptions, so what the adapter sends while binding is not missed.
  memberSelectionAdapter->bindForm();
}

// Needs a factory, a navigation controller and a form from the factory; if one is missing the
// click has no effect and this screen stays as it is.
void OrgMembersViewController::showInviteForm() {
  if (!makeInviteNewMemberViewController) return;
  auto* nav = navigationController();
  if (!nav) return;
  auto form = makeInviteNewMemberViewController();
  if (!form) return;
  // Handing over the observer lets the invited person reach the original caller directly, although
  // this screen is gone by then.
  form->memberSelectionObserver = memberSelectionObserver;
  form->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  // Called by hand before the stack is replaced, so the adapter is torn down while this screen is
  // still whole. The new stack holds the form alone, so there is no way back to this list, and the
  // controller may be released by that call; nothing should touch its members afterwards.
  viewWillDismiss();
  nav->setViewControllers({form}, true);
}

void OrgMembersViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  memberSelectionAdapter->tearDown();
}

}  // namespace tavrine
