/*
 * Hosts the pages of the key editor in childView and keeps a segmented control, a row of buttons
 * and the scene toolbar in step with the page shown. The owner hands a key to registerKey, the
 * adapter remembers it, and showPage creates a page through its factory when needed and passes the
 * remembered key on. Pages report back through subjects, which configureBindings connects to the
 * owner's observers. The update screen stays alive while pages are switched, whereas the
 * screenshots and conversation screens are dropped once another page replaces them.
 * viewWillDismiss tells the pages and releases them, once.
 */
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <iostream>

#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/screenshots/screens/KeyScreenshotsViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ChildContainment.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/pickers/PickerControls.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

namespace {

QString keyParentViewControllerQs(const std::string& s) { return QString::fromStdString(s); }

// Indexed by segment, so the order has to match the page list given to configure in setupViews:
// entry 3, for example, is the tooltip of the screenshots segment. The entries are localization
// keys, not display text.
constexpr std::array<const char*, 5> kPageTooltips{
    "tooltip_manage_localizable_content", "tooltip_add_tags_platforms_milestones", "tooltip_configure_advanced_settings",
    "tooltip_add_or_view_screenshots", "tooltip_chat_with_project_members"};

// A page this build has no screen for.
class UnavailablePage : public BaseViewController {
 public:
  explicit UnavailablePage(rx::SchedulerPtr scheduler) : BaseViewController(std::move(scheduler), "UnavailablePage") {}

 protected:
  // A disabled label serves as the whole view, which gives the text the greyed look of something
  // that cannot be used.
  void loadView() override {
    auto* label = new QLabel(keyParentViewControllerQs(localized("not_available")));
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    setView(label);
  }
};

}  // namespace

KeyParentViewController::KeyParentViewController(rx::SchedulerPtr genericScheduler, std::shared_ptr<KeyParentAdapter> adapter,
                                                 UpdatePageFactory updateFactory, ScreenshotsPageFactory screenshotsFactory,
                                                 DiscussPageFactory discussFactory)
    : BaseViewController(std::move(genericScheduler), "KeyParentViewController"),
      keyParentAdapter(std::move(adapter)),
      updateKeyVCFactory(std::move(updateFactory)),
      keyScreenshotsVCFactory(std::move(screenshotsFactory)),
      keyDiscussVCFactory(std::move(discussFactory)) {
  // The same adapter is also kept under nonSpecializedAdapter. It is taken from the member because
  // the constructor parameter has already been moved from.
  nonSpecializedAdapter = keyParentAdapter;
}

KeyParentViewController::~KeyParentViewController() = default;

void KeyParentViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pageControlContainer = new QWidget(root);
  pageControlContainer->setObjectName("pageControlContainer");
  column->addWidget(pageControlContainer);
  childView = new QWidget(root);
  childView->setObjectName("keyPage");
  // The stretch factor of 1 gives the page the height that the page control's row leaves. That row
  // stays empty until setupViews fills it.
  column->addWidget(childView, 1);
  setView(root);
}

