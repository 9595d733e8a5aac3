/*
 * Removes the listener by id if its client still lives; otherwise does nothing.
 */
#include "platform/docdb/ListenerRegistration.h"

#include "platform/docdb/internal/Client.h"

namespace platform::docdb {

void ListenerRegistration::remove() const {
  if (auto c = client_.lock()) c->removeListener(id_);
}

}  // namespace platform::docdb
