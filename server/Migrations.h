#pragma once
// The schema: numbered scripts under server/migrations, applied in order,
// each once and in one transaction; every replica runs them at start (an
// advisory lock lets one at a time).

#include "server/Pg.h"

namespace tavrine::server {

// Brings the database up to the newest schema; throws PgError, and
// std::runtime_error for a schema newer than this build knows.
void migrate(PgConnection& connection);

}  // namespace tavrine::server
