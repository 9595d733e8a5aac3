#pragma once
// The team's access rules, applied by the team server to every call and by
// the embedded backend to every write:
// - nothing without a verified ID token (the server's own flows aside);
// - who the caller is comes from the verified account alone: their user
//   records are those lying under their own id whose "firebaseUserId" is
//   the account's; an invitation by address or number is theirs when the
//   account proved that address (or signs in with that number);
// - a user writes only their own user record: its "id" is its document id,
//   an address or number it is given is the account's, and never its staff
//   or test flags; a user record is read by its account and by the members
//   of an organisation it shares; an invited person's record without an
//   account is made by one who may invite (an owner or super user, or a
//   project's developer), and read and taken over by the account that proves
//   its address or number;
// - memberships are created and changed by whom the shared rules of giving
//   roles let (AccessRules: who administers the scope, which roles they
//   give, never their own role upwards, never a move to another scope or
//   account); one made for another account waits for its answer unless that
//   account is already an accepted member of the organisation; an account
//   holds one membership of the whole organisation; the last owner or super
//   user of an organisation neither leaves nor lowers itself; a translator's
//   languages are the project's; the invitee alone answers an invitation
//   (status and answer date, nothing else); whoever made an organisation
//   may make the first, owner membership of it;
// - only accepted memberships count: an invitation not yet answered lets its
//   invitee read its organisation's and project's records and who invited
//   them, nothing else;
// - an organisation's own record is changed by its owners and super users,
//   keeps its maker, is never removed, and is not made anew once its
//   organisation has memberships or projects;
// - a member reads and writes only the organisations and projects they
//   belong to (by a membership of the organisation, or of the project); what
//   they may write in a project is what the shared permission table
//   (AccessRules) grants their role for the record's type, the values of a
//   key by language (a key whose values do not change needs a member who
//   may change one of them, or the key); a new project is made by whom the
//   table lets make projects in its organisation (its owners and super users);
//   a project's own document is marked deleted, never removed, and its kind
//   never changes; a project marked deleted takes no write of its keys or
//   records but its mark undone; a project of documents takes no text (a
//   base phrase, or a value's phrase);
// - API keys are written by the server's service that creates them; a
//   member of the organisation may revoke one, and revocation is final;
// - orders are written by the server's payment flow only;
// - the top-level "notificationTokens" are their user's, "threads" (and
//   their messages) the user's who opened them and the staff's, "tasks"
//   their project's; nothing else outside the team's space is written by
//   clients, and files only under projects/, organizations/ and users/;
// - an installation's registration for mention notices ("messaging/<token>")
//   and its notices are read by the account it was issued to, which may
//   delete a notice; the server's backend writes them.

#include "DocumentRules/DocumentRules.h"

namespace tavrine::access {

class TeamRules final : public DocumentRules {
 public:
  std::string checkRead(const Caller& caller, const ResourcePath& path, const Map& document,
                        const DocumentLookup& lookup) const override;
  std::string checkWrite(const Caller& caller, const ResourcePath& path, const std::optional<Map>& before,
                         const std::optional<Map>& after, const DocumentLookup& lookup) const override;
  WriteCheck writeChecks(const Caller& caller, const DocumentLookup& lookup) const override;
  WriteKind writeKinds(const Caller& caller, const DocumentLookup& lookup) const override;
  std::string checkFile(const Caller& caller, const std::string& objectPath, bool write,
                        const DocumentLookup& lookup) const override;
  bool stampAuthors(const Caller& caller, const ResourcePath& path, const std::optional<Map>& before, Map& after,
                    const DocumentLookup& lookup) const override;
  bool readsNeedSignIn() const override { return true; }
  std::string organisationOf(const ResourcePath& path, const Map& document, const DocumentLookup& lookup) const override;
  // The callers' user records and memberships, in two reads for all.
  void readAhead(const std::vector<Caller>& callers, const BulkLookup& bulk) const override;
  ReadCheck readChecks(const Caller& caller, const DocumentLookup& lookup) const override;
};

}  // namespace tavrine::access