void KeyParentViewController::setupViews() {
  // The connections below capture this weak pointer and lock it per call, so a button or signal
  // neither keeps the screen alive nor reaches it after it is gone.
  std::weak_ptr<KeyParentViewController> weak = std::static_pointer_cast<KeyParentViewController>(weakSelf().lock());
  auto* row = new QHBoxLayout(pageControlContainer);
  row->setContentsMargins(15, 6, 15, 6);
  pageControl = TavrineSegmentedControl::loadFromNib();
  pageControl->setParent(pageControlContainer);
  pageControl->setObjectName("keyPageControl");
  pageControl->configure({UpdateKeyPage::basics, UpdateKeyPage::tags, UpdateKeyPage::advanced, UpdateKeyPage::screenshots,
                          UpdateKeyPage::conversation});
  for (int i = 0; i < static_cast<int>(kPageTooltips.size()); ++i)
    if (auto* button = pageControl->segmentedControl->segmentButton(i)) button->setToolTip(keyParentViewControllerQs(localized(kPageTooltips[i])));
  // The aliasing constructor shares ownership with the screen itself but points at its
  // UpdateKeyPageDelegate base, so no second owner of this object is created. A segment choice
  // then arrives in didSelectPage, which calls showPage.
  pageControl->delegate = std::shared_ptr<UpdateKeyPageDelegate>(weakSelf().lock(), this);
  // The key list's actions, for the list that opened this editor in its own window.
  if (toolbarReactor.lock()) {
    // The action is a pointer to a member function, called with the button itself as the sender.
    // The button is also the connection's context, so the connection ends with it.
    const auto listButton = [&](const char* name, const char* symbol, const char* tip, auto action) {
      auto* b = new QToolButton(pageControlContainer);
      b->setObjectName(name);
      b->setIcon(platform::ui::symbolIcon(symbol));
      b->setToolTip(keyParentViewControllerQs(localized(tip)));
      b->setAccessibleName(b->toolTip());
      b->setAutoRaise(true);
      connect(b, &QToolButton::clicked, b, [weak, action, b] {
        if (auto self = weak.lock()) ((*self).*action)(b);
      });
      row->addWidget(b);
      return b;
    };
    filterButton = listButton("filterButton", "line.3.horizontal.decrease.circle", "common_filter",
                              &KeyParentViewController::didRequestToSelectFilter);
    // A click does not change whether a filter is applied: the button shows only that.
    connect(filterButton, &QToolButton::clicked, filterButton, [weak] {
      // Once updateFilterButton has made the button checkable, Qt flips its checked state before
      // it emits clicked. Writing filterActive_ back undoes that flip: with no filter applied, a
      // click leaves the button unchecked.
      if (auto self = weak.lock()) self->updateFilterButton(self->filterActive_);
    });
    sortButton = listButton("sortButton", "arrow.up.arrow.down.circle", "title_sort", &KeyParentViewController::didRequestToSort);
    scrollToActiveItemButton = listButton("scrollToActiveItemButton", "scope", "scroll_to_active_key",
                                          &KeyParentViewController::didRequestToScrollToActiveItem);
  }
  // Equal stretches on both sides keep the page control between the list's buttons on the left and
  // the duplicate and sync buttons on the right.
  row->addStretch(1);
  row->addWidget(pageControl, 0, Qt::AlignCenter);
  row->addStretch(1);
  // Duplicating and syncing are offered where the editor may make keys.
  if (workflow == ViewWorkflow::createEntity) {
    auto button = [&](const char* name, const char* tip, auto action) {
      auto* b = new QToolButton(pageControlContainer);
      b->setObjectName(name);
      b->setText(keyParentViewControllerQs(localized(tip)));
      b->setToolTip(keyParentViewControllerQs(localized(tip)));
      b->setEnabled(false);
      connect(b, &QToolButton::clicked, b, [weak, action] {
        if (auto self = weak.lock()) ((*self).*action)(nullptr);
      });
      row->addWidget(b);
      return b;
    };
    // The bar button items hold the enabled state, and the visible tool buttons copy it through
    // the observers below. Code that enables or disables these actions should go through the
    // items, or the two drift apart.
    duplicateKeyButton = platform::ui::BarButtonItem::withSymbol("square.on.square");
    reloadMessagesButton = platform::ui::BarButtonItem::withSymbol("arrow.clockwise");
    auto* clone = button("duplicateKeyButton", "tooltip_duplicate_this_key", &KeyParentViewController::cloneEntity);
    auto* sync = button("reloadMessagesButton", "tooltip_sync_chats", &KeyParentViewController::resyncData);
    // The tool buttons belong to the widget tree and can be destroyed before the items, hence the
    // guarded pointers. The items are captured weakly so that an item is not kept alive by its own
    // observer.
    QPointer<QToolButton> cloneGuard(clone), syncGuard(sync);
    duplicateKeyButton->addObserver([cloneGuard, item = std::weak_ptr(duplicateKeyButton)] {
      if (auto i = item.lock(); i && cloneGuard) cloneGuard->setEnabled(i->isEnabled());
    });
    reloadMessagesButton->addObserver([syncGuard, item = std::weak_ptr(reloadMessagesButton)] {
      if (auto i = item.lock(); i && syncGuard) syncGuard->setEnabled(i->isEnabled());
    });
    duplicateKeyButton->setEnabled(false);
    reloadMessagesButton->setEnabled(false);
  }
  pageControlContainer->setFixedHeight(scaledPoints(60));
  // registerKey may have run before there was a page control; it leaves the conversation segment's
  // icon here. It is cleared after use so that it is applied once.
  if (pendingPageControlConfiguration) {
    pageControl->configureSegment(*pendingPageControlConfiguration);
    pendingPageControlConfiguration.reset();
  }
  // Leaving the active state, for instance by switching to another application, counts as a change
  // of context, which configureBindings passes on to the update screen. Becoming active again
  // sends nothing.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, view(), [weak](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) return;
    if (auto self = weak.lock()) self->willUserChangeContext.onNext(true);
  });
  // Comes last because showPage selects a segment in pageControl and embeds the page in childView,
  // so both have to exist.
  showPage(UpdateKeyPage::basics);
}

