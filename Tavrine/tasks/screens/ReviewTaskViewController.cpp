/*
 * Shows one task read-only and passes on the two actions it allows, closing and starting. Rows
 * come from the adapter through a shared data source; its events return through configureBindings
 * and leave by the two observers that the opener sets. The opener should configure the adapter,
 * set initiateTaskObserver and choose the purpose before the views and bindings are set up.
 * Dismissal cuts the links to the opener's modification handler, the data source and the adapter's
 * subscriptions.
 */
#include "Tavrine/tasks/screens/ReviewTaskViewController.h"

#include <QPushButton>
#include <QLabel>

#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/settings/screens/SettingsScreenHooks.h"
#include "Tavrine/tasks/screens/TaskAssigneeView.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/DisplayRows.h"
#include "platform/ui/CollectionView.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

// Pairs each cell class with its view model and, for rows that can be acted on, with the adapter
// as their delegate. Notify and start taps in an assignee row therefore reach the adapter, not
// this screen.
void bindReviewTaskCell(const std::shared_ptr<ReviewTaskAdapter>& me, ui::CollectionViewCell& cell,
                        const ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<ReadOnlyCCell, ReadOnlyViewModel, ReadOnlyInteractionDelegate>(me),
                     shown<HeaderCCell>(), boundTo<EntityDeleteCCell>(me),
                     boundTo<TaskAssigneeCell, TaskAssigneeViewModel, NotifyTaskAssigneeDelegate>(me));
}

}  // namespace

ReviewTaskViewController::ReviewTaskViewController(std::shared_ptr<ReviewTaskAdapter> adapter,
                                                   rx::SchedulerPtr genericScheduler,
                                                   std::function<std::shared_ptr<CreateTaskViewController>()> factory)
    : GenericCreateCollectionVC(std::move(genericScheduler)),
      reviewTaskAdapter(std::move(adapter)),
      createTaskVCFactory(std::move(factory)) {
  // The base class drives the form through this member; it is the same object as
  // reviewTaskAdapter.
  createEntityAdapter = reviewTaskAdapter;
}

void ReviewTaskViewController::showEntity(const TaskViewModel& task, bool reload) {
  reviewTaskAdapter->configure(task, reload);
}

void ReviewTaskViewController::setupViews() {
  GenericCreateCollectionVC::setupViews();
  if (macTitleView) macTitleView->hide();
  if (keysInScopeView) keysInScopeView->hide();
  ui::CollectionView* list = mainCollectionView;
  registerSettingsCell<ReadOnlyCCell>(*list, "ReadOnlyCCell");
  registerSettingsCell<HeaderCCell>(*list, "HeaderCCell");
  registerSettingsCell<TaskAssigneeCell>(*list, "TaskAssigneeCell");
  registerSettingsCell<EntitySaveCCell>(*list, "EntitySaveCCell");
  registerSettingsCell<EntityDeleteCCell>(*list, "EntityDeleteCCell");
  // The cell provider is stored in the list, so it holds the adapter weakly.
  std::weak_ptr<ReviewTaskAdapter> weak = reviewTaskAdapter;
  list->setCellProvider(makeCellProvider(weak, bindReviewTaskCell));
  list->setLayoutProvider([](int section, const ui::AnyHashable&) {
    return rowLayout(static_cast<ReviewTaskSection>(section));
  });
  // Rows are never selected; the buttons inside the cells report through their delegates instead.
  list->shouldSelectItem = [](ui::IndexPath) { return false; };
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  reviewTaskAdapter->setDataSource(source);
  // The purpose is read once, here, so changing it later does not change the title. With the
  // default, inspect, neither test matches and the title is "common_task".
  const char* titleKey = viewPurpose == ViewPurpose::create   ? "common_add_new"
                         : viewPurpose == ViewPurpose::update ? "common_edit"
                                                              : "common_task";
  setTitle(localized(titleKey));
  showsItsTitleInMacToolbar = true;
  addCloseButton(true, true, true);
  // The desktop's close: the bar's delete button, shown while the task is open and
  // the user may edit it (the form framework says when).
  addDeleteButton(true, true, localized("close_task"));
  // The review saves nothing: no primary button.
  if (macStyleBottomBar && macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->hide();
}

// Asks first, then hands on the payload it was given, copied into the alert's handler. The
// observer is looked up only when the user confirms: if the screen has been dismissed meanwhile,
// it is null and nothing is sent.
void ReviewTaskViewController::confirmClose(const EntityPayload& payload) {
  auto weak = std::weak_ptr<ReviewTaskViewController>(
      std::static_pointer_cast<ReviewTaskViewController>(weakSelf().lock()));
  showDeleteConfirmation(*this, localized("confirm_close_task_description"), [weak, payload](const ui::AlertAction&) {
    auto self = weak.lock();
    if (self && self->entityModificationObserver) self->entityModificationObserver(payload);
  });
}

void ReviewTaskViewController::configureBindings() {
  GenericCreateCollectionVC::configureBindings();
  auto weak = std::weak_ptr<ReviewTaskViewController>(
      std::static_pointer_cast<ReviewTaskViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  auto& a = *reviewTaskAdapter;
  // Delivers each event on the main thread and only while the screen lives, since the subscription
  // holds it weakly. The helper itself captures locals by reference, so it is for use inside this
  // method only.
  auto on = [&](const auto& relay, auto handler) {
    relay.asObservable().observeOn(main).subscribe([weak, handler](const auto& value) {
      if (auto self = weak.lock()) handler(*self, value);
    }).disposed(disposeBag);
  };
  on(a.didIndicateToDeleteEntityRelay, [](ReviewTaskViewController& s, const EntityPayload& p) { s.confirmClose(p); });
  on(a.loadingIndicator, [](ReviewTaskViewController& s, const LoadingMessage& m) { s.showLoadingMessage(m); });
  on(a.infoAlert, [](ReviewTaskViewController& s, const InfoAlert& alert) { showInfoAlert(s, alert); });
  on(a.errorAlert, [](ReviewTaskViewController& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
  // Checked when binding: without an observer the start event is not subscribed to at all. The
  // second check, in the handler, covers an observer cleared afterwards.
  if (initiateTaskObserver)
    on(a.initiateTaskSubject, [](ReviewTaskViewController& s, const TaskViewModel& task) {
      if (s.initiateTaskObserver) s.initiateTaskObserver(task);
    });
  // Last, so that events the form emits while binding already have their subscribers.
  a.bindForm();
}

void ReviewTaskViewController::viewWillDismiss() {
  GenericCreateCollectionVC::viewWillDismiss();
  entityModificationObserver = nullptr;
  reviewTaskAdapter->setDataSource(nullptr);
  // Replacing the bag destroys the old one, which disposes the subscriptions the adapter had
  // collected in it. The adapter may outlive the screen, as it is shared, and would otherwise go
  // on reacting.
  reviewTaskAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
