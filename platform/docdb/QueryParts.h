#pragma once
// A query's documents handed over in parts while the rest is still being
// read, so that a caller can start working on the first ones (a project's key
// load converts them on several threads meanwhile).

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/Source.h"
#include "platform/docdb/Status.h"

namespace platform::docdb {

// One part of the result; `last` on the final one, which carries the status.
using PartCallback = std::function<void(std::vector<DocumentSnapshot> part, bool last, const Status& status)>;

// The documents getDocuments would give, in the same order, in parts of
// `partSize` (at least one), each handed to `executor` as soon as it is read,
// never under the client's lock. Parts arrive in order when the executor runs
// its tasks in order (the default, immediateExecutor(), a serial queue). An
// error ends the stream: a last, empty part with the status. A cache query of
// a whole collection in which no write is pending streams; any other query
// comes as one last part holding its whole result.
void getDocumentsInParts(const Query& query, Source source, std::size_t partSize, PartCallback callback,
                         Executor executor = {});

}  // namespace platform::docdb
