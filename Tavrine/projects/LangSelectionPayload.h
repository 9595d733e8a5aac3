#pragma once
// The languages a user chose in the language picker, handed back to the
// screen or form that opened it. A value.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

enum class LanguageSelectionPurpose { baseLanguage, projectLanguages, fileImport };

struct LangSelectionPayload {
  std::vector<KnownLanguage> data;
  LanguageSelectionPurpose purpose = LanguageSelectionPurpose::projectLanguages;
  // Names the screen or form that opened the picker.
  std::optional<std::string> requester;

  friend bool operator==(const LangSelectionPayload&, const LangSelectionPayload&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::LangSelectionPayload> {
  std::size_t operator()(const tavrine::LangSelectionPayload& p) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, p.data);
    tavrine::hashMix(h, static_cast<std::size_t>(p.purpose));
    tavrine::hashCombine(h, p.requester);
    return h;
  }
};
