#pragma once
// The record and view model of users, with the least they need so far:
// the owning subsystem replaces these aliases with its own types.

#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using UserDbModel = StoredRecord<struct UserKind>;
using UserViewModel = RecordViewModel<UserDbModel>;

}  // namespace tavrine
