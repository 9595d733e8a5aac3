#pragma once
// The face of adapters that manage no list of records.

#include <string>
#include "Tavrine/shared/coded/ViewWorkflow.h"

namespace tavrine {

class NonSpecializedAdapter {
 public:
  virtual ~NonSpecializedAdapter() = default;
  virtual ViewWorkflow workflow() const = 0;
  virtual void setWorkflow(ViewWorkflow workflow) = 0;
  virtual void applyWithSearchQuery(const std::string& /*text*/) {}
};

}  // namespace tavrine
