#pragma once
// A language as a row of a list shows it: with its row state. Qt-free, so that
// adapters hand their rows to the language cards without including them.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/UiState.h"

namespace tavrine {

struct StatefulLanguage {
  std::string id;
  KnownLanguage language;
  UiState state;
  friend bool operator==(const StatefulLanguage&, const StatefulLanguage&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatefulLanguage> {
  std::size_t operator()(const tavrine::StatefulLanguage& s) const noexcept { return std::hash<std::string>()(s.id); }
};
