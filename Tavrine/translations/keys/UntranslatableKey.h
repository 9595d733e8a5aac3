/*
 * Pairs a key or a single value with the reason it cannot be translated. Both records carry a full
 * copy of what they describe, next to the ids that identify it, and compare and hash by all their
 * fields. The reason has a numeric code for hashing and a text from localizedReason.
 */
#pragma once
// What a human-translation quote leaves out, and why: whole keys and single
// values. Values without a stored form.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// Positions 0 to 4 also index the string keys in localizedReason, so a new reason needs an entry
// there at the same place, and a case in the table below.
enum class CannotTranslateReason {
  emptyBasePhrase,
  includedInAnotherOrder,
  includedInAnotherTask,
  notTranslatableBasedOnFeatures,
  unknownReason,
};

template <>
struct CodedEnumTable<CannotTranslateReason> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<CannotTranslateReason, std::int64_t>, 5> cases{{
      {CannotTranslateReason::emptyBasePhrase, 0},
      {CannotTranslateReason::includedInAnotherOrder, 1},
      {CannotTranslateReason::includedInAnotherTask, 2},
      {CannotTranslateReason::notTranslatableBasedOnFeatures, 3},
      {CannotTranslateReason::unknownReason, 4},
  }};
};

std::string localizedReason(CannotTranslateReason reason);

struct UntranslatableKey {
  std::string id;
  TranslationKeyViewModel key;
  CannotTranslateReason reason = CannotTranslateReason::unknownReason;
  friend bool operator==(const UntranslatableKey&, const UntranslatableKey&) = default;
};

struct UntranslatableTranslation {
  // Needed beside the value's id: two keys can each hold a value en|~|other.
  std::string keyId;
  std::string id;  // the value's id, unique within one key
  TranslationValueViewModel translation;
  CannotTranslateReason reason = CannotTranslateReason::unknownReason;
  friend bool operator==(const UntranslatableTranslation&, const UntranslatableTranslation&) = default;
};

}  // namespace tavrine

// Hashes the same three fields that equality compares, the reason by its code.
template <>
struct std::hash<tavrine::UntranslatableKey> {
  std::size_t operator()(const tavrine::UntranslatableKey& k) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, k.id);
    tavrine::hashCombine(h, k.key);
    tavrine::hashCombine(h, tavrine::toRaw(k.reason));
    return h;
  }
};

template <>
struct std::hash<tavrine::UntranslatableTranslation> {
  std::size_t operator()(const tavrine::UntranslatableTranslation& t) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, t.keyId);
    tavrine::hashCombine(h, t.id);
    tavrine::hashCombine(h, t.translation);
    tavrine::hashCombine(h, tavrine::toRaw(t.reason));
    return h;
  }
};
