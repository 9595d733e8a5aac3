#pragma once
// Row values of the project form that ui_kit does not have: the required
// custom-attribute row and the interface through which it reports.
// Qt-free.

#include <cstddef>
#include <functional>

#include "Tavrine/translations/keys/KeyRules.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

// What a required-attribute row reports: an edited key, a removal request,
// a tap on its required badge.
class RequiredAttributesDelegate {
 public:
  virtual ~RequiredAttributesDelegate() = default;
  virtual void didChangeCustomAttribute(const CustomAttributesViewModel& attribute) = 0;
  virtual void didRequestToRemoveCustomAttribute(const CustomAttributesViewModel& attribute) = 0;
  virtual void didTapRequiredBadge(const CustomAttributesViewModel& /*attribute*/) {}
};

}  // namespace tavrine

