#pragma once
// The face of list adapters (see BaseViewAdapter2) the base screen uses.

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
