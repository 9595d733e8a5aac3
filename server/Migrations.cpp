#include "server/Migrations.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "server/Log.h"

namespace tavrine::server {

namespace {
// {number, script}, generated from server/migrations/*.sql in order.
const std::pair<int, const char*> kMigrations[] = {
#include "server_migrations.inc"
};
}  // namespace

void migrate(PgConnection& c) {
  c.exec("SELECT pg_advisory_lock(7443001)");
  try {
    if (c.exec("SELECT to_regclass('schema_migrations') IS NULL").boolean(0, 0))
      c.execScript("CREATE TABLE schema_migrations (version integer PRIMARY KEY)");
    PgResult done = c.exec("SELECT coalesce(max(version), 0)::bigint FROM schema_migrations");
    int64_t at = done.integer(0, 0);
    // A replica of an older build on a schema it does not know would write
    // what the newer ones cannot read.
    if (const int known = std::end(kMigrations)[-1].first; at > known)
      throw std::runtime_error("the database's schema is at version " + std::to_string(at) +
                               ", newer than this server knows (" + std::to_string(known) +
                               "): upgrade this replica to the build the others of its database run");
    for (const auto& [number, script] : kMigrations) {
      if (number <= at) continue;
      PgTransaction t(c);
      c.execScript(script);
      c.exec("INSERT INTO schema_migrations VALUES ($1)", {PgParam::integer(number)});
      t.commit();
      logLine("database migrated to version " + std::to_string(number));
    }
  } catch (...) {
    c.exec("SELECT pg_advisory_unlock(7443001)");
    throw;
  }
  c.exec("SELECT pg_advisory_unlock(7443001)");
}

}  // namespace tavrine::server