void KeyParentViewController::configureBindings() {
  BaseViewController::configureBindings();
  std::weak_ptr<KeyParentViewController> weak = std::static_pointer_cast<KeyParentViewController>(weakSelf().lock());
  auto main = rx::MainScheduler::instance();
  using Self = KeyParentViewController;
  auto on = bindOnMain(weak, disposeBag);
  on(restoreToolbarItemsSubject, [](Self& self, bool) { self.configureToolbarItems(); });
  // Subscribed directly instead of through the main-thread helper, so that the update screen is
  // told during the onNext call. cloneEntity counts on the order: the page hears of the change
  // before the owner is asked to duplicate.
  willUserChangeContext.asObservable()
      .subscribe([weak](bool leaving) {
        auto self = weak.lock();
        if (self && self->updateKeyVC) self->updateKeyVC->willUserChangeContext.onNext(leaving);
      })
      .disposed(disposeBag);
  on(keyParentAdapter->infoAlert, [](Self& self, const InfoAlert& alert) { showInfoAlert(self, alert); });
  // Segment 4 is the conversation. Reading a mention puts back the icon without the red dot that
  // registerKey may have set, and then the owner is told.
  on(userReadMentionsSubject, [](Self& self, const KeyIdAndUnreadMention& read) {
    if (self.pageControl)
      self.pageControl->configureSegment({4, std::nullopt, std::string("icon_page_discuss"), std::nullopt, std::nullopt});
    if (self.userReadMentionsObserver) self.userReadMentionsObserver(read);
  });
  // The observer is copied when the bindings are made, so one assigned later is not called.
  // userReadMentionsObserver differs: it is looked up on each event.
  if (entityModificationObserver) {
    auto observer = entityModificationObserver;
    // The pages report on the UI thread; handed on at once, so that what a
    // page reports as it goes is not dropped with this screen's bindings.
    entityModificationSubject.asObservable()
        .subscribe([observer](const EntityPayload& payload) { observer(payload); })
        .disposed(disposeBag);
  }
  // The state goes to two places, the button in this screen's row and the item in the scene
  // toolbar. Either may be missing, depending on the workflow and on whether the scene has a
  // toolbar.
  on(enableCloneButtonSubject, [](Self& self, bool enabled) {
    if (self.duplicateKeyButton) self.duplicateKeyButton->setEnabled(enabled);
    if (auto* toolbar = self.sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::clone, enabled, self);
  });
  on(enableSyncDataButtonSubject, [](Self& self, bool enabled) {
    if (self.reloadMessagesButton) self.reloadMessagesButton->setEnabled(enabled);
    if (auto* toolbar = self.sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::syncData, enabled, self);
  });
  on(connectedViewDismissedSubject, [](Self& self, const ScreenRef& dismissed) {
    self.configureToolbarItems();
    // Held weakly so that the delay does not prolong the dismissed screen's life. If it still
    // exists after 250 ms, its navigation stack is emptied without animation; if this screen's
    // view goes first, the timer is dropped.
    std::weak_ptr<platform::ui::ViewController> screen = dismissed;
    QTimer::singleShot(250, self.view(), [screen] {
      if (auto s = screen.lock())
        if (auto* nav = s->navigationController()) nav->setViewControllers({}, false);
    });
  });
  // Choosing another segment is announced with the same signal as leaving the application, so the
  // update screen handles both alike.
  if (pageControl) {
    connect(pageControl->segmentedControl, &SegmentedControl::valueChanged, view(), [weak] {
      if (auto self = weak.lock()) self->willUserChangeContext.onNext(true);
    });
  }
}

void KeyParentViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  configureToolbarItems();
}

// Hides the navigation controller's own bars, since the actions live in the scene's toolbar, and
// then inserts the items that the workflow allows. The create workflow gets clone, sync and the
// actions selector, the two filtered workflows get the selector alone, and other workflows get
// nothing. It runs on each appearance and again after a connected view is dismissed.
void KeyParentViewController::configureToolbarItems() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  if (workflow == ViewWorkflow::createEntity) {
    toolbar->insertItem(MacToolbarItem::clone, std::nullopt, *this);
    toolbar->insertItem(MacToolbarItem::syncData, std::nullopt, *this);
    toolbar->insertItem(MacToolbarItem::keyActionsSelector, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::keyActionsSelector, true, *this);
  } else if (workflow == ViewWorkflow::displayOnlyFilteredItems ||
             workflow == ViewWorkflow::displayOnlyFilteredItemsInSeparateScene) {
    toolbar->insertItem(MacToolbarItem::keyActionsSelector, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::keyActionsSelector, true, *this);
  }
}

void KeyParentViewController::insertCloneItem() {
  if (workflow != ViewWorkflow::createEntity) return;
  if (auto* toolbar = sceneToolbarController()) toolbar->insertItem(MacToolbarItem::clone, std::nullopt, *this);
}

// Tells the update screen which page is chosen, including the screenshots and conversation pages
// that it does not display itself. The shared current page is written first, so that whatever the
// adapter triggers already reads the new value.
void KeyParentViewController::tellUpdatePage(UpdateKeyPage page) {
  if (!updateKeyVC) return;
  updateTranslationSectionCurrentPage() = page;
  updateKeyVC->updateKeyAdapter->didSelectPage(page);
}

void KeyParentViewController::embed(const std::shared_ptr<BaseViewController>& page) {
  page->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
  addChildAndRemoveOthers(*this, page, childView);
}

// Made afresh on each call and not stored in a member; the child containment is what holds it.
std::shared_ptr<BaseViewController> KeyParentViewController::unavailablePage() const {
  return std::make_shared<UnavailablePage>(genericScheduler);
}

