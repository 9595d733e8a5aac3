#pragma once
// Whether the signed-in user may read or write (and delete) entities of a kind
// in an organisation, or in one language of a project. The members subsystem
// implements it from the loaded memberships; every list adapter asks it.

#include <string>

#include "Tavrine/shared/coded/EntityType.h"
#include "platform/rx/Observable.h"

namespace tavrine {

struct KnownLanguage;
struct ProjectViewModel;

class PermissionResolver {
 public:
  virtual ~PermissionResolver() = default;
  // Emits each time the signed-in user's memberships have been loaded.
  virtual platform::rx::Observable<bool> membershipReady() const = 0;
  virtual bool canReadInProject(EntityType type, const KnownLanguage& language, const ProjectViewModel& project) const = 0;
  virtual bool canWriteInProject(EntityType type, const KnownLanguage& language, const ProjectViewModel& project) const = 0;
  virtual bool canReadInOrg(EntityType type, const std::string& orgId) const = 0;
  virtual bool canWriteInOrg(EntityType type, const std::string& orgId) const = 0;
};

}  // namespace tavrine
