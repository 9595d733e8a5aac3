#pragma once
// The document rules the server applies, by the names the server's code uses:
// they live with the shared permission table, which the embedded backend
// applies too.

#include "AccessRules/documents/DocumentRules.h"
#include "AccessRules/documents/TeamRules.h"

namespace tavrine::server {

using AccessRules = access::DocumentRules;
using access::BulkLookup;
using access::Caller;
using access::DocumentLookup;
using access::OpenRules;
using access::TeamRules;
using platform::docdb::Map;
using platform::docdb::ResourcePath;

}  // namespace tavrine::server
