#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/FirstFocus.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/ErrorResultView.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/TransitionCoordinator.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BannerPresenter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ColorAssets.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ScreenHolder.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/Window.h"

namespace tavrine {

using platform::strings::localized;
using platform::ui::BarButtonItem;
namespace rx = platform::rx;

namespace {
rx::SchedulerPtr ownGenericScheduler() {
  return rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
}

void aim(QPushButton* button, QObject* target, const char* action) {
  QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(button, &QPushButton::clicked, target, [target, action, button] {
    platform::ui::invokeAction(target, action, button);
  });
}

void aim(QToolButton* button, QObject* target, const char* action) {
  QObject::disconnect(button, &QToolButton::clicked, nullptr, nullptr);
  QObject::connect(button, &QToolButton::clicked, target, [target, action, button] {
    platform::ui::invokeAction(target, action, button);
  });
}

std::shared_ptr<BarButtonItem> tagged(std::shared_ptr<BarButtonItem> item, int tag) {
  item->setTag(tag);
  return item;
}
// The save buttons follow the form's validity.
void showValidity(BaseViewController& self, CreateEntityAdapter& adapter, bool enabled) {
  if (auto row = adapter.saveRowIndexPath()) {
    for (auto* view : {self.mainCollectionView.data(), self.mainTableView.data()})
      if (view)
        if (auto* cell = dynamic_cast<SaveButtonsCell*>(view->cellForItem(*row))) cell->setSaveButtonsEnabled(enabled);
  }
  if (self.primaryActionBarButton) self.primaryActionBarButton->setEnabled(enabled);
  if (self.macStyleBottomBar && self.macStyleBottomBar->primaryButton)
    self.macStyleBottomBar->primaryButton->setEnabled(enabled);
  if (adapter.workflow() == ViewWorkflow::createEntity)
    if (auto* toolbar = self.sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::save, enabled, self);
}

}  // namespace

BaseViewController::BaseViewController(rx::SchedulerPtr scheduler, std::string nibName)
    : genericScheduler(std::move(scheduler)), nibName_(std::move(nibName)) {
  runningInMac = true;
}

BaseViewController::BaseViewController(std::string nibName)
    : genericScheduler(ownGenericScheduler()), nibName_(std::move(nibName)) {
  runningInMac = true;
}

namespace {
// The screen whose standing progress display is up: it goes with that screen.
// Cleared by the owner's own destructor; a plain pointer outlives every screen.
BaseViewController*& hudOwner() {
  static BaseViewController* owner = nullptr;
  return owner;
}

void takeDownHudOf(BaseViewController* screen) {
  if (hudOwner() != screen) return;
  hudOwner() = nullptr;
  auto& hud = platform::ui::ProgressHUD::shared();
  if (hud.isShowing()) hud.hide(false);
}
}  // namespace

// A display the screen left up (its answer never came, or came once it had
// gone) would otherwise stand over the window for good.
BaseViewController::~BaseViewController() { takeDownHudOf(this); }

std::weak_ptr<BaseViewController> BaseViewController::weakSelf() {
  auto self = weak_from_this().lock();
  if (!self) return {};
  return std::static_pointer_cast<BaseViewController>(self);
}

void BaseViewController::viewDidLoad() {
  // Off the tablet idiom the bar is 44 points scaled by 0.77.
  if (hasBottomBarHeightOutlet && macStyleBottomBar) macStyleBottomBar->setFixedHeight(34);
  // A screen can outlive its view (a window closed while another part of the
  // program still holds the screen): its bindings end with the view, so no
  // value reaches widgets that are gone.
  std::weak_ptr<BaseViewController> weak = weakSelf();
  connect(view(), &QObject::destroyed, this, [weak] {
    auto self = weak.lock();  // empty while the screen itself is being destroyed
    if (!self) return;
    self->disposeBag = rx::DisposeBag();
  });
  setupViews();
  configureBindings();
}

void BaseViewController::viewWillAppear(bool) {
  if (auto* nav = navigationController()) {
    if (auto self = weakSelf().lock())
      nav->setDelegate(std::shared_ptr<platform::ui::NavigationControllerDelegate>(self, this));
  }
  if (shouldRestoreViewAfterSplitViewExpansion) {
    shouldRestoreViewAfterSplitViewExpansion = false;
    didExpandSplitView();
  }
  updateWindowTitle();
  configureBars();
  // Shown again (back from a screen it opened), the control that had the keyboard takes it again.
  QWidget* last = isViewLoaded() ? view()->focusWidget() : nullptr;
  if (createEntityAdapter && !last) focusFirstFieldSoon();
  else focusFirstControlWhenNoneHasIt(view(), this);
}

namespace {

bool isTextInput(const QWidget* w) {
  if (auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
  if (auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
  return false;
}

// The form's first field as the user reads it: top to bottom, then left to
// right; search fields are not the form's.
QWidget* firstField(QWidget* root) {
  QWidget* best = nullptr;
  QPoint bestAt;
  for (auto* w : root->findChildren<QWidget*>()) {
    if (!isTextInput(w) || !w->isVisibleTo(root) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
    bool inSearch = false;
    for (QWidget* p = w->parentWidget(); p && p != root && !inSearch; p = p->parentWidget())
      inSearch = qobject_cast<platform::ui::SearchBar*>(p) != nullptr;
    if (inSearch) continue;
    const QPoint at = w->mapTo(root, QPoint(0, 0));
    if (!best || at.y() < bestAt.y() || (at.y() == bestAt.y() && at.x() < bestAt.x())) {
      best = w;
      bestAt = at;
    }
  }
  return best;
}

// Whether a screen reader has anything to say of `w`: a container that merely takes the
// focus (a plain widget, nothing in its name) is no first control.
bool toldByName(QWidget* w) {
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(w);
  if (!told) return false;
  const QAccessible::Role role = told->role();
  return !told->text(QAccessible::Name).trimmed().isEmpty() ||
         (role != QAccessible::Client && role != QAccessible::Pane && role != QAccessible::Grouping &&
          role != QAccessible::NoRole);
}

// Whether `w` is in a window over the one `root` is in (a picker the screen opened); the window
// under a sheet, where the control that opened it keeps the focus until the sheet is active, is not.
bool inWindowOver(const QWidget* root, const QWidget* w) {
  const QWidget* own = root->window();
  for (const QWidget* window = w->window(); window != own; window = window->parentWidget()->window())
    if (!window->parentWidget()) return false;
  return w->window() != own;
}

}  // namespace

QWidget* firstControl(QWidget* root) {
  for (auto* button : root->findChildren<QPushButton*>())
    if (button->isDefault() && button->isVisibleTo(root) && button->isEnabled()) return button;
  int steps = 0;
  for (QWidget* w = root->nextInFocusChain(); w && w != root && ++steps < 5000; w = w->nextInFocusChain())
    if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
        !w->focusProxy() && toldByName(w))
      return w;
  return nullptr;
}

void BaseViewController::focusFirstFieldSoon() {
  QPointer<QWidget> root = view();
  if (!root) return;
  // The fields of a form come with its cells, a moment after it appears; the
  // first one takes what the user types at once, unless a field has it already.
  QPointer<BaseViewController> self(this);
  auto tries = std::make_shared<int>(0);
  QObject* placing = tryToFocusSoon(root, [root, self, tries] {
    if (!root || !self) return FocusTry::done;
    if (!root->isVisible()) return FocusTry::notShown;
    if (self->presentedViewController()) return FocusTry::again;
    QWidget* focused = QApplication::focusWidget();
    if (focused && isTextInput(focused) && (root->isAncestorOf(focused) || inWindowOver(root, focused)))
      return FocusTry::done;
    if (QWidget* field = firstField(root)) {
      field->setFocus(Qt::OtherFocusReason);
      return FocusTry::done;
    }
    // No field (yet): while nothing has the focus, or the control that opened the form
    // beside it keeps it, the form's first control takes it, so that it shows and a form
    // without fields is not left without; not at once, since a screen reader would be
    // told of both.
    const bool opener = focused && !root->isAncestorOf(focused) && focused->window() == root->window();
    if ((!focused || opener) && ++*tries > 10 && root->window() == QApplication::activeWindow())
      if (QWidget* control = firstControl(root)) {
        // A form's rows: their first control, as Tab into them gives, not the list and then it.
        auto* rows = qobject_cast<platform::ui::CollectionView*>(control);
        if (!rows || !rows->focusFirstControl()) control->setFocus(Qt::OtherFocusReason);
      }
    return FocusTry::again;
  });
  // A sheet this form is in, activated before the field comes, waits for it.
  platform::ui::markPlacingFocus(placing);
}

void BaseViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
}

void BaseViewController::configureBindings() {
  auto weak = weakSelf();
  auto main = rx::MainScheduler::instance();
  if (manageEntityAdapter) {
    manageEntityAdapter->deleteEntityProcessed()
        .asObservable()
        .observeOn(main)
        .subscribe([weak](const std::string&) {
          if (auto self = weak.lock()) self->showNoSelectionInInspector();
        })
        .disposed(disposeBag);
    manageEntityAdapter->queryFailed()
        .asObservable()
        .observeOn(main)
        .subscribe([weak](const std::exception_ptr& error) {
          if (auto self = weak.lock()) self->showQueryError(error);
        })
        .disposed(disposeBag);
  }
  if (createEntityAdapter) {
    std::weak_ptr<CreateEntityAdapter> form = createEntityAdapter;
    // At once, not a moment later: a primary button set up enabled would take
    // a click before the form is valid (or has anything to save).
    const bool savable = createEntityAdapter->validFormRelay().value().isSavable();
    if (primaryActionBarButton) primaryActionBarButton->setEnabled(savable);
    if (macStyleBottomBar && macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->setEnabled(savable);
    createEntityAdapter->validFormRelay()
        .asObservable()
        .observeOn(main)
        .subscribe([weak, form](const ValidForm& valid) {
          auto self = weak.lock();
          auto adapter = form.lock();
          if (self && adapter) showValidity(*self, *adapter, valid.isSavable());
        })
        .disposed(disposeBag);
    createEntityAdapter->isDeletableEntityRelay()
        .asObservable()
        .observeOn(main)
        .subscribe([weak](bool deletable) {
          auto self = weak.lock();
          if (self && self->macStyleBottomBar && self->macStyleBottomBar->deleteButton)
            self->macStyleBottomBar->deleteButton->setVisible(deletable);
        })
        .disposed(disposeBag);
  }
  bindSearch();
}

void BaseViewController::bindSearch() {
  // Debounced by 250 ms on the generic scheduler, then passed on only when it changed.
  struct Debounce {
    unsigned long generation = 0;
    std::optional<std::string> last;
  };
  auto state = std::make_shared<Debounce>();  // touched on the generic scheduler only
  auto scheduler = genericScheduler;
  std::weak_ptr<CreateEntityAdapter> form = createEntityAdapter;
  std::weak_ptr<TavrineViewAdapter2> list = manageEntityAdapter;
  std::weak_ptr<NonSpecializedAdapter> simple = nonSpecializedAdapter;
  auto weak = weakSelf();
  searchBarRelay.asObservable()
      .observeOn(scheduler)
      .subscribe([state, scheduler, form, list, simple, weak](const std::string& text) {
        const auto generation = ++state->generation;
        scheduler->scheduleAfter(std::chrono::milliseconds(250), [=] {
          if (generation != state->generation || state->last == text) return;
          state->last = text;
          if (weak.expired()) return;
          if (auto a = list.lock()) a->applyWithSearchQuery(text);
          if (auto a = form.lock()) a->applyWithSearchQuery(text);
          if (auto a = simple.lock()) a->applyWithSearchQuery(text);
        });
      })
      .disposed(disposeBag);
}

namespace {
class QueryRetry : public ErrorResultDelegate {
 public:
  explicit QueryRetry(std::weak_ptr<BaseViewController> screen) : screen_(std::move(screen)) {}
  void didTakeActionUponError() override {
    auto screen = screen_.lock();
    if (!screen) return;
    screen->hideQueryError();
    if (screen->manageEntityAdapter) screen->manageEntityAdapter->didTapResync();
  }

 private:
  std::weak_ptr<BaseViewController> screen_;
};
}  // namespace

void BaseViewController::showQueryError(const std::exception_ptr& error) {
  QWidget* list = mainCollectionView ? mainCollectionView.data() : mainTableView.data();
  QLayout* layout = list && list->parentWidget() ? list->parentWidget()->layout() : nullptr;
  if (!layout) {
    std::weak_ptr<TavrineViewAdapter2> adapter = manageEntityAdapter;
    showErrorAlertWithRetry(*this, error, [adapter](const platform::ui::AlertAction&) {
      if (auto a = adapter.lock()) a->didTapResync();
    });
    return;
  }
  if (!queryRetry_) queryRetry_ = std::make_shared<QueryRetry>(weakSelf());
  if (!queryErrorView) {
    queryErrorView = new ErrorResultView(list->parentWidget());
    queryErrorView->setObjectName("queryErrorView");
    queryErrorView->delegate = queryRetry_;
    queryErrorView->hide();
  }
  queryErrorView->configure(errorMessage(error), std::string(iconName(CallToAction::unexpectedError)),
                            localized("title_retry"));
  if (queryErrorView->isHidden()) {
    delete layout->replaceWidget(list, queryErrorView);
    list->hide();
    queryErrorView->show();
  }
  queryErrorView->errorActionButton->setFocus();
}

void BaseViewController::hideQueryError() {
  QWidget* list = mainCollectionView ? mainCollectionView.data() : mainTableView.data();
  if (!queryErrorView || !list || !list->parentWidget() || !list->parentWidget()->layout()) return;
  if (queryErrorView->isHidden()) return;
  delete list->parentWidget()->layout()->replaceWidget(queryErrorView, list);
  queryErrorView->hide();
  list->show();
}

void BaseViewController::viewWillDismiss() {
  takeDownHudOf(this);
  if (viewWillDismissObserver) viewWillDismissObserver(weak_from_this().lock());
}

void BaseViewController::applyWorkflowToAdapters() {
  if (createEntityAdapter) createEntityAdapter->setWorkflow(workflow);
  if (manageEntityAdapter) manageEntityAdapter->setWorkflow(workflow);
  if (nonSpecializedAdapter) nonSpecializedAdapter->setWorkflow(workflow);
}

// ---- buttons and bars

std::shared_ptr<BarButtonItem> BaseViewController::addCloseButton(bool imageWanted, bool enabled, bool alsoInBottomBar) {
  if (runningInMac && macStyleBottomBar && alsoInBottomBar) {
    QPushButton* cancel = macStyleBottomBar->cancelButton;
    cancel->setEnabled(enabled);
    cancel->show();
    const char* key = "title_close";
    if (presentationStyle == ViewControllerPresentation::viaNavigationStack) key = "go_back";
    if (presentationStyle == ViewControllerPresentation::asSplitViewDetail) key = "title_previous";
    if (presentationStyle == ViewControllerPresentation::asPopoverWithoutNavBar) key = "common_cancel";
    cancel->setText(QString::fromStdString(localized(key)));
    aim(cancel, this, "didTapCloseButton:");
  }
  std::shared_ptr<BarButtonItem> item;
  switch (presentationStyle) {
    case ViewControllerPresentation::viaNavigationStack:
    case ViewControllerPresentation::asSplitViewDetail:
      item = imageWanted ? BarButtonItem::withSymbol("chevron.left", BarButtonItem::Style::plain,
                                                     BarButtonItem::SymbolWeight::medium)
                         : BarButtonItem::withTitle(localized("go_back"));
      // The chevron shows no word: its title is its tooltip and what a screen reader says.
      if (imageWanted) item->setTitle(localized("go_back"));
      item->setTarget(this, "didTapCloseButton:");
      navigationItem().setLeftBarButtonItem(item);
      navigationItem().setLeftItemsSupplementBackButton(false);
      break;
    case ViewControllerPresentation::asSplitViewMaster:
      item = BarButtonItem::withSymbol("chevron.left", BarButtonItem::Style::plain, BarButtonItem::SymbolWeight::medium);
      item->setTitle(localized("go_back"));
      // Closing a split view's master is closing the screen (no selector of that name exists).
      item->setTarget(this, "didTapCloseButton:");
      navigationItem().setLeftBarButtonItem(item);
      navigationItem().setLeftItemsSupplementBackButton(false);
      break;
    case ViewControllerPresentation::asPopoverWithoutNavBar:
      item = BarButtonItem::empty();
      break;
    default:
      item = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::close);
      item->setTarget(this, "didTapCloseButton:");
      navigationItem().setLeftBarButtonItem(item);
      navigationItem().setLeftItemsSupplementBackButton(false);
      break;
  }
  item->setEnabled(enabled);
  return item;
}

std::shared_ptr<BarButtonItem> BaseViewController::addHelpButton() {
  if (runningInMac && macStyleBottomBar) {
    macStyleBottomBar->trailingInfoButton->show();
    MacStyleBottomBar::describeInfo(macStyleBottomBar->trailingInfoButton, title());
    aim(macStyleBottomBar->trailingInfoButton, this, "didSelectHelp:");
  }
  auto item = BarButtonItem::withSymbol("questionmark");
  item->setTarget(this, "didSelectHelp:");
  auto items = navigationItem().rightBarButtonItems();
  items.push_back(item);
  navigationItem().setRightBarButtonItems(items);
  return item;
}

std::shared_ptr<BarButtonItem> BaseViewController::addPrimaryActionButton(bool dismissAfterwards,
                                                                          PrimaryActionType type,
                                                                          bool insertIntoExisting, bool enabled) {
  const char* action = dismissAfterwards ? "didTapSaveAndDismissButton" : "didSelectDone";
  if (runningInMac && macStyleBottomBar) {
    QPushButton* primary = macStyleBottomBar->primaryButton;
    primary->setText(QString::fromStdString(localized(localizationKey(type))));
    primary->setEnabled(enabled);
    primary->show();
    aim(primary, this, action);
  }
  if (auto existing = navigationItem().rightItemWithTag(tag(type))) return existing;
  std::shared_ptr<BarButtonItem> item;
  if (type == PrimaryActionType::done)
    item = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::done);
  else if (type == PrimaryActionType::save)
    item = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::save);
  else
    item = BarButtonItem::withTitle(localized(localizationKey(type)));
  item->setTarget(this, action);
  item->setTag(tag(type));
  item->setEnabled(enabled);
  auto items = navigationItem().rightBarButtonItems();
  if (insertIntoExisting && !items.empty()) {
    items.insert(items.begin(), item);
    navigationItem().setRightBarButtonItems(items);
  } else {
    navigationItem().setRightBarButtonItems({item});
  }
  primaryActionBarButton = item;
  return item;
}

