#pragma once
// The key editor's container: one translation key edited on five pages
// (basics, tags and advanced on the update-key screen; screenshots; the
// conversation), switched by a page control or the toolbar's page group.
// It owns no editing logic: it relays the key's changes to its owner, tells
// the owner whether to wait before dismissing, and forwards the key list's
// toolbar actions. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/discussions/Mention.h"
#include "Tavrine/modules/keyeditor/adapters/KeyParentAdapter.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/UpdateKeyPage.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "Tavrine/ui_kit/WaitBeforeDismiss.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QToolButton;

namespace tavrine {

class KeyDiscussViewController;
class KeyScreenshotsViewController;
class TavrineSegmentedControl;
class UpdateTranslationKeyViewController;
struct TaskJobViewModel;

// What the key list and the key editor both answer from the toolbar.
class ManageKeysToolbarReactor {
 public:
  virtual ~ManageKeysToolbarReactor() = default;
  virtual void addNewKey(QObject* sender) = 0;
  virtual void didRequestToSort(QObject* sender) = 0;
  virtual void didRequestToSelectFilter(QObject* sender) = 0;
  virtual void didRequestToScrollToActiveItem(QObject* sender) = 0;
  virtual void dismissSplitView(QObject* sender) = 0;
};

class KeyParentViewController : public BaseViewController, public UpdateKeyPageDelegate {
  Q_OBJECT
 public:
  using PageFactory = std::function<std::shared_ptr<BaseViewController>()>;
  using UpdatePageFactory = std::function<std::shared_ptr<UpdateTranslationKeyViewController>()>;
  using ScreenshotsPageFactory = std::function<std::shared_ptr<KeyScreenshotsViewController>()>;
  using DiscussPageFactory = std::function<std::shared_ptr<KeyDiscussViewController>()>;

  KeyParentViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<KeyParentAdapter> adapter,
                          UpdatePageFactory updateKeyVCFactory, ScreenshotsPageFactory keyScreenshotsVCFactory = {},
                          DiscussPageFactory keyDiscussVCFactory = {});
  ~KeyParentViewController() override;

  QPointer<QWidget> childView;
  QPointer<QWidget> pageControlContainer;
  QPointer<TavrineSegmentedControl> pageControl;
  ViewPurpose viewPurpose = ViewPurpose::inspect;
  std::optional<SegmentedControlConfig> pendingPageControlConfiguration;

  // Set by the owner before the view loads.
  std::function<void(const EntityPayload&)> entityModificationObserver;
  std::function<void(const TranslationKeyViewModel&)> duplicateCurrentKeyObserver;
  std::function<void(WaitBeforeDismiss)> waitBeforeDismissObserver;
  std::function<void(const TaskJobViewModel&)> jobCompletedObserver;
  std::function<void(const KeyIdAndUnreadMention&)> userReadMentionsObserver;
  // Set by the owner before the view loads: with one, the editor's bar also offers the key
  // list's filter, sort and scroll-to-key actions and forwards them to it.
  std::weak_ptr<ManageKeysToolbarReactor> toolbarReactor;
  QPointer<QToolButton> filterButton, sortButton, scrollToActiveItemButton;

  const platform::rx::PublishSubject<EntityPayload> entityModificationSubject;
  const platform::rx::PublishSubject<bool> restoreToolbarItemsSubject;
  const platform::rx::PublishSubject<bool> willUserChangeContext;
  const platform::rx::PublishSubject<bool> enableCloneButtonSubject;
  const platform::rx::PublishSubject<bool> enableSyncDataButtonSubject;
  const platform::rx::PublishSubject<KeyIdAndUnreadMention> userReadMentionsSubject;

  std::shared_ptr<KeyScreenshotsViewController> keyScreenshotsVC;
  std::shared_ptr<KeyDiscussViewController> keyDiscussVC;
  std::shared_ptr<UpdateTranslationKeyViewController> updateKeyVC;
  const std::shared_ptr<KeyParentAdapter> keyParentAdapter;
  const UpdatePageFactory updateKeyVCFactory;
  const ScreenshotsPageFactory keyScreenshotsVCFactory;
  const DiscussPageFactory keyDiscussVCFactory;

  // The owner's operations.
  void registerKey(const TranslationKeyViewModel& key, bool shouldReset, std::vector<MentionViewModel> unreadMentions);
  // A newer stored version of the registered key (another member's change): its pages follow it.
  // After a refused save, the version the store holds again: what was refused leaves the form.
  void followStoredVersion(const TranslationKeyViewModel& key, bool afterRefusedSave = false);
  void reportWaitBeforeDismiss();
  void viewWillDismiss() override;
  // The owner's close (its last edits saved, the keyboard back on the list's row): what the
  // window toolbar's Go back does, by the mouse as by the keyboard.
  std::function<void()> closeRequestObserver;
  void didTapCloseButton(QObject* sender) override;

  UpdateKeyPage currentPage() const { return currentPage_; }
  void showPage(UpdateKeyPage page);
  void didSelectPage(UpdateKeyPage page) override { showPage(page); }
  // The toolbar's page group chose `index`; other indices do nothing.
  void selectPageFromToolbar(int index);
  Q_INVOKABLE void cloneEntity(QObject* sender = nullptr);
  Q_INVOKABLE void resyncData(QObject* sender = nullptr);
  Q_INVOKABLE void addNewKey(QObject* sender = nullptr);
  Q_INVOKABLE void didRequestToSort(QObject* sender = nullptr);
  Q_INVOKABLE void didRequestToSelectFilter(QObject* sender = nullptr);
  Q_INVOKABLE void didRequestToScrollToActiveItem(QObject* sender = nullptr);
  Q_INVOKABLE void dismissSplitView(QObject* sender = nullptr);

  void setupViews() override;
  void configureBindings() override;
  void configureToolbarItems();
  // The filter item's look: filled and checked while the list has a filter applied.
  void updateFilterButton(bool active);
  void didCollapseSplitView() override;
  void didExpandSplitView() override;

 protected:
  void loadView() override;
  void viewWillAppear(bool animated) override;

 private:
  void tellUpdatePage(UpdateKeyPage page);
  void embed(const std::shared_ptr<BaseViewController>& page);
  std::shared_ptr<BaseViewController> unavailablePage() const;
  void insertCloneItem();
  UpdateKeyPage currentPage_ = UpdateKeyPage::basics;
  std::shared_ptr<platform::ui::BarButtonItem> duplicateKeyButton, reloadMessagesButton;
  bool dismissed_ = false;
  bool filterActive_ = false;
};

}  // namespace tavrine
