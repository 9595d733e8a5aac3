#pragma once
// The record and view model of an organisation's Git integrations, with the least they need so far:
// the owning subsystem replaces these aliases with its own types.

#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using GitIntegrationDbModel = StoredRecord<struct GitIntegrationKind>;
using GitIntegrationViewModel = RecordViewModel<GitIntegrationDbModel>;

}  // namespace tavrine
