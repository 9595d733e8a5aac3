#pragma once
// What a form publishes: savable when both flags hold.

#include "platform/rx/ElementInstances.h"

namespace tavrine {

struct ValidForm {
  bool isFormValid = false;
  bool canUserEditEntity = false;
  bool isSavable() const { return isFormValid && canUserEditEntity; }
  bool operator==(const ValidForm&) const = default;
};

}  // namespace tavrine

// The stream classes of these values are compiled once, in UiKitStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::ValidForm, extern)
