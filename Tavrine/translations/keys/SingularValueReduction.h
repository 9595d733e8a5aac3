#pragma once
// Turning a key from plural into singular: each language keeps the one value of its
// representative form ("one" where the language has it, else "other") with its row state.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/shared/UiState.h"

namespace tavrine {

struct TranslationAndItsState {
  TranslationValueViewModel translation;
  UiState state;
  friend bool operator==(const TranslationAndItsState&, const TranslationAndItsState&) = default;
};

struct SingularValues {
  std::vector<TranslationValueViewModel> values;  // in input order
  std::map<std::string, UiState> states;          // by value id; a later entry wins
};

SingularValues reduceToSingularValues(const std::vector<TranslationAndItsState>& entries);

}  // namespace tavrine

template <>
struct std::hash<tavrine::TranslationAndItsState> {
  std::size_t operator()(const tavrine::TranslationAndItsState& item) const {
    std::size_t h = std::hash<tavrine::TranslationValueViewModel>()(item.translation);
    tavrine::hashCombine(h, item.state);
    return h;
  }
};
