#pragma once
// The row models of the key editor's own rows: the capitalisation choices,
// the plural switch, the character limit and the description. Values with
// equality and hash, held as items of the editor's snapshots.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/StatefulCapitalizationOption.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/shared/coded/CapitalizationOption.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"

namespace tavrine {

// The fixed row id of each capitalisation option.
std::string capitalizationOptionId(CapitalizationOption option);

struct PluralSettingsViewModel {
  std::string pluralDescription;
  bool isPlural = false;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  friend bool operator==(const PluralSettingsViewModel&, const PluralSettingsViewModel&) = default;
};

struct CharacterLimitViewModel {
  std::int64_t characterLimit = 0;
  bool canAbbreviate = false;
  std::string canAbbreviateTitle;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  friend bool operator==(const CharacterLimitViewModel&, const CharacterLimitViewModel&) = default;
};

// A description as the description cell shows it: the body font and the label
// colour over the whole text, aligned right when its dominant script is written
// right to left.
struct TranslationDescriptionViewModel {
  AttributedText description;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool alignRight = false;

  TranslationDescriptionViewModel(const AttributedText& text, UserInteractionStatus status);
  friend bool operator==(const TranslationDescriptionViewModel&, const TranslationDescriptionViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::PluralSettingsViewModel> {
  std::size_t operator()(const tavrine::PluralSettingsViewModel& p) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, p.pluralDescription);
    tavrine::hashCombine(h, p.isPlural);
    tavrine::hashMix(h, static_cast<std::size_t>(p.userInteractionStatus));
    return h;
  }
};

template <>
struct std::hash<tavrine::CharacterLimitViewModel> {
  std::size_t operator()(const tavrine::CharacterLimitViewModel& c) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, c.characterLimit);
    tavrine::hashCombine(h, c.canAbbreviate);
    tavrine::hashCombine(h, c.canAbbreviateTitle);
    tavrine::hashMix(h, static_cast<std::size_t>(c.userInteractionStatus));
    return h;
  }
};

template <>
struct std::hash<tavrine::TranslationDescriptionViewModel> {
  std::size_t operator()(const tavrine::TranslationDescriptionViewModel& d) const {
    std::size_t h = std::hash<tavrine::AttributedText>()(d.description);
    tavrine::hashMix(h, static_cast<std::size_t>(d.userInteractionStatus));
    tavrine::hashCombine(h, d.alignRight);
    return h;
  }
};