void KeyParentViewController::showPage(UpdateKeyPage page) {
  currentPage_ = page;
  // When the choice came from the control itself, its index already matches and is not written
  // again. A call from elsewhere moves the selection here.
  if (pageControl && pageControl->segmentedControl->selectedSegmentIndex() != static_cast<int>(page))
    pageControl->segmentedControl->setSelectedSegmentIndex(static_cast<int>(page));
  // The workflow is set before applyWorkflowToAdapters, which takes no argument and so depends on
  // what the screen already holds. Each new page goes through this once, right after its factory
  // call.
  auto prepare = [this](const std::shared_ptr<BaseViewController>& screen) {
    screen->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
    screen->workflow = workflow;
    screen->applyWorkflowToAdapters();
  };
  // Each branch embeds its page before it releases the ones it replaces. Sync is enabled for a
  // real conversation page and disabled in the other cases, because resyncData has nothing to
  // reload without one.
  switch (page) {
    case UpdateKeyPage::basics:
    case UpdateKeyPage::tags:
    case UpdateKeyPage::advanced: {
      enableSyncDataButtonSubject.onNext(false);
      if (updateKeyVC) {
        tellUpdatePage(page);
        insertCloneItem();
      } else {
        updateKeyVC = updateKeyVCFactory();
        prepare(updateKeyVC);
        // The callbacks capture copies of the subjects instead of this, so the page holds no
        // pointer back to its container.
        auto modifications = entityModificationSubject;
        updateKeyVC->entityModificationObserver = [modifications](const EntityPayload& p) { modifications.onNext(p); };
        auto clone = enableCloneButtonSubject;
        updateKeyVC->enableCloneButtonObserver = [clone](bool enabled) { clone.onNext(enabled); };
        updateKeyVC->jobCompletedObserver = jobCompletedObserver;
        updateTranslationSectionCurrentPage() = page;
        {
          // A new adapter is told the page unless it is basics, and then receives the registered
          // key with its reset flag. This is how a key registered before the screen existed
          // reaches it; an existing screen got the key from registerKey.
          auto& adapter = *updateKeyVC->updateKeyAdapter;
          if (page != UpdateKeyPage::basics) adapter.didSelectPage(page);
          adapter.replayableDataRegisterRelay.onNext(
              LastSelectedKey{keyParentAdapter->formRegisteredKey, keyParentAdapter->formShouldReset});
        }
      }
      embed(updateKeyVC);
      keyDiscussVC.reset();
      keyScreenshotsVC.reset();
      return;
    }
    case UpdateKeyPage::screenshots: {
      enableSyncDataButtonSubject.onNext(false);
      insertCloneItem();
      tellUpdatePage(page);
      if (!keyScreenshotsVCFactory) {
        embed(unavailablePage());
        keyDiscussVC.reset();
        return;
      }
      if (!keyScreenshotsVC) {
        keyScreenshotsVC = keyScreenshotsVCFactory();
        prepare(keyScreenshotsVC);
        // Screenshot counts flow to the update screen through its subject. The link is made when
        // the screenshots page is created, so it needs the update screen to exist at that moment.
        if (updateKeyVC) {
          auto counts = updateKeyVC->keyAndScreenshotCountSubject;
          keyScreenshotsVC->numberOfScreenshotsObserver = [counts](const KeyAndScreenshotCount& c) { counts.onNext(c); };
        }
      }
      // Sent on every visit, not just on creation, so the page loads for the key that is
      // registered now.
      keyScreenshotsVC->keyScreenshotsAdapter->replayableLastSelectedKeyId.onNext(keyParentAdapter->formTranslationKeyId);
      embed(keyScreenshotsVC);
      keyDiscussVC.reset();
      return;
    }
    case UpdateKeyPage::conversation: {
      tellUpdatePage(page);
      if (!keyDiscussVCFactory) {
        enableSyncDataButtonSubject.onNext(false);
        insertCloneItem();
        embed(unavailablePage());
        keyScreenshotsVC.reset();
        return;
      }
      if (!keyDiscussVC) {
        keyDiscussVC = keyDiscussVCFactory();
        prepare(keyDiscussVC);
        auto read = userReadMentionsSubject;
        keyDiscussVC->didReadMentionsObserver = [read](const KeyIdAndUnreadMention& r) { read.onNext(r); };
      }
      // Runs for a page just made as well as for one still open, with the id and unread mentions
      // that the adapter kept from the last registerKey.
      keyDiscussVC->keyDiscussAdapter->registerKey(keyParentAdapter->formTranslationKeyId,
                                                   keyParentAdapter->formUnreadMentions);
      enableSyncDataButtonSubject.onNext(true);
      insertCloneItem();
      embed(keyDiscussVC);
      keyScreenshotsVC.reset();
      return;
    }
  }
}

