#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"

#include "Tavrine/ui_kit/SheetAnchor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QToolBar>
#include <QWidget>

#include "Tavrine/modules/keyeditor/adapters/CreateTranslationKeyAdapter.h"
#include "Tavrine/modules/keyeditor/screens/CreateTranslationKeyViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPlacement.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

// The key list answers the editor's list actions as it answers its own buttons.
class ListToolbarReactor final : public ManageKeysToolbarReactor {
 public:
  explicit ListToolbarReactor(ManageKeysViewController& list) : list_(&list) {}
  void addNewKey(QObject*) override {
    if (list_) list_->addNewEntity();
  }
  void didRequestToSort(QObject* sender) override {
    if (list_) list_->didRequestToSort(sender);
  }
  void didRequestToSelectFilter(QObject* sender) override {
    if (list_) list_->didRequestToSelectFilter(sender);
  }
  void didRequestToScrollToActiveItem(QObject* sender) override {
    if (list_) list_->didRequestToScrollToActiveItem(sender);
  }
  // The list is closed from its own window.
  void dismissSplitView(QObject*) override {}

 private:
  QPointer<ManageKeysViewController> list_;
};

}  // namespace

KeyEditorPresenter::KeyEditorPresenter(ManageKeysViewController& list, ContainerFactory makeContainer,
                                       CreateFormFactory makeCreateForm)
    : QObject(&list),
      list_(&list),
      adapter_(list.manageKeysAdapter),
      makeContainer_(std::move(makeContainer)),
      makeCreateForm_(std::move(makeCreateForm)),
      toolbarReactor_(std::make_shared<ListToolbarReactor>(list)) {
  QPointer<KeyEditorPresenter> self(this);
  // The open key's edits are saved before the list's filter or sort changes what it shows.
  list.willChangeContext = [self] {
    if (self && self->container_) self->container_->willUserChangeContext.onNext(true);
  };
  adapter_->currentlyAppliedFilterRelay.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([self](const std::optional<FilterPayload>& applied) {
        if (self && self->container_) self->container_->updateFilterButton(applied && applied->filter);
      })
      .disposed(disposeBag_);
  list.showKeyInEditor = [self](const TranslationKeyViewModel& key) {
    if (self) self->show(key);
  };
  if (makeCreateForm_)
    list.presentCreateKey = [self](const std::optional<TranslationKeyViewModel>& keyToCopy) {
      if (self) self->presentCreateKey(keyToCopy);
    };
  // Another member's change of the open key reaches its editor as it arrives.
  adapter_->activeKeyReloaded.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([self](const TranslationKeyViewModel& key) {
        if (self && self->container_ && key.id == self->shownKeyId_) self->container_->followStoredVersion(key);
      })
      .disposed(disposeBag_);
  // A save of it the team server refused: the editor shows the stored version again.
  adapter_->activeKeySaveUndone.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([self](const TranslationKeyViewModel& key) {
        if (self && self->container_ && key.id == self->shownKeyId_) self->container_->followStoredVersion(key, true);
      })
      .disposed(disposeBag_);
  adapter_->keySaveFinished.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([self](const std::pair<TranslationKeyViewModel, std::exception_ptr>& result) {
        if (self) self->didFinishSaving(result.first, result.second);
      })
      .disposed(disposeBag_);
}

KeyEditorPresenter::~KeyEditorPresenter() {
  closing_ = true;
  if (window_) {
    window_->removeEventFilter(this);
    window_->deleteLater();
  }
  if (container_) container_->viewWillDismiss();
}

void KeyEditorPresenter::onList(std::function<void(ManageKeysAdapter&)> work) {
  std::weak_ptr<ManageKeysAdapter> weak = adapter_;
  adapter_->services.genericScheduler->schedule([weak, work = std::move(work)] {
    if (auto a = weak.lock()) work(*a);
  });
}

