#pragma once
// What the key list needs to refresh one visible row. A value.

#include <cstddef>
#include <functional>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/UiState.h"

namespace tavrine {

struct IndexPath {
  int section = 0;
  int item = 0;
  friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

struct UpdateSingleKeyPayload2 {
  TranslationKeyViewModel key;
  UiState uiState;
  IndexPath indexPath;
  bool hasNotifications = false;
  // The user may delete the key (the row offers it).
  bool deletable = false;
  friend bool operator==(const UpdateSingleKeyPayload2&, const UpdateSingleKeyPayload2&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::UpdateSingleKeyPayload2> {
  std::size_t operator()(const tavrine::UpdateSingleKeyPayload2& p) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, p.key);
    tavrine::hashCombine(h, p.uiState);
    tavrine::hashCombine(h, p.indexPath.section);
    tavrine::hashCombine(h, p.indexPath.item);
    tavrine::hashCombine(h, p.hasNotifications);
    tavrine::hashCombine(h, p.deletable);
    return h;
  }
};
