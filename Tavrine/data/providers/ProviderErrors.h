#pragma once
// The errors with which record-provider reads and writes end.

#include <string>
#include <string_view>

#include "Tavrine/data/DbQueryParams.h"
#include "platform/docdb/Status.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/coded/DataEntityType.h"

namespace tavrine {

// A failed cache read of the record type, carrying the failure's description.
TavrineError cacheReadError(DataEntityType type, std::string description);

// A failed single-record read of the record type, carrying the failure's description.
TavrineError recordReadError(DataEntityType type, std::string description);

// A hook the provider does not give (a query shape it does not build, a
// write without a collection): logs the message and returns unexpectedError
// carrying it, so the stream ends instead of the program.
TavrineError missingProviderHook(std::string_view message);

// Completion of a record write: a write the database refused (and rolled
// back) is logged as a non-fatal error, never dropped silently.
void logRefusedWrite(const platform::docdb::Status& status);

// Every field of the parameters, for messages:
// "DbQueryParams(orgId: o1, projectId: nil, ..., resultsModification: doNotModify)".
std::string describeQueryParams(const DbQueryParams& params);

}  // namespace tavrine