void KeyEditorPresenter::makeEditor() {
  container_ = makeContainer_();
  container_->workflow = adapter_->workflow == ViewWorkflow::manageEntity ? ViewWorkflow::createEntity : adapter_->workflow;
  container_->applyWorkflowToAdapters();
  QPointer<KeyEditorPresenter> self(this);
  container_->entityModificationObserver = [self](const EntityPayload& payload) {
    if (self) self->save(payload);
  };
  container_->waitBeforeDismissObserver = [self](WaitBeforeDismiss answer) {
    if (!self) return;
    if (answer == WaitBeforeDismiss::canDismissImmediately && self->pendingSaves_ == 0 && !self->failedSinceCloseRequest_) {
      self->closeNow();
      return;
    }
    self->closeWhenSaved_ = true;
  };
  std::weak_ptr<ManageKeysAdapter> list = adapter_;
  container_->userReadMentionsObserver = [list](const KeyIdAndUnreadMention& read) {
    if (auto a = list.lock()) a->didReadMentionedMessagesSubject.onNext(read);
  };
  container_->jobCompletedObserver = [list](const TaskJobViewModel& job) {
    if (auto a = list.lock()) a->completeTaskSubject.onNext(job);
  };
  container_->duplicateCurrentKeyObserver = [self](const TranslationKeyViewModel& key) {
    if (self) self->presentCreateKey(key);
  };
  container_->toolbarReactor = toolbarReactor_;
  container_->closeRequestObserver = [self] {
    if (self) self->requestClose();
  };
  // Beside the list, the editor can leave with its panel (the panel goes back):
  // its last edits are saved and the next key gets a new editor.
  container_->viewWillDismissObserver = [self](BaseViewController::ScreenRef screen) {
    if (!self || self->closing_ || !self->shownInHost_ || !self->container_ || screen.get() != self->container_.get())
      return;
    // Its last edits are handed over by its own leaving, which follows at once.
    if (QWidget* view = self->container_->isViewLoaded() ? self->container_->view() : nullptr)
      view->removeEventFilter(self);
    self->shownInHost_ = false;
    self->shownKeyId_.clear();
    // Let go once its own dismissal is over.
    rx::MainScheduler::instance()->schedule([keep = std::move(self->container_)] {});
  };
  if (placeInHost()) {
    if (QWidget* view = container_->view()) view->installEventFilter(this);
  } else {
    window_ = new platform::ui::Window(container_);
    window_->setObjectName("keyEditorWindow");
    window_->resize(760, 820);
    window_->installEventFilter(this);
    if (QWidget* view = container_->view()) view->installEventFilter(this);
  }
  container_->updateFilterButton(adapter_->currentlyAppliedFilterRelay.value() &&
                                 adapter_->currentlyAppliedFilterRelay.value()->filter);
}

bool KeyEditorPresenter::placeInHost() {
  if (!detailHost_.show || !container_ || window_) return false;
  QPointer<KeyEditorPresenter> self(this);
  shownInHost_ = detailHost_.show(container_, [self] {
    if (self) self->requestClose();
  });
  return shownInHost_;
}

std::vector<UpdateTranslationKeyAdapter::TypedValue> KeyEditorPresenter::typedText() const {
  if (!container_ || !container_->updateKeyVC) return typedWhenClosed_;
  return container_->updateKeyVC->updateKeyAdapter->typedSinceLoaded();
}

QWidget* KeyEditorPresenter::editorView() const {
  if (!container_) return nullptr;
  if (window_) return window_;
  return container_->isViewLoaded() ? container_->view() : nullptr;
}

