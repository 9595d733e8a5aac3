#pragma once
// Whether the signed-in user may read or write (and delete) entities of a kind
// in an organisation, or in one language of a project. Every screen adapter
// asks it; PermissionResolverImpl answers from the loaded memberships. The
// answers shape what the program shows; the team server enforces the same rules.
// Checks are synchronous, never fail and may be asked from any thread.

#include <string>

#include "Tavrine/shared/coded/EntityType.h"
#include "platform/rx/Observable.h"

namespace tavrine {

struct KnownLanguage;
struct ProjectViewModel;

class PermissionResolver {
 public:
  virtual ~PermissionResolver() = default;
  // Emits true each time the signed-in user's memberships have been loaded.
  virtual platform::rx::Observable<bool> membershipReady() const = 0;
  virtual bool canReadInProject(EntityType type, const KnownLanguage& language, const ProjectViewModel& project) const = 0;
  // Also the answer for deleting.
  virtual bool canWriteInProject(EntityType type, const KnownLanguage& language, const ProjectViewModel& project) const = 0;
  virtual bool canReadInOrg(EntityType type, const std::string& orgId) const = 0;
  virtual bool canWriteInOrg(EntityType type, const std::string& orgId) const = 0;
};

}  // namespace tavrine