// Accepts the segment indices 0 to 4; an index of 5 or -1 is ignored before the cast to a page.
// The page changes even while there is no page control.
void KeyParentViewController::selectPageFromToolbar(int index) {
  if (index < 0 || index > static_cast<int>(UpdateKeyPage::conversation)) return;
  if (pageControl) pageControl->segmentedControl->setSelectedSegmentIndex(index);
  showPage(static_cast<UpdateKeyPage>(index));
}

void KeyParentViewController::registerKey(const TranslationKeyViewModel& key, bool shouldReset,
                                          std::vector<MentionViewModel> unreadMentions) {
  viewPurpose = ViewPurpose::update;
  // Read before the vector is moved into the adapter, after which its content can no longer be
  // relied on. The code further down takes the mentions from formUnreadMentions for the same
  // reason.
  const bool hasUnread = !unreadMentions.empty();
  keyParentAdapter->registerKey(key, shouldReset, std::move(unreadMentions));
  int index = pageControl ? pageControl->segmentedControl->selectedSegmentIndex() : 0;
  // With no control or no selected segment the key opens on basics: a selected index of -1 becomes
  // 0.
  if (index < 0 || index > static_cast<int>(UpdateKeyPage::conversation)) index = 0;
  // Pages that are already open get the new key at once. Those not yet made pick it up from the
  // adapter in showPage, so nothing is created here.
  if (updateKeyVC) {
    updateTranslationSectionCurrentPage() = static_cast<UpdateKeyPage>(index);
    updateKeyVC->updateKeyAdapter->replayableDataRegisterRelay.onNext(LastSelectedKey{key, shouldReset});
  }
  if (keyDiscussVC) keyDiscussVC->keyDiscussAdapter->registerKey(key.id, keyParentAdapter->formUnreadMentions);
  if (keyScreenshotsVC) keyScreenshotsVC->keyScreenshotsAdapter->replayableLastSelectedKeyId.onNext(key.id);
  const SegmentedControlConfig config{4, std::nullopt,
                                      std::string(hasUnread ? "icon_page_discuss_red_dot" : "icon_page_discuss"),
                                      std::nullopt, std::nullopt};
  // Without a control the icon waits for setupViews. A later registration overwrites the waiting
  // one, so the newest key decides whether the dot shows.
  if (pageControl) pageControl->configureSegment(config);
  else pendingPageControlConfiguration = config;
}

void KeyParentViewController::followStoredVersion(const TranslationKeyViewModel& key, bool afterRefusedSave) {
  // Versions of any other key are dropped, for example one that arrives after the user has moved
  // on to the next key.
  if (!keyParentAdapter->formRegisteredKey || keyParentAdapter->formRegisteredKey->id != key.id) return;
  // A page made later starts from it.
  keyParentAdapter->formRegisteredKey = key;
  if (!updateKeyVC) return;
  // The two cases use separate relays so that the form can tell an undone save from an ordinary
  // newer version.
  if (afterRefusedSave) updateKeyVC->updateKeyAdapter->refusedSaveUndoneRelay.accept(key);
  else updateKeyVC->updateKeyAdapter->storedVersionRelay.accept(key);
}