std::shared_ptr<BarButtonItem> BaseViewController::addCancelButton(bool append, std::optional<unsigned> tint) {
  if (runningInMac && macStyleBottomBar) {
    QPushButton* cancel = macStyleBottomBar->cancelButton;
    cancel->setEnabled(true);
    cancel->show();
    cancel->setText(QString::fromStdString(localized("title_close")));
    aim(cancel, this, "didTapCloseButton:");
  }
  if (auto existing = navigationItem().leftItemWithTag(cancelButtonTag)) return existing;
  auto item = tagged(BarButtonItem::withSystemItem(BarButtonItem::SystemItem::close), cancelButtonTag);
  item->setTarget(this, "didTapCloseButton:");
  if (tint) item->setTintColor(tint);
  auto items = navigationItem().leftBarButtonItems();
  if (append && !items.empty()) {
    items.push_back(item);
    navigationItem().setLeftBarButtonItems(items);
  } else {
    navigationItem().setLeftBarButtonItems({item});
  }
  return item;
}

void BaseViewController::addDeleteButton(bool enabled, bool hidden, std::optional<std::string> title) {
  if (!runningInMac || !macStyleBottomBar) return;
  QPushButton* del = macStyleBottomBar->deleteButton;
  del->setText(QString::fromStdString(title ? *title : localized("common_delete")));
  del->setEnabled(enabled);
  del->setVisible(!hidden);
  aim(del, this, "didClickOnDeleteButton:");
}

