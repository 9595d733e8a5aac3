#pragma once
// What a form publishes: savable when both flags hold.

namespace tavrine {

struct ValidForm {
  bool isFormValid = false;
  bool canUserEditEntity = false;
  bool isSavable() const { return isFormValid && canUserEditEntity; }
  bool operator==(const ValidForm&) const = default;
};

}  // namespace tavrine
