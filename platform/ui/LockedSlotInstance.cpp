// Every member of the slot template, compiled once so that the thread-safety
// build checks them all (a template's members are checked where they are used).
#include <memory>

#include "platform/ui/DiffableDataSource.h"

template class platform::ui::LockedSlot<std::shared_ptr<int>>;
