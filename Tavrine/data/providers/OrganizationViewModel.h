#pragma once
// The record and view model of organisations, with the least they need so far:
// the owning subsystem replaces these aliases with its own types.

#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using OrganizationDbModel = StoredRecord<struct OrganizationKind>;
using OrganizationViewModel = RecordViewModel<OrganizationDbModel>;

}  // namespace tavrine
