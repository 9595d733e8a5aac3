#pragma once
// The verbs a member may hold on a kind of record, and a kind of record with
// the verbs the signed-in user holds on it (what forms and lists publish).

#include <algorithm>
#include <vector>

#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

// Ordered by raw value: read < write < delete.
enum class Permission : int { read = 0, write = 1, delete_ = 2 };

template <>
struct CodedEnumTable<Permission> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<Permission, int>, 3> cases{{
      {Permission::read, 0},
      {Permission::write, 1},
      {Permission::delete_, 2},
  }};
};

struct PermissionAwareEntity {
  EntityType entityType = EntityType::notAnEntity;
  std::vector<Permission> permissions;
  enum class DisplayPurpose { create, inspect, update } displayPurpose = DisplayPurpose::inspect;
  bool operator==(const PermissionAwareEntity&) const = default;
};

inline bool grants(const PermissionAwareEntity& entity, Permission permission) {
  return std::find(entity.permissions.begin(), entity.permissions.end(), permission) != entity.permissions.end();
}

}  // namespace tavrine

// The stream classes of these values are compiled once, in PermissionStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::PermissionAwareEntity, extern)
