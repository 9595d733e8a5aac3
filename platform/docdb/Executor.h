#pragma once
// Where callbacks run: a function that runs (or schedules) a task. Callers give
// one per read, write or listener; without one, callbacks run on the
// database's own serial callback thread, in order.

#include <functional>

#include "platform/docdb/Status.h"

namespace platform::docdb {

using Task = std::function<void()>;
using Executor = std::function<void(Task)>;
// Called when the backend has accepted (ok) or refused a write.
using Completion = std::function<void(const Status&)>;

// Runs the task at once on the calling thread.
Executor immediateExecutor();

}  // namespace platform::docdb
