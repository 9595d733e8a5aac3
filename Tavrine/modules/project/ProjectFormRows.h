#pragma once
// Row values of the project form that ui_kit does not have: the required
// custom-attribute row and the interface through which it reports.
// Qt-free.

#include <cstddef>
#include <functional>

#include "Tavrine/modules/translations/keys/KeyRules.h"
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

template <>
struct std::hash<tavrine::CustomAttributesViewModel> {
  std::size_t operator()(const tavrine::CustomAttributesViewModel& a) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, a.id);
    tavrine::hashCombine(h, a.key);
    tavrine::hashCombine(h, a.value);
    tavrine::hashMix(h, static_cast<std::size_t>(a.userInteractionStatus));
    tavrine::hashMix(h, (a.isRequired ? 1u : 0u) | (a.displayOnlyKeyField ? 2u : 0u));
    return h;
  }
};
