/*
 * Turns the requests of cells and controls into relay events that a list adapter answers on its
 * scheduler. The delegate methods of ListFilterControls only emit; bindListControls connects the
 * selection and clear relays to the adapter's own methods, so until it has run those requests
 * change no selection. A clear request, for example, travels through didClearAllRelay to clearAll,
 * which calls back into the adapter to deselect. Changes to the filter end in autoApplyFilter,
 * emitted after the state it concerns has been set.
 */
#pragma once
// What both list adapter bases share: the filter operator and ephemeral entity, the
// all-or-none and clear requests, the follow-ups a selection triggers by workflow, and
// the binding of a relay to an adapter method on a scheduler.

#include <memory>
#include <optional>

#include "Tavrine/shared/coded/FilteringMethod.h"
#include "Tavrine/ui_kit/AllOrNoneActionDelegate.h"
#include "Tavrine/ui_kit/CreateNewEntityDelegate.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/FilteringMethodDelegate.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

// Observes the relay on the scheduler and calls f(adapter, value) while the adapter lives.
template <typename Adapter, typename Relay, typename F>
void bindRelay(const Relay& relay, const platform::rx::SchedulerPtr& scheduler, std::weak_ptr<Adapter> weak,
               platform::rx::DisposeBag& bag, F f) {
  relay.asObservable()
      .observeOn(scheduler)
      .subscribe([weak, f](const auto& v) {
        // The lock keeps the adapter alive during the call, and values arriving after its end are
        // dropped. A strong capture would instead keep it alive as long as the subscription.
        if (auto self = weak.lock()) f(*self, v);
      })
      .disposed(bag);
}

// The all-or-none, clear and restoration relays of a list adapter, on its generic scheduler.
template <typename Adapter>
void bindListControls(Adapter& adapter, std::weak_ptr<Adapter> weak, const platform::rx::SchedulerPtr& scheduler,
                      platform::rx::DisposeBag& bag) {
  bindRelay(adapter.didSelectAllItemsRelay, scheduler, weak, bag, [](Adapter& s, bool) { s.selectAllItems(); });
  bindRelay(adapter.didDeselectAllItemsRelay, scheduler, weak, bag, [](Adapter& s, bool) { s.deselectAllItems(); });
  // The inner lambda may hold `s` by reference because clearAll runs it before returning.
  bindRelay(adapter.didClearAllRelay, scheduler, weak, bag,
            [](Adapter& s, bool) { s.clearAll([&s] { s.deselectAllItems(); }); });
  bindRelay(adapter.viewRestorationRelay, scheduler, weak, bag, [](Adapter& s, bool) {
    // Selections come back before the search is asked to restart. Resetting the flag first means
    // one modification restarts it once.
    s.restoreSelections();
    if (s.isInSearchMode && s.userModifiedEntity) {
      s.userModifiedEntity = false;
      s.restoreSearchQuery.accept(true);
    }
  });
}

template <typename Entity>
class ListFilterControls : public FilteringMethodDelegate, public AllOrNoneActionDelegate {
 public:
  FilteringMethod option1FilteringMethod = FilteringMethod::doesHave;
  FilteringMethod option2FilteringMethod = FilteringMethod::doesNotHave;
  const platform::rx::BehaviorRelay<FilteringMethod> filteringMethodRelay{FilteringMethod::none};
  const platform::rx::BehaviorRelay<std::optional<Entity>> ephemeralEntityRelay{std::nullopt};
  const platform::rx::PublishRelay<bool> autoApplyFilter;
  const platform::rx::PublishRelay<bool> didSelectAllItemsRelay, didDeselectAllItemsRelay, didClearAllRelay;

  void didSelectFilteringMethod(FilteringMethod method) override {
    // The operator is stored before the apply signal, so whoever reacts to that signal can read
    // the new value.
    filteringMethodRelay.accept(method);
    autoApplyFilter.accept(true);
  }
  // Goes through the relay instead of calling clearAll, which needs the adapter's way of
  // deselecting.
  void didClearFilteringMethod() override { didClearAllRelay.accept(true); }
  void didSelectAllOrNoneAction(AllOrNoneAction action) override {
    switch (action) {
      case AllOrNoneAction::all: didSelectAllItemsRelay.accept(true); break;
      case AllOrNoneAction::none: didDeselectAllItemsRelay.accept(true); break;
      case AllOrNoneAction::clear: didClearAllRelay.accept(true); break;
    }
  }

 protected:
  void selectionFollowUp(ViewWorkflow workflow) {
    switch (workflow) {
      case ViewWorkflow::exportTemplateCreation:
      case ViewWorkflow::taskCreation:
      case ViewWorkflow::orderCreation:
      case ViewWorkflow::filterSelection:
        // A selected entity replaces the ephemeral one in these workflows.
        ephemeralEntityRelay.accept(std::nullopt);
        autoApplyFilter.accept(true);
        break;
      case ViewWorkflow::filterCreation:
        // A filter needs an operator, so a first selection with `none` sets doesHave, the default
        // of option 1. An operator already chosen, such as doesNotHave, is kept.
        if (filteringMethodRelay.value() == FilteringMethod::none) filteringMethodRelay.accept(option1FilteringMethod);
        autoApplyFilter.accept(true);
        break;
      default: break;
    }
  }
  void deselectionFollowUp(ViewWorkflow workflow) {
    // Only the apply signal is sent: the operator stays as it was, even after the last item is
    // deselected.
    if (workflow == ViewWorkflow::filterCreation) autoApplyFilter.accept(true);
  }
  // Clear all: the operator, the ephemeral entity, the selection, then apply.

 public:
  template <typename DeselectAll>
  void clearAll(DeselectAll deselectAll) {
    filteringMethodRelay.accept(FilteringMethod::none);
    ephemeralEntityRelay.accept(std::nullopt);
    // This class holds no selection, so the caller supplies the step. It comes before the apply
    // signal so that the filter is applied to the cleared state.
    deselectAll();
    autoApplyFilter.accept(true);
  }
};

}  // namespace tavrine
