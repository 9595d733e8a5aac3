#include "Tavrine/filters/screens/FilterEditorReturn.h"

#include <QPointer>
#include <QTimer>
#include <memory>

#include "Tavrine/filters/activity/FilterEditorActivity.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "platform/rx/MainScheduler.h"

namespace tavrine {

void returnFilterToOpener(CreateFilterViewController& editor, AuxiliaryWindow* window, FilterStore store,
                          bool unreadableFilter) {
  QPointer<AuxiliaryWindow> guard(window);
  // Closed from the event loop, never inside the editor's own call.
  auto closeWindow = [guard] {
    if (guard) QTimer::singleShot(0, guard, [guard] {
        if (guard) guard->close();
      });
  };
  if (unreadableFilter) closeWindow();
  // Whether a stored filter's write is still on its way: the window waits for it.
  auto writing = std::make_shared<bool>(false);
  editor.entityModificationObserver = [store = std::move(store), guard, writing,
                                       closeWindow](const EntityPayload& payload) {
    const auto* filter = payload.first<FilterViewModel>();
    if (!filter) return;
    if (payload.isEphemeralEntity) return inMemoryFilterCreated().accept(payload);
    *writing = true;
    store(*filter, [guard, writing, closeWindow](std::exception_ptr error) {
      platform::rx::MainScheduler::instance()->schedule([guard, writing, closeWindow, error] {
        *writing = false;
        if (!error) return closeWindow();
        // The window stays, so the user learns the filter was not kept.
        if (guard && guard->rootViewController()) showErrorAlert(*guard->rootViewController(), error);
      });
    });
  };
  // The editor closed itself: so does its window, once a stored filter is written.
  editor.viewWillDismissObserver = [writing, closeWindow](BaseViewController::ScreenRef) {
    if (!*writing) closeWindow();
  };
}

}  // namespace tavrine
