#pragma once
// The document rules the server applies, by the names the server's code uses:
// the shared permission table applied to documents (DocumentRules), which the
// embedded backend applies too.

#include "DocumentRules/DocumentRules.h"
#include "DocumentRules/TeamRules.h"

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