void KeyEditorPresenter::show(const TranslationKeyViewModel& key) {
  const bool reused = container_ != nullptr;
  if (reused && shownInHost_) placeInHost();
  if (reused && key.id == shownKeyId_) {
    // The list chose the shown key again (a click, or its own re-selection after a save).
    if (window_) window_->raise();
    return;
  }
  shownKeyId_ = key.id;
  typedWhenClosed_.clear();
  if (!reused) makeEditor();
  else container_->willUserChangeContext.onNext(true);
  QPointer<KeyEditorPresenter> self(this);
  const std::string id = key.id;
  // The unread mentions belong to the list's scheduler; the key goes to the editor on the GUI thread.
  onList([self, key, reused](ManageKeysAdapter& a) {
    auto mentions = a.unreadMentions(key.id);
    rx::MainScheduler::instance()->schedule([self, key, reused, mentions = std::move(mentions)] {
      if (!self || !self->container_) return;
      self->container_->registerKey(key, reused, mentions);
      if (self->window_) {
        self->window_->setTitle(key.key.string);
        if (!self->window_->isVisible() && self->list_) platform::ui::fitAndCentreOver(self->window_, self->list_);
        self->window_->makeKeyAndVisible();
        self->window_->raise();
      }
    });
  });
}

void KeyEditorPresenter::save(const EntityPayload& payload) {
  const auto* key = payload.first<TranslationKeyViewModel>();
  if (!key) return;
  if (payload.transactionMode == TransactionMode::delete_) {
    onList([key = *key](ManageKeysAdapter& a) { a.deleteKey(key); });
    closeNow();
    return;
  }
  if (payload.data.size() > 1 && expectEdit)
    if (const auto* baseline = payload.data[1].as<TranslationKeyViewModel>()) expectEdit(*key, *baseline);
  ++pendingSaves_;
  onList([key = *key, intent = payload.navigationIntent](ManageKeysAdapter& a) { a.save(key, intent); });
}

void KeyEditorPresenter::didFinishSaving(const TranslationKeyViewModel& key, const std::exception_ptr& error) {
  if (pendingSaves_ > 0) --pendingSaves_;
  if (error) {
    failedSinceCloseRequest_ = true;
    closeWhenSaved_ = false;
    if (container_) {
      if (auto& page = container_->updateKeyVC) page->updateKeyAdapter->didFailToSave(key);
      showErrorAlert(*container_, error);
    }
    return;
  }
  if (closeWhenSaved_ && pendingSaves_ == 0) closeNow();
}

void KeyEditorPresenter::presentCreateKey(const std::optional<TranslationKeyViewModel>& keyToCopy) {
  if (!makeCreateForm_ || !list_ || createForm()) return;
  // The open key's edits are saved before the form takes the user away.
  if (container_) container_->willUserChangeContext.onNext(true);
  QPointer<KeyEditorPresenter> self(this);
  // The list's keys belong to its scheduler; the form is made on the GUI thread. The name
  // check needs every key: the form waits for a load still on its way.
  onList([self, keyToCopy](ManageKeysAdapter& list) {
    list.whenAllKeysLoaded([self, keyToCopy](ManageKeysAdapter& a) {
      std::set<std::string> ids;
      for (const auto& key : a.primaryEntityList) ids.insert(key->id);
      const ProjectKeyType keyType = a.currentProject.keyType;
      rx::MainScheduler::instance()->schedule([self, keyToCopy, ids = std::move(ids), keyType]() mutable {
        if (self) self->showCreateForm(keyToCopy, std::move(ids), keyType);
      });
    });
  });
}

void KeyEditorPresenter::showCreateForm(const std::optional<TranslationKeyViewModel>& keyToCopy, std::set<std::string> ids,
                                        ProjectKeyType keyType) {
  if (!list_ || createForm()) return;
  auto form = makeCreateForm_();
  form->presentationStyle = ViewControllerPresentation::viaPageSheet;
  std::weak_ptr<ManageKeysAdapter> list = adapter_;
  QPointer<KeyEditorPresenter> self(this);
  form->selectNewlyCreatedKeyObserver = [list](const EntityPayload& payload) {
    if (auto a = list.lock())
      a->services.genericScheduler->schedule([list, payload] {
        if (auto adapter = list.lock()) adapter->showCallToActionViewIfNecessaryRelay.onNext(payload);
      });
  };
  form->entityModificationObserver = [self](const EntityPayload& payload) {
    const auto* key = payload.first<TranslationKeyViewModel>();
    if (!self || !key) return;
    self->onList([key = *key](ManageKeysAdapter& a) { a.save(key, NavigationIntent::notApplicable); });
  };
  form->createTranslationKeyAdapter->prepareForm(keyToCopy, std::move(ids), keyType);
  auto nav = std::make_shared<platform::ui::NavigationController>(form);
  nav->modalPresentationStyle = platform::ui::PresentationStyle::pageSheet;
  nav->preferredContentSize = QSize(scaledPoints(768), scaledPoints(576));
  nav->setTitle(form->title());
  if (!sheetAnchor_) sheetAnchor_ = std::make_shared<SheetAnchor>(*list_);
  createForm_ = form;
  sheetAnchor_->present(nav, true);
}

