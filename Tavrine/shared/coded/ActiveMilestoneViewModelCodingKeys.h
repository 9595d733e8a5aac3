#pragma once
// Coding keys of one active milestone of a project. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class ActiveMilestoneViewModelCodingKeys {
  id,
  name,
  designation,
  creationDate,
  createdBy,
};

template <>
struct CodedEnumTable<ActiveMilestoneViewModelCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<ActiveMilestoneViewModelCodingKeys, std::string_view>, 5> cases{{
      {ActiveMilestoneViewModelCodingKeys::id, "id"},
      {ActiveMilestoneViewModelCodingKeys::name, "name"},
      {ActiveMilestoneViewModelCodingKeys::designation, "designation"},
      {ActiveMilestoneViewModelCodingKeys::creationDate, "creationDate"},
      {ActiveMilestoneViewModelCodingKeys::createdBy, "createdBy"},
  }};
};

}  // namespace tavrine