std::shared_ptr<BarButtonItem> BaseViewController::addAddNewButton(bool enabled, bool alsoInBottomBar) {
  if (runningInMac && macStyleBottomBar && alsoInBottomBar) {
    QPushButton* primary = macStyleBottomBar->primaryButton;
    primary->setEnabled(enabled);
    primary->show();
    primary->setText(QString::fromStdString(localized("common_add_new")));
    aim(primary, this, "didRequestToAddNewEntity:");
  }
  if (auto existing = navigationItem().rightItemWithTag(addButtonTag)) return existing;
  auto item = tagged(BarButtonItem::withSystemItem(BarButtonItem::SystemItem::add), addButtonTag);
  item->setTarget(this, "didRequestToAddNewEntity:");
  item->setEnabled(enabled);
  auto items = navigationItem().rightBarButtonItems();
  items.insert(items.begin(), item);
  navigationItem().setRightBarButtonItems(items);
  addNewBarButton = item;
  return item;
}

void BaseViewController::addSyncButton() {
  if (!BuildConfig::current().isDebug()) return;
  auto item = BarButtonItem::withSymbol("arrow.triangle.2.circlepath");
  item->setTarget(this, "didSelectSync:");
  auto items = navigationItem().rightBarButtonItems();
  items.push_back(item);
  navigationItem().setRightBarButtonItems(items);
}

