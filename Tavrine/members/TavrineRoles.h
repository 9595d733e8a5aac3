#pragma once
// The default permission table of each role, and the decoder between a
// membership's full permission list and the deviations from its role's table
// that a membership record stores ("14|r", "90|r,w,d", "61|").
// Tables are built once, at construction, and never change; safe for
// concurrent use.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/members/Permission.h"
#include "Tavrine/shared/coded/TavrineRole.h"

namespace tavrine {

std::string localizedTitle(TavrineRole role);
std::string localizedDescription(TavrineRole role);

using PermissionTable = std::map<EntityType, std::vector<Permission>>;

class TavrineRoles {
 public:
  TavrineRoles();
  const PermissionTable owner;
  const PermissionTable superuser;
  const PermissionTable admin;
  const PermissionTable translator;
  const PermissionTable viewer;
};

class PermissionDecoder {
 public:
  virtual ~PermissionDecoder() = default;
  virtual const PermissionTable& defaultPermissions(TavrineRole role) const = 0;
  // The stored entries of the elements whose verbs differ from the role's table.
  virtual std::vector<std::string> encode(const std::vector<PermissionAwareEntity>& permissions,
                                          TavrineRole role) const = 0;
  // One stored entry; nothing when it cannot be read.
  virtual std::optional<std::pair<EntityType, std::vector<Permission>>> decodeEntry(const std::string& entry) const = 0;
  // The full list of a record: one element per entity type of the role's table,
  // the stored verbs where an entry was read, else the table's (first entry wins).
  std::vector<PermissionAwareEntity> expand(const std::vector<std::string>& entries, TavrineRole role) const;
};

class PermissionDecoderImpl : public PermissionDecoder {
 public:
  explicit PermissionDecoderImpl(std::shared_ptr<const TavrineRoles> roles);
  const PermissionTable& defaultPermissions(TavrineRole role) const override;
  std::vector<std::string> encode(const std::vector<PermissionAwareEntity>& permissions,
                                  TavrineRole role) const override;
  std::optional<std::pair<EntityType, std::vector<Permission>>> decodeEntry(const std::string& entry) const override;

  const std::shared_ptr<const TavrineRoles> roles;
};

}  // namespace tavrine
