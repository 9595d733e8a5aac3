/*
 * Builds the view trees of the shared form, list and text screens and decides how a form closes
 * when it sits in a panel. Each loadView stacks its widgets in a gapless column and hands the root
 * to setView, and the later hooks work on the widgets stored there. The back item first asks the
 * panel host where the screen sits, while other senders go straight to the base class.
 */
#include "Tavrine/ui_kit/GenericScreens.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"

namespace tavrine {

namespace {
// Constructing the layout with root installs it there, so root owns it and callers don't delete
// it.
QVBoxLayout* column(QWidget* root) {
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}
}  // namespace

void GenericFormScreen::buildForm(bool table) {
  auto* root = new QWidget;
  auto* layout = column(root);
  keysInScopeView = new QWidget(root);
  layout->addWidget(keysInScopeView);
  auto* list = new platform::ui::CollectionView(root);
  // A form's every field and button is reached by Tab, the rows below the fold too.
  list->tabReachesEveryItem = true;
  (table ? mainTableView : mainCollectionView) = list;
  // The stretch of 1 gives the list the spare height; its neighbours keep their own.
  layout->addWidget(list, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  hasBottomBarHeightOutlet = true;
  layout->addWidget(macStyleBottomBar);
  setView(root);
}

void GenericFormScreen::setupViews() {
  // A hidden widget takes no room in the column, so the list starts at the top.
  if (keysInScopeView) keysInScopeView->hide();
}

void GenericFormScreen::closeView(QObject* sender) {
  if (toolbarItemIdentifier(sender) != identifier(MacToolbarItem::goBack)) {
    BaseViewController::closeView(sender);
    return;
  }
  PanelHosting& host = hostingLayout();
  auto panel = host.panelHosting(*this);
  // Outside a panel the back item does nothing.
  if (!panel) return;
  switch (panel->index) {
    case -2:
    case -1:
    case 0:
    case 2: BaseViewController::closeView(sender); break;
    // The companion gets the same sender, so it can tell the back item apart as well.
    case 1:
      host.hidePanel(*panel, true);
      if (inspectorCompanion) inspectorCompanion->closeView(sender);
      break;
    default: break;
  }
}

void GenericFormScreen::didClickOnInspectorButton(QObject*) {
  // The callback may run after this screen is gone, so it holds a guarded pointer.
  QPointer<GenericFormScreen> guard(this);
  hostingLayout().hidePanelHosting(*this, true, [guard] {
    if (guard) guard->viewWillDismiss();
  });
}

void GenericCreateCollectionVC::loadView() {
  buildForm(false);
  macTitleView = new QLabel(view());
  // The cast holds because buildForm has just given the root a QVBoxLayout; index 0 puts the title
  // above the scope notice.
  static_cast<QVBoxLayout*>(view()->layout())->insertWidget(0, macTitleView);
}

void GenericCreateCollectionVC::setupViews() {
  if (macTitleView) macTitleView->hide();
  GenericFormScreen::setupViews();
}

void GenericCollectionVC::loadView() {
  auto* root = new QWidget;
  auto* layout = column(root);
  allOrNoneSelector = new QWidget(root);
  allOrNoneSelector->hide();
  twoChoiceRadioButtonSelector = new QWidget(root);
  twoChoiceRadioButtonSelector->hide();
  layout->addWidget(allOrNoneSelector);
  layout->addWidget(twoChoiceRadioButtonSelector);
  mainCollectionView = new platform::ui::CollectionView(root);
  layout->addWidget(mainCollectionView, 1);
  setView(root);
}

void FreeFormTextViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = column(root);
  auto* scroll = new QScrollArea(root);
  // Lets the label follow the viewport's width, which word wrap depends on.
  scroll->setWidgetResizable(true);
  freeFormText = new QLabel;
  freeFormText->setWordWrap(true);
  freeFormText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  freeFormText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  freeFormText->setContentsMargins(16, 12, 16, 12);
  // The scroll area takes ownership, which is why the label is created without a parent.
  scroll->setWidget(freeFormText);
  layout->addWidget(scroll);
  setView(root);
}

void FreeFormTextViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The text is read once, here, so textToDisplay has to be set before the view loads.
  freeFormText->setText(QString::fromStdString(textToDisplay));
  closeButton = platform::ui::BarButtonItem::withSystemItem(platform::ui::BarButtonItem::SystemItem::close);
  closeButton->setTarget(this, "didTapCloseButton:");
  navigationItem().setLeftBarButtonItem(closeButton);
}

void FreeFormTextViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // A popover with its arrow hides the bar; adapted to a full presentation it shows it.
  if (auto* nav = navigationController())
    nav->setNavigationBarHidden(nav->modalPresentationStyle == platform::ui::PresentationStyle::popover, false);
}

}  // namespace tavrine
