#pragma once
// The one message by which an editor reports a saved or deleted record, a wizard step
// reports that it was left, and a list or picker reports its selection. A value with
// equality and hash over its eight fields; receivers pass it on unchanged.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/coded/FilteringMethod.h"
#include "Tavrine/shared/coded/NavigationIntent.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/shared/coded/TransactionMode.h"
#include "Tavrine/shared/coded/WizardStep.h"
#include "platform/ui/AnyHashable.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

struct EntityPayload {
  std::vector<platform::ui::AnyHashable> data;
  EntityType entityType = EntityType::notAnEntity;
  FilteringMethod filteringMethod = FilteringMethod::none;
  std::optional<platform::ui::AnyHashable> requester;
  WizardStep wizardStep = WizardStep::notAStep;
  NavigationIntent navigationIntent = NavigationIntent::notApplicable;
  TransactionMode transactionMode = TransactionMode::createOrUpdate;
  bool isEphemeralEntity = false;

  bool operator==(const EntityPayload&) const = default;
  std::size_t hash() const;
  std::string debugDescription() const;
  // The first record when it is a T.
  template <typename T>
  const T* first() const {
    return data.empty() ? nullptr : data.front().as<T>();
  }
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::EntityPayload> {
  std::size_t operator()(const tavrine::EntityPayload& p) const noexcept { return p.hash(); }
};

// The stream classes of these values are compiled once, in UiKitStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::EntityPayload, extern)