void BaseViewController::addSearchController() {
  // Only off the Mac, where the window toolbar has no search field; this program
  // always runs as on the Mac.
  if (runningInMac) return;
}

void BaseViewController::didChangeSearchQueryInToolBarSearchBar(const QVariant& object) {
  if (object.typeId() == QMetaType::QString) searchBarRelay.accept(object.toString().toStdString());
}

void BaseViewController::didClickOnDeleteButton(QObject*) {
  if (createEntityAdapter) createEntityAdapter->didRequestToDeleteEntity();
}

void BaseViewController::configureSidebarMenu() {
  auto item = BarButtonItem::withSymbol("sidebar.left");
  item->setTintColor(platform::ui::namedColorOr("color_primary_blue", platform::ui::kSystemBlue));
  item->setTarget(this, "didClickOnSidebarMenu:");
  navigationItem().setLeftBarButtonItem(item);
}

void BaseViewController::didClickDismissSideMenuButton(QObject*) {
  didSelectBack();
  if (auto* split = splitViewController()) {
    if (split->isCollapsed())
      split->show(platform::ui::SplitViewController::Column::secondary);
    else
      hideSideMenu();
  }
}

void BaseViewController::dismissKeyboard() {
  // Only a field lets go of the focus (its typing ends): a button keeps it, since a screen
  // reader is told of a control that loses it as if it came to it.
  if (QWidget* focus = QApplication::focusWidget(); focus && view()->isAncestorOf(focus) && isTextInput(focus))
    focus->clearFocus();
}

double BaseViewController::doubleClickInterval() const {
  int ms = QApplication::doubleClickInterval();
  return ms > 0 ? ms / 1000.0 : 0.5;
}

