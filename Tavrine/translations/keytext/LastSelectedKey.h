#pragma once
// The key the editor's parent screen hands to the key editor when the shown
// key changes, and whether the editor must reset its form for it. A value.

#include <cstddef>
#include <functional>
#include <optional>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct LastSelectedKey {
  std::optional<TranslationKeyViewModel> translationKey;
  bool shouldResetForm = false;
  friend bool operator==(const LastSelectedKey&, const LastSelectedKey&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::LastSelectedKey> {
  std::size_t operator()(const tavrine::LastSelectedKey& k) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, k.translationKey);
    tavrine::hashCombine(h, k.shouldResetForm);
    return h;
  }
};
