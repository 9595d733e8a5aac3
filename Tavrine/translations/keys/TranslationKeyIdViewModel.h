#pragma once
// What the key editors show in their key-name field: localized title, the
// name, the project's key type, what the name is used for, and whether it
// may be changed. A value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

struct TranslationKeyIdViewModel {
  std::string keyTitle;
  std::string keyId;
  ProjectKeyType keyType = ProjectKeyType::editableText;
  std::string keyUsageDescription;
  bool doesAllowNameChange = false;

  TranslationKeyIdViewModel(std::string name, bool allowsNameChange, ProjectKeyType type);

  const std::string& id() const { return keyId; }
  bool isEmpty() const { return keyId.empty(); }

  friend bool operator==(const TranslationKeyIdViewModel&, const TranslationKeyIdViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TranslationKeyIdViewModel> {
  std::size_t operator()(const tavrine::TranslationKeyIdViewModel& f) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, f.keyTitle);
    tavrine::hashCombine(h, f.keyId);
    tavrine::hashCombine(h, tavrine::toRaw(f.keyType));
    tavrine::hashCombine(h, f.keyUsageDescription);
    tavrine::hashCombine(h, f.doesAllowNameChange);
    return h;
  }
};