std::shared_ptr<CreateTranslationKeyViewController> KeyEditorPresenter::createForm() const {
  if (!sheetAnchor_ || !sheetAnchor_->presentedViewController()) return nullptr;
  return createForm_.lock();
}

void KeyEditorPresenter::requestClose() {
  if (!container_) return;
  failedSinceCloseRequest_ = false;
  // Edits typed a moment ago are still on their way to the form: the check
  // waits behind them on the form's own scheduler.
  QPointer<KeyEditorPresenter> self(this);
  auto page = container_->updateKeyVC;
  if (!page) {
    container_->reportWaitBeforeDismiss();
    return;
  }
  // The value being typed ends as the keyboard goes back to the list's current row (told to a
  // screen reader as a row); a focus only cleared would leave none, told of the field it left.
  // So does a focus on the window toolbar's controls the editor brings, which go with it.
  QWidget* editor = container_->isViewLoaded() ? container_->view() : nullptr;
  const auto onToolbar = [this](QWidget* w) {
    if (!list_ || w->window() != list_->window()) return false;
    for (; w; w = w->parentWidget())
      if (qobject_cast<QToolBar*>(w)) return true;
    return false;
  };
  if (auto* focused = QApplication::focusWidget();
      focused && (page->view()->isAncestorOf(focused) || (editor && editor->isAncestorOf(focused)) || onToolbar(focused))) {
    if (list_ && list_->mainView && list_->mainView->isVisible())
      list_->mainView->setFocus(Qt::OtherFocusReason);
    else
      focused->clearFocus();
  }
  page->updateKeyAdapter->services.genericScheduler->schedule([self] {
    rx::MainScheduler::instance()->schedule([self] {
      if (self && self->container_) self->container_->reportWaitBeforeDismiss();
    });
  });
}

void KeyEditorPresenter::closeNow() {
  closeWhenSaved_ = false;
  if (!container_) return;
  // Changes the editor sent a moment ago are still queued on this thread: they go first.
  QPointer<KeyEditorPresenter> self(this);
  rx::MainScheduler::instance()->schedule([self] {
    if (!self || !self->container_) return;
    if (self->pendingSaves_ > 0) {
      self->closeWhenSaved_ = true;
      return;
    }
    self->tearDown();
  });
}

void KeyEditorPresenter::tearDown() {
  closing_ = true;
  typedWhenClosed_ = typedText();
  auto container = std::move(container_);
  container->viewWillDismiss();
  if (shownInHost_) {
    shownInHost_ = false;
    if (QWidget* view = container->isViewLoaded() ? container->view() : nullptr) view->removeEventFilter(this);
    if (detailHost_.hide) detailHost_.hide();
  }
  if (window_) {
    window_->removeEventFilter(this);
    window_->close();
    window_->deleteLater();
  }
  closing_ = false;
}

bool KeyEditorPresenter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && !closing_) {
    event->ignore();
    requestClose();
    return true;
  }
  // Escape on any of its pages closes the editor as its close button does: the last
  // edits are saved first, and the editor leaves the list's panel (or its window).
  if ((shownInHost_ || window_) && container_ && container_->isViewLoaded() && watched == container_->view() &&
      event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    requestClose();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tavrine