void KeyParentViewController::reportWaitBeforeDismiss() {
  WaitBeforeDismiss answer = WaitBeforeDismiss::canDismissImmediately;
  if (updateKeyVC) {
    // The value being typed ends its editing before the check.
    if (auto* focused = QApplication::focusWidget(); focused && updateKeyVC->view()->isAncestorOf(focused))
      focused->clearFocus();
    // The call both sends pending edits and reports whether there were any, so it must follow the
    // loss of focus above, or a value still being typed could be missed. Without an update screen
    // the answer stays canDismissImmediately, and the owner is answered either way.
    if (updateKeyVC->updateKeyAdapter->emitChangesIfModified(true)) answer = WaitBeforeDismiss::waitUntilPendingTasksComplete;
  }
  if (waitBeforeDismissObserver) waitBeforeDismissObserver(answer);
}

void KeyParentViewController::didTapCloseButton(QObject* sender) {
  if (closeRequestObserver) closeRequestObserver();
  else BaseViewController::didTapCloseButton(sender);
}

void KeyParentViewController::viewWillDismiss() {
  // A second call does nothing, so the owner and the pages are not told twice.
  if (dismissed_) return;
  dismissed_ = true;
  // The owner hears first, while the pages still exist. The pages are then told before they are
  // released, and this screen's own disposeBag is left alone, so a change that the update screen
  // reports while going away can still reach the owner.
  if (viewWillDismissObserver) viewWillDismissObserver(weakSelf().lock());
  keyParentAdapter->disposeBag = rx::DisposeBag();
  if (keyScreenshotsVC) keyScreenshotsVC->viewWillDismiss();
  if (keyDiscussVC) keyDiscussVC->viewWillDismiss();
  if (updateKeyVC) updateKeyVC->viewWillDismiss();
  keyScreenshotsVC.reset();
  keyDiscussVC.reset();
  updateKeyVC.reset();
}

void KeyParentViewController::cloneEntity(QObject*) {
  if (!updateKeyVC) return;
  // The key is built from the form before the context change is announced, so the copy reflects
  // what the form held at the click, whatever the page does in response.
  const auto key = updateKeyVC->updateKeyAdapter->buildKey(false);
  willUserChangeContext.onNext(true);
  if (duplicateCurrentKeyObserver) duplicateCurrentKeyObserver(key);
}

void KeyParentViewController::resyncData(QObject*) {
  if (keyDiscussVC) keyDiscussVC->keyDiscussAdapter->reloadMessages();
}

void KeyParentViewController::addNewKey(QObject* sender) {
  // This and the four methods below hand the toolbar action to the key list. The list is held
  // weakly, so once it is gone they do nothing.
  if (auto r = toolbarReactor.lock()) r->addNewKey(sender);
}
void KeyParentViewController::didRequestToSort(QObject* sender) {
  if (auto r = toolbarReactor.lock()) r->didRequestToSort(sender);
}
void KeyParentViewController::didRequestToSelectFilter(QObject* sender) {
  if (auto r = toolbarReactor.lock()) r->didRequestToSelectFilter(sender);
}
void KeyParentViewController::didRequestToScrollToActiveItem(QObject* sender) {
  if (auto r = toolbarReactor.lock()) r->didRequestToScrollToActiveItem(sender);
}
void KeyParentViewController::dismissSplitView(QObject* sender) {
  if (auto r = toolbarReactor.lock()) r->dismissSplitView(sender);
}

void KeyParentViewController::updateFilterButton(bool active) {
  // Remembered even when there is no filter button, because the click handler restores the button
  // from this value.
  filterActive_ = active;
  if (!filterButton) return;
  filterButton->setIcon(
      platform::ui::symbolIcon(active ? "line.3.horizontal.decrease.circle.fill" : "line.3.horizontal.decrease.circle"));
  // Has to come before setChecked, which Qt ignores on a button that is not checkable.
  filterButton->setCheckable(true);
  filterButton->setChecked(active);
}

void KeyParentViewController::didCollapseSplitView() { presentationStyle = ViewControllerPresentation::viaNavigationStack; }
void KeyParentViewController::didExpandSplitView() { presentationStyle = ViewControllerPresentation::asSplitViewDetail; }

}  // namespace tavrine
