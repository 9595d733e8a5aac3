#pragma once
// What a manage screen hands the screen that opened it as a picker: the chosen
// entities of its list adapter and the context the opener needs, as an
// EntityPayload. Written once for every adapter on BaseViewAdapter2.
//
// Threads: on the caller's; reads the adapter's lists (a locked copy) and relays only.

#include <vector>

#include "Tavrine/scope/BaseViewAdapter2.h"

namespace tavrine {

// The entities of `list` whose ids are active, in list order.
template <class Adapter, class ViewModel>
std::vector<ViewModel> activeEntities(const Adapter& adapter, const std::vector<ViewModel>& list) {
  std::vector<ViewModel> out;
  for (const auto& e : list)
    if (adapter.activeItemIds->contains(e.id)) out.push_back(e);
  return out;
}

// The ephemeral entity alone when there is one; else the active entities of the
// primary list followed by those of the secondary list. Whole lists: a search
// that hides an active entity does not unselect it.
template <class Adapter>
auto selectedEntities(const Adapter& adapter) {
  if (auto ephemeral = adapter.ephemeralEntityRelay.value()) return decltype(adapter.primaryEntities()){*ephemeral};
  const auto lists = adapter.entityLists();
  auto out = activeEntities(adapter, lists.primary);
  auto more = activeEntities(adapter, lists.secondary);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

template <class Adapter>
EntityPayload makeEntityPayload(const Adapter& adapter, NavigationIntent intent) {
  EntityPayload payload;
  for (const auto& e : selectedEntities(adapter)) payload.data.emplace_back(e);
  payload.entityType = adapter.entityType();
  payload.filteringMethod = adapter.filteringMethodRelay.value();
  payload.requester = adapter.dataSelectionRequester;
  payload.wizardStep = adapter.wizardStep;
  payload.navigationIntent = intent;
  payload.transactionMode = TransactionMode::createOrUpdate;
  payload.isEphemeralEntity = adapter.ephemeralEntityRelay.value().has_value();
  return payload;
}

}  // namespace tavrine
