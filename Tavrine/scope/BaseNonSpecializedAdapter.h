#pragma once
// The small base of adapters that manage no list of records: a dispose bag, the
// screen's workflow and the three alert relays.
// Threads: the workflow and the dispose bag belong to the screen's main thread; the
// alert relays are thread-safe.

#include <exception>
#include <utility>

#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/CreateEntityAdapter.h"
#include "Tavrine/ui_kit/NonSpecializedAdapter.h"
#include "Tavrine/ui_kit/TavrineViewAdapter2.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class BaseNonSpecializedAdapter : public NonSpecializedAdapter {
 public:
  platform::rx::DisposeBag disposeBag;
  ViewWorkflow workflow_ = ViewWorkflow::unspecified;
  const platform::rx::PublishRelay<std::exception_ptr> errorAlerts;
  const platform::rx::PublishRelay<InfoAlert> infoAlert;
  const platform::rx::PublishRelay<std::pair<std::exception_ptr, RetriableAction>> retryAlerts;

  ViewWorkflow workflow() const override { return workflow_; }
  void setWorkflow(ViewWorkflow w) override { workflow_ = w; }
};

}  // namespace tavrine
