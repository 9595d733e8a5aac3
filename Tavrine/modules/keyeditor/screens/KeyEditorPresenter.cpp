#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/Window.h"

namespace tavrine {

namespace rx = platform::rx;

KeyEditorPresenter::KeyEditorPresenter(ManageKeysViewController& list, ContainerFactory makeContainer)
    : QObject(&list), list_(&list), adapter_(list.manageKeysAdapter), makeContainer_(std::move(makeContainer)) {
  QPointer<KeyEditorPresenter> self(this);
  list.showKeyInEditor = [self](const TranslationKeyViewModel& key) {
    if (self) self->show(key);
  };
  adapter_->keySaveFinished.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([self](const std::pair<TranslationKeyViewModel, std::exception_ptr>& result) {
        if (self) self->didFinishSaving(result.first, result.second);
      })
      .disposed(disposeBag_);
}

KeyEditorPresenter::~KeyEditorPresenter() {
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
  window_ = new platform::ui::Window(container_);
  window_->setObjectName("keyEditorWindow");
  window_->resize(760, 820);
  window_->installEventFilter(this);
}

void KeyEditorPresenter::show(const TranslationKeyViewModel& key) {
  const bool reused = container_ != nullptr;
  if (reused && key.id == shownKeyId_) {
    // The list chose the shown key again (a click, or its own re-selection after a save).
    if (window_) window_->raise();
    return;
  }
  shownKeyId_ = key.id;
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
  if (auto* focused = QApplication::focusWidget(); focused && page->view()->isAncestorOf(focused)) focused->clearFocus();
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
  auto container = std::move(container_);
  container->viewWillDismiss();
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
  return QObject::eventFilter(watched, event);
}

}  // namespace tavrine
