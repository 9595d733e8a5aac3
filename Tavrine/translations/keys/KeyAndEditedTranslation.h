#pragma once
// The message that a value cell of the key editor is being edited: which
// key, the value as the cell holds it, the cell's state and, for a change,
// the text typed so far. A value.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/shared/UiState.h"

namespace tavrine {

struct KeyAndEditedTranslation {
  std::string key;
  TranslationValueViewModel translation;
  UiState uiState;
  std::optional<std::string> _newText;  // absent at the start and end of editing

  // The typed text, else the value's own plain text.
  std::string newText() const { return _newText ? *_newText : translation.phrase.string; }

  friend bool operator==(const KeyAndEditedTranslation&, const KeyAndEditedTranslation&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::KeyAndEditedTranslation> {
  std::size_t operator()(const tavrine::KeyAndEditedTranslation& k) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, k.key);
    tavrine::hashCombine(h, k.translation);
    tavrine::hashCombine(h, k.uiState);
    tavrine::hashCombine(h, k._newText);
    return h;
  }
};
