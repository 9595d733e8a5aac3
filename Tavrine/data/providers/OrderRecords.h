#pragma once
// The order record and view model, with the least their readers need so
// far: the owning subsystem completes them.

#include "Tavrine/data/providers/OrderStatus.h"
#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using OrderDbModel = StoredRecord<struct OrderKind>;
using OrderViewModel = RecordViewModel<OrderDbModel>;

// The stored "status" of an order; notStarted when missing or unknown.
OrderStatus orderStatus(const OrderViewModel& order);

}  // namespace tavrine