namespace {

class ReturnInField : public QObject {
 public:
  ReturnInField(QLineEdit* field, std::function<void()> action) : QObject(field), action_(std::move(action)) {
    field->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return QObject::eventFilter(watched, event);
    action_();
    return true;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

void onReturnIn(QLineEdit* field, std::function<void()> action) {
  if (field) new ReturnInField(field, std::move(action));
}

bool BaseViewController::pressesBegan(const platform::ui::KeyPress& press) {
  if (press.isEscape()) {
    // A page of another screen (a key editor's page, a wizard's step) does not
    // leave by itself: the screen that holds it closes, as its close button does.
    if (dynamic_cast<BaseViewController*>(parentViewController())) return false;
    // With unsaved changes Escape asks first, as the close button does.
    confirmLeavingWithoutSaving();
    return true;
  }
  if (press.isReturn()) {
    if (auto* reactor = dynamic_cast<EnterPressedReactor*>(this)) {
      reactor->didPressEnter(*this);
      return true;
    }
    return pressDefaultButton();
  }
  return false;
}

bool BaseViewController::windowCloseRequested() {
  // A question (or a sheet) over this screen is answered first.
  if (presentedViewController()) return true;
  // A page of another screen leaves with it; a screen pushed in the sheet goes with the sheet
  // unless it holds changes (Escape would only go back a step).
  if (dynamic_cast<BaseViewController*>(parentViewController())) return false;
  auto* nav = navigationController();
  const bool pushed = nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() != this;
  if (pushed && !hasUnsavedChanges) return false;
  confirmLeavingWithoutSaving();
  return true;
}

// Return does what the form's default button does, as in a dialog: the button
// marked default, else the bottom bar's primary button, else the bar's primary item.
bool BaseViewController::pressDefaultButton() {
  QWidget* root = view();
  if (!root) return false;
  // The buttons learn the form's validity a moment after each keystroke: a
  // Return typed right behind the last key goes by the form itself.
  if (createEntityAdapter) showValidity(*this, *createEntityAdapter, createEntityAdapter->validFormRelay().value().isSavable());
  auto usable = [root](QPushButton* b) { return b && b->isVisibleTo(root) && b->isEnabled(); };
  for (auto* button : root->findChildren<QPushButton*>())
    if (button->isDefault() && usable(button)) {
      button->click();
      return true;
    }
  if (macStyleBottomBar && usable(macStyleBottomBar->primaryButton)) {
    macStyleBottomBar->primaryButton->click();
    return true;
  }
  return primaryActionBarButton && primaryActionBarButton->isEnabled() && primaryActionBarButton->trigger(this);
}

// ---- side menu

bool BaseViewController::isNavigationPanelVisible() const { return hostingLayout().isPanelVisible(Panel::navigation()); }

std::shared_ptr<BaseViewController> BaseViewController::makeSideMenuController() {
  auto* split = splitViewController();
  if (!split || !sideMenuActionsVCFactory) return nullptr;
  auto menu = sideMenuActionsVCFactory();
  if (!menu) return nullptr;
  menu->setHamburgerMenuPurpose(hamburgerMenuPurpose());
  auto subject = sideMenuActionsSubject;
  menu->sideMenuActionsSubject.asObservable().subscribe([subject](int action) { subject.onNext(action); })
      .disposed(disposeBag);
  menu->presentationStyle =
      split->isCollapsed() ? ViewControllerPresentation::viaModal : ViewControllerPresentation::asSplitViewMaster;
  return menu;
}

void BaseViewController::showSideMenu(std::shared_ptr<BaseViewController> sideMenu) {
  auto* split = splitViewController();
  if (!split || !sideMenu) return;
  using Split = platform::ui::SplitViewController;
  if (split->isCollapsed()) {
    split->show(Split::Column::primary);
    return;
  }
  if (isSideMenuAnimating || split->displayMode() != Split::DisplayMode::secondaryOnly) return;
  isSideMenuAnimating = true;
  if (auto* nav = navigationPanel()) nav->setViewControllers({sideMenu});
  QPointer<BaseViewController> guard(this);
  split->setPreferredDisplayMode(Split::DisplayMode::oneBesideSecondary, 0.3, [guard] {
    if (guard) guard->isSideMenuAnimating = false;
  });
}

void BaseViewController::hideSideMenu() {
  auto* split = splitViewController();
  using Split = platform::ui::SplitViewController;
  if (!split || split->isCollapsed() || split->displayMode() == Split::DisplayMode::secondaryOnly ||
      isSideMenuAnimating)
    return;
  isSideMenuAnimating = true;
  QPointer<BaseViewController> guard(this);
  split->setPreferredDisplayMode(Split::DisplayMode::secondaryOnly, 0.3, [guard] {
    if (!guard) return;
    if (auto* nav = guard->navigationPanel()) nav->setViewControllers({});
    guard->isSideMenuAnimating = false;
  });
}

// ---- leaving

// Each step may let the last owner of this screen go (a delegate told of the
// cancel drops the sheet): it is kept until all have run.
void BaseViewController::closeView(QObject*) {
  auto keep = weak_from_this().lock();
  didSelectBack();
  viewWillDismiss();
  leave(true);
}

void BaseViewController::dismissOrPop() {
  auto keep = weak_from_this().lock();
  didSelectDone();
  viewWillDismiss();
  leave(false);
}

void BaseViewController::leave(bool viaClose) {
  // Left by Done or a choice, not closed: the sheet waits for its opener to show the choice.
  leavesWithAChoice = !viaClose;
  auto* nav = navigationController();
  auto popOrDismissNav = [this, nav] {
    if (!nav) return;
    if (!nav->viewControllers().empty() && nav->viewControllers().front().get() == this)
      nav->dismiss(true);
    else
      nav->popViewController(true);
  };
  auto dismissNav = [nav] {
    if (nav) nav->dismiss(true);
  };
  PanelHosting& host = hostingLayout();
  switch (presentationStyle) {
    case ViewControllerPresentation::viaNavigationStack:
    case ViewControllerPresentation::asSplitViewDetail:
      if (!viaClose) {
        if (nav) nav->popViewController(true);
        return;
      }
      if (auto panel = host.panelHosting(*this);
          panel && panel->index == Panel::center().index && host.isPanelVisible(Panel::inspector()))
        host.hidePanel(Panel::inspector(), true);
      popOrDismissNav();
      return;
    case ViewControllerPresentation::asSplitViewMaster: {
      if (!viaClose) return dismissNav();
      // The centre as it is reached now: once the list's panel is hidden, its
      // screen may be out of the panels.
      auto* center = host.navigationController(Panel::center());
      // Back to the screen that opened the list, with whatever was opened over
      // it meanwhile (a prompt, an editor, the export screen of the File menu).
      if (auto opener = splitViewOpener.lock(); opener && center) {
        const auto stack = center->viewControllers();
        const auto at = std::find(stack.begin(), stack.end(), opener);
        if (at != stack.end()) {
          for (auto above = stack.end(); above != at + 1;) {
            --above;
            if (auto* screen = dynamic_cast<BaseViewController*>(above->get()); screen && screen != this)
              screen->viewWillDismiss();
          }
          center->popToViewController(opener.get(), true);
          // The keyboard goes back to the opener's control before the list's panel hides: left in
          // the list, it would be told again as the list's views go, before the opener's.
          QWidget* focus = QApplication::focusWidget();
          QWidget* last = opener->isViewLoaded() ? opener->view()->focusWidget() : nullptr;
          if (focus && view()->isAncestorOf(focus) && last && last->isVisible() && last->isEnabled())
            last->setFocus(Qt::OtherFocusReason);
          host.hidePanel(Panel::navigation(), true);
          return;
        }
      }
      host.hidePanel(Panel::navigation(), true);
      if (auto* d = dynamic_cast<DismissesSplitViewController*>(this)) {
        if (center) center->popToFirstViewController(d->popToViewController(), true);
      } else {
        host.pop(Panel::center());
      }
      return;
    }
    case ViewControllerPresentation::asSplitViewInspector:
      if (viaClose) {
        // The keyboard goes back to the screen beside, where it stood before this one opened
        // (its card): left here, it would pass to the window's next control as the panel hides.
        // The window's own focus, as a question over it may hold the application's.
        QWidget* kept = isViewLoaded() ? view()->window()->focusWidget() : nullptr;
        if (kept && view()->isAncestorOf(kept) && inspectorCompanion && inspectorCompanion != this &&
            inspectorCompanion->isViewLoaded()) {
          QWidget* last = inspectorCompanion->view()->focusWidget();
          if (!last || !last->isVisible() || !last->isEnabled()) {
            focusFirstStopIn(inspectorCompanion->view());
            last = view()->window()->focusWidget();
          }
          // Held until the window is active again: a question's window that has just gone gives
          // the activation back only later, after this pane has gone.
          if (last && inspectorCompanion->view()->isAncestorOf(last)) platform::ui::placeFocusForActivation(last, view());
        }
        host.hidePanel(Panel::inspector(), true);
      } else
        dismissNav();
      // The window's title and toolbar were this screen's: the screen it stood
      // beside takes them back.
      if (inspectorCompanion && inspectorCompanion != this) {
        inspectorCompanion->updateWindowTitle();
        inspectorCompanion->configureBars();
      }
      return;
    case ViewControllerPresentation::asPopoverWithoutNavBar:
      dismiss(true);
      return;
    default:
      dismissNav();
      return;
  }
}

void BaseViewController::confirmLeavingWithoutSaving() {
  if (!hasUnsavedChanges) {
    closeView(this);
    return;
  }
  QPointer<BaseViewController> guard(this);
  // Save does what the screen's default button does; a form that cannot be saved yet offers none.
  AlertHandler save = [guard](const platform::ui::AlertAction&) {
    if (guard) guard->pressDefaultButton();
  };
  if (createEntityAdapter && !createEntityAdapter->validFormRelay().value().isSavable()) save = nullptr;
  showLeavingWithoutSavingAlert(*this, std::move(save), [guard](const platform::ui::AlertAction&) {
    if (guard) guard->closeView(guard);
  });
}

// ---- panels and scenes

void setPanelHost(QWidget& layoutView, PanelHosting* host) {
  layoutView.setProperty("tavrine.panelHost", host ? QVariant::fromValue(static_cast<void*>(host)) : QVariant());
}

PanelHosting* panelHostOf(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    const QVariant host = widget->property("tavrine.panelHost");
    if (host.isValid()) return static_cast<PanelHosting*>(host.value<void*>());
  }
  return nullptr;
}

PanelHosting& BaseViewController::hostingLayout() const {
  if (auto* nav = navigationController())
    if (auto* host = dynamic_cast<PanelHosting*>(nav->parentViewController())) return *host;
  // A screen inside the window's panels: the layout of those panels.
  if (isViewLoaded())
    if (auto* host = panelHostOf(const_cast<BaseViewController*>(this)->view())) return *host;
  if (!detachedHost_) detachedHost_ = std::make_unique<DetachedPanelHost>();
  return *detachedHost_;
}

platform::ui::NavigationController* BaseViewController::centerPanel() const {
  return hostingLayout().navigationController(Panel::center());
}

platform::ui::NavigationController* BaseViewController::navigationPanel() const {
  return hostingLayout().navigationController(Panel::navigation());
}

platform::ui::NavigationController* BaseViewController::panelNavigationController(const Panel& panel) const {
  return hostingLayout().navigationController(panel);
}

void BaseViewController::showInInspector(std::shared_ptr<platform::ui::ViewController> screen,
                                         std::optional<double> preferredWidth) {
  PanelHosting& host = hostingLayout();
  // A share of the window the panels fill, not of this screen: this screen is
  // narrower beside the inspector, and a share of it would grow the inspector
  // each time a form is shown again, squeezing this screen's column.
  const int width = isViewLoaded() ? view()->window()->width() : 0;
  if (preferredWidth && *preferredWidth > 0 && width > 0)
    host.setWidthFraction(Panel::inspector(), *preferredWidth / width);
  host.show(std::move(screen), Panel::inspector(), true);
}

void BaseViewController::showNoSelectionInInspector() {
  if (!manageEntityAdapter) return;
  PanelHosting& host = hostingLayout();
  if (!host.isPanelVisible(Panel::inspector())) return;
  auto placeholder = std::make_shared<CallToActionViewController>();
  placeholder->actionType = CallToAction::noSelection;
  placeholder->presentationStyle = ViewControllerPresentation::asSplitViewInspector;
  placeholder->inspectorCompanion = this;
  auto subject = connectedViewDismissedSubject;
  placeholder->viewWillDismissObserver = [subject](ScreenRef screen) { subject.onNext(screen); };
  host.show(placeholder, Panel::inspector(), true);
}

platform::ui::Window* BaseViewController::scene() const {
  for (const platform::ui::ViewController* vc = this; vc;) {
    if (vc->isViewLoaded())
      if (auto* w = platform::ui::Window::of(const_cast<platform::ui::ViewController*>(vc)->view())) return w;
    if (vc->parentViewController()) {
      vc = vc->parentViewController();
    } else if (vc->presentingViewController()) {
      vc = vc->presentingViewController();
    } else {
      break;
    }
  }
  return nullptr;
}

ToolbarController* BaseViewController::sceneToolbarController() const {
  auto toolbarOf = [](platform::ui::Window* w) -> ToolbarController* {
    if (!w) return nullptr;
    auto delegate = w->delegate.lock();
    auto* d = dynamic_cast<SceneDelegateWithToolbar*>(delegate.get());
    return d ? d->toolbarController() : nullptr;
  };
  if (platform::ui::Window* w = scene()) return toolbarOf(w);
  auto windows = platform::ui::Window::all();
  if (windows.size() == 1) return toolbarOf(windows.front());
  for (auto* w : windows)
    if (auto* t = toolbarOf(w)) return t;
  return nullptr;
}

void BaseViewController::updateWindowTitle() {
  if (!runningInMac) return;
  // A screen in a sheet titles the sheet, never the window under it.
  for (const platform::ui::ViewController* vc = this; vc; vc = vc->parentViewController())
    if (vc->presentingViewController()) return;
  // The window is titled by the screen in its centre, and by the forms beside
  // it that show their own title while they are there.
  if (!showsItsTitleInMacToolbar) {
    const auto panel = hostingLayout().panelHosting(*this);
    if (!panel || panel->index != Panel::center().index || title().empty()) return;
  }
  platform::ui::Window* w = scene();
  if (!w) return;
  auto delegate = w->delegate.lock();
  if (auto* d = dynamic_cast<SceneDelegateWithToolbar*>(delegate.get()); d && d->window())
    d->window()->setTitle(title());
}

void BaseViewController::closeWindowScene() {
  platform::ui::Window* w = scene();
  if (!w) return;
  auto delegate = w->delegate.lock();
  if (auto* d = dynamic_cast<SceneDelegateWithWindow*>(delegate.get()); d && d->window()) d->window()->close();
}

// ---- spinner and blocking overlay

void BaseViewController::showSpinner(const std::optional<std::string>& activityText, bool blocking) {
  hideSpinner();
  if (blocking) {
    displayBlockingOverlay(true);
    return;
  }
  TavrineSpinner* spinner = TavrineSpinner::loadFromNib();
  if (activityText) spinner->activityText->setText(QString::fromStdString(*activityText));
  placeSpinner(spinner, view());
  spinnerView = spinner;
}

void BaseViewController::hideSpinner() {
  if (spinnerView) {
    spinnerView->hide();
    spinnerView->deleteLater();
  }
  QWidget* window = blockingOverlayHost().hostWindow(view());
  if (!window) return;
  blockingOverlayHost().removeBlockingOverlay(window, overlayPanel);
  overlayPanel.reset();
}

void BaseViewController::displayBlockingOverlay(bool dimmed) {
  QWidget* window = blockingOverlayHost().hostWindow(view());
  if (!window) return;
  overlayPanel = blockingOverlayHost().displayBlockingOverlay(window, dimmed);
}

// ---- HUD, toast, tooltips, update prompt

void BaseViewController::showLoadingMessage(LoadingMessage message, std::function<void(bool)> completion) {
  using platform::ui::HUDContent;
  auto& hud = platform::ui::ProgressHUD::shared();
  hud.dimsBackground = false;
  hud.allowsInteraction = false;
  hud.gracePeriod = 0;
  QWidget* navView = navigationController() ? navigationController()->view() : view();
  QWidget* window = view()->window();
  const std::string text = localizedText(message).value_or("");
  switch (message) {
    case LoadingMessage::saving:
    case LoadingMessage::deleting:
    case LoadingMessage::hide:
    case LoadingMessage::hideImmediately:
    case LoadingMessage::hideWithSuccess:
    case LoadingMessage::hideWithFailure: hudOwner() = nullptr; break;  // these go by themselves
    default: hudOwner() = this; break;
  }
  switch (message) {
    case LoadingMessage::loading:
    case LoadingMessage::exportingFiles:
    case LoadingMessage::importing:
      hud.show({HUDContent::Kind::labeledProgress, text}, window);
      break;
    case LoadingMessage::signingIn:
    case LoadingMessage::retrievingQuote:
    case LoadingMessage::invitingMember:
      hud.show({HUDContent::Kind::label, text}, navView);
      break;
    case LoadingMessage::autoTranslate:
    case LoadingMessage::resendingTaskNotification:
      hud.dimsBackground = true;
      hud.show({HUDContent::Kind::label, text}, navView);
      break;
    case LoadingMessage::delayedLoading:
      hud.gracePeriod = 2;
      hud.show({HUDContent::Kind::labeledProgress, text}, navView);
      break;
    case LoadingMessage::saving:
    case LoadingMessage::deleting:
      hud.flash({HUDContent::Kind::labeledProgress, text}, 1.5, navView, std::move(completion));
      break;
    case LoadingMessage::hide: hud.hide(true); break;
    case LoadingMessage::hideImmediately: hud.hide(false); break;
    case LoadingMessage::hideWithSuccess:
      hud.flash({HUDContent::Kind::success, {}}, 1, navView, std::move(completion));
      break;
    case LoadingMessage::hideWithFailure:
      hud.flash({HUDContent::Kind::error, {}}, 1, navView, std::move(completion));
      break;
    case LoadingMessage::submitting:
      hud.dimsBackground = true;
      hud.show({HUDContent::Kind::labeledProgress, text}, navView);
      break;
    case LoadingMessage::preparingTranslations:
      hud.gracePeriod = 1;
      hud.show({HUDContent::Kind::labeledProgress, text}, navView);
      break;
  }
}

void BaseViewController::showCopiedToast(const std::string& message) {
  platform::ui::BannerCard card;
  card.titleHidden = true;
  card.buttonHidden = true;
  card.symbolName = "doc.on.clipboard";
  card.body = message;
  card.margin = 15;
  card.cornerRadius = 18;
  card.dropShadow = true;
  QWidget* container = view()->window();
  if (presentationStyle == ViewControllerPresentation::viaPageSheet)
    container = navigationController() ? navigationController()->view() : view();
  platform::ui::BannerPresenter::show(card, 3, container);
}

void BaseViewController::showToolTip(QWidget* anchor, QWidget* container, const std::string& text,
                                     TavrineToolTip::ArrowPosition arrowPosition) {
  if (activeToolTips.count(text)) return;
  TavrineToolTip::Preferences p;
  auto& d = p.drawing;
  d.cornerRadius = 8;
  d.arrowHeight = 15;
  d.arrowWidth = 20;
  d.foregroundColor = Qt::white;
  d.backgroundColor = QColor::fromRgb(platform::ui::namedColorOr("color_primary_blue", platform::ui::kSystemBlue));
  d.arrowPosition = arrowPosition;
  d.font = QApplication::font();
  d.shadowColor = QColor::fromRgb(platform::ui::namedColorOr("color_shadow", platform::ui::kSystemDarkGray));
  d.shadowOffset = QPointF(2, 2);
  d.shadowRadius = 8;
  d.shadowOpacity = 0.5;
  p.positioning.bubbleInsets = {1, 1, 1, 1};
  p.positioning.contentInsets = {10, 10, 10, 10};
  // The regular horizontal size class of a desktop window.
  p.positioning.maxWidth = view()->width() >= 500 || view()->width() == 0 ? 300 : 240;
  p.animating = {0.1, 0, 1, 0.7, 0.7, 0, 0, 0.7, 0.7, true};
  std::weak_ptr<TavrineToolTipDelegate> delegate;
  if (auto self = weakSelf().lock()) delegate = std::shared_ptr<TavrineToolTipDelegate>(self, this);
  auto* tip = TavrineToolTip::withText(text, p, delegate);
  tip->customTag = text;
  activeToolTips.insert(text);
  tip->present(true, anchor, container);
  _tavrineToolTip = tip;
}

void BaseViewController::toolTipWasDismissed(TavrineToolTip& toolTip) { activeToolTips.erase(toolTip.customTag); }

void BaseViewController::showUpgradeRequiredAlert(const std::string& latestVersion, const std::string& appStoreLink) {
  QPointer<BaseViewController> guard(this);
  auto alert = showAlert(*this, localized("upgrade_required"),
                         platform::strings::localizedFormat("upgrade_required_message", {latestVersion}),
                         localized("title_update"), [guard, appStoreLink](const platform::ui::AlertAction&) {
                           if (!guard) return;
                           openLink(appStoreLink);
                           QApplication::quit();
                         });
  (void)alert;
}

std::shared_ptr<platform::ui::AnimatedTransitioning> BaseViewController::animationController(
    platform::ui::NavigationController&, Operation op, platform::ui::ViewController&, platform::ui::ViewController& to) {
  auto fades = [](ViewControllerPresentation s) {
    return s == ViewControllerPresentation::viaNavigationStack || s == ViewControllerPresentation::viaModal ||
           s == ViewControllerPresentation::asSplitViewMaster || s == ViewControllerPresentation::asSplitViewDetail;
  };
  auto* dest = dynamic_cast<BaseViewController*>(&to);
  if (fades(presentationStyle) || (dest && fades(dest->presentationStyle)))
    return std::make_shared<TransitionCoordinator>(op);
  return nullptr;
}

void focusFirstControlWhenNoneHasIt(QWidget* view, platform::ui::ViewController* screen) {
  QPointer<QWidget> root = view;
  QPointer<platform::ui::ViewController> self(screen);
  if (!root) return;
  tryToFocusSoon(root, [root, self] {
    if (!root || !self) return FocusTry::done;
    if (!root->isVisible()) return FocusTry::notShown;
    if (self->presentedViewController()) return FocusTry::again;
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->isVisible()) return FocusTry::done;
    if (root->window() != QApplication::activeWindow()) return FocusTry::notShown;
    // The window's own control (the one a sheet over it was opened from) takes the focus back
    // as the window becomes active again: not this screen's to take.
    if (QWidget* kept = root->window()->focusWidget(); kept && kept->isVisible() && kept->isEnabled())
      return FocusTry::done;
    QWidget* target = firstControl(root);
    if (!target) return FocusTry::again;
    target->setFocus(Qt::OtherFocusReason);
    return FocusTry::done;
  });
}

void takeKeyboardToScreen(QWidget* view) {
  QPointer<QWidget> root = view;
  if (!root) return;
  QObject* placing = tryToFocusSoon(root, [root] {
    if (!root) return FocusTry::done;
    if (!root->isVisible()) return FocusTry::notShown;
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->isVisible() && (focused == root || root->isAncestorOf(focused))) return FocusTry::done;
    // A window over it (a sheet, an alert) keeps the keyboard; it comes here as that one goes.
    if (focused && focused->isVisible() && focused->window() != root->window()) return FocusTry::done;
    if (root->window() != QApplication::activeWindow()) return FocusTry::notShown;
    // No control has it (the one that had it went with its screen): the screen places it itself.
    if (!focused || !focused->isVisible()) return FocusTry::again;
    QWidget* target = firstControl(root);
    if (!target) return FocusTry::again;
    target->setFocus(Qt::OtherFocusReason);
    return FocusTry::done;
  });
  // The control the keyboard was given back to meanwhile (a menu's) is not told: it is leaving.
  platform::ui::markPlacingFocus(placing);
}

ToolbarController* BaseViewController::takeToolbarForWizard() {
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return nullptr;
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  return toolbar;
}

}  // namespace tavrine
