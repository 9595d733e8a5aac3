#pragma once
// The team's access rules, applied by the server to every call:
// - nothing without a verified ID token (the server's own flows aside);
// - a user writes only their own user record ("firebaseUserId" is theirs),
//   and never its staff or test flags;
// - memberships are created and changed only by the owners and admins of
//   their organisation or project; the invitee alone answers an invitation
//   (status and answer date, nothing else); whoever made an organisation may
//   make the first, owner membership of it;
// - a member reads and writes only the organisations and projects they
//   belong to (by a membership of the organisation, or of the project); what
//   they may write in a project is what the shared permission table
//   (AccessRules) grants their role for the record's type, the values of a
//   key by language;
// - API keys are written by the server's service that creates them; a
//   member of the organisation may revoke one, and revocation is final;
// - orders are written by the server's payment flow only.

#include "server/AccessRules.h"

namespace tavrine::server {

class TeamRules final : public AccessRules {
 public:
  std::string checkRead(const Caller& caller, const ResourcePath& path, const Map& document,
                        const DocumentLookup& lookup) const override;
  std::string checkWrite(const Caller& caller, const ResourcePath& path, const std::optional<Map>& before,
                         const std::optional<Map>& after, const DocumentLookup& lookup) const override;
  std::string checkFile(const Caller& caller, const std::string& objectPath, bool write,
                        const DocumentLookup& lookup) const override;
};

}  // namespace tavrine::server
