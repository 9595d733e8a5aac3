#pragma once
// The face of list adapters (see BaseViewAdapter2) the base screen uses.
//
// Threads: workflow() and setWorkflow() from any thread (the workflow is
// atomic); didTapResync() from any thread (the query runs on the network
// scheduler, the list is rebuilt on the generic one); applyWithSearchQuery()
// on the generic serial scheduler only, where the list's state lives. Nothing
// here locks. deleteEntityProcessed fires on the network scheduler and
// queryFailed on the generic one: a subscriber that touches widgets observes
// on the main scheduler.

#include <exception>
#include <string>
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class TavrineViewAdapter2 {
 public:
  virtual ~TavrineViewAdapter2() = default;
  virtual ViewWorkflow workflow() const = 0;
  virtual void setWorkflow(ViewWorkflow workflow) = 0;
  // Ids of entities whose deletion has been written.
  virtual const platform::rx::PublishRelay<std::string>& deleteEntityProcessed() const = 0;
  virtual void applyWithSearchQuery(const std::string& text) = 0;
  // Failures of the list's own query; the screen shows them with a retry.
  virtual const platform::rx::PublishRelay<std::exception_ptr>& queryFailed() const = 0;
  // Runs the list's query again, past any cache.
  virtual void didTapResync() = 0;
};

}  // namespace tavrine
