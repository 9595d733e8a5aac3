#pragma once
// Which of the held changes (those that met newer ones) the member's present
// role lets them keep: the same write rights the editor asks, so the held
// changes' window offers no answer the team server would refuse.

#include <string>

namespace tavrine {

class PermissionResolverImpl;

// Whether the member may keep their change of the document at `document` (a
// "projects/<id>/..." path): of the text `valueId` ("<locale>|~|...") when one
// is given, else of the key itself. True until the memberships are read, for
// a path outside a project and for a language the program does not know (the
// backend decides those).
bool mayKeepHeldChange(const PermissionResolverImpl& resolver, const std::string& document, const std::string& valueId);

}  // namespace tavrine
