/*
 * Reads text fields of single documents and builds a map of account display names from them. A
 * read tries the cache first and turns to the server only when the cache gives an error or no
 * document. The names are gathered one account at a time, each read starting the next from its
 * callback, and the map is handed over after the last. A failed read is not reported as an error:
 * its texts come back empty, and an account without a name is left out of the map.
 */
#include "Tavrine/users/StoredReads.h"

#include <optional>

#include "Tavrine/shared/PersonName.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"

namespace tavrine {

namespace {

// Calls itself at most once, from Cache to Server. The result has one entry for each field, in the
// order of `fields`, so readNames can take name[0] and name[1] without a check.
void readStoredTextsFrom(const std::shared_ptr<platform::docdb::Database>& db, const std::string& path,
                         std::vector<std::string> fields, std::function<void(std::vector<std::string>)> done,
                         platform::docdb::Source source) {
  std::optional<platform::docdb::DocumentReference> document;
  try {
    document = db->document(path);
  } catch (const platform::docdb::DocdbError&) {  // not an id a path can hold
    done(std::vector<std::string>(fields.size()));
    return;
  }
  std::weak_ptr<platform::docdb::Database> weak = db;
  document->getDocument(source, [weak, path, fields, done, source](const platform::docdb::DocumentSnapshot& snapshot,
                                                                   const platform::docdb::Status& status) {
    // A cached document that lacks a field is not read again from the server; that text stays
    // empty.
    if (!status.ok() || !snapshot.exists())
      if (auto db = weak.lock(); db && source == platform::docdb::Source::Cache) {
        readStoredTextsFrom(db, path, fields, done, platform::docdb::Source::Server);
        return;
      }
    std::vector<std::string> texts(fields.size());
    if (status.ok() && snapshot.exists())
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (auto value = snapshot.get(fields[i]); value && value->ifString()) texts[i] = *value->ifString();
    done(std::move(texts));
  });
}

// The names of the accounts `ids`, from their records in the store.
void readNames(const std::shared_ptr<platform::docdb::Database>& db, std::vector<std::string> ids,
               std::map<std::string, std::string> names, std::function<void(std::map<std::string, std::string>)> done) {
  // Ends the chain of reads; a null `db` ends it before the first read, with an empty map.
  if (ids.empty() || !db) {
    done(std::move(names));
    return;
  }
  const std::string id = ids.back();
  ids.pop_back();
  readStoredTexts(db, "users/" + id, {"firstName", "lastName"},
                  [db, id, ids, names, done](std::vector<std::string> name) mutable {
                    // A read that failed (the account's sign-in not through yet) names nobody: read again later.
                    if (std::string named = personDisplayName(name[0], name[1]); !named.empty()) names[id] = named;
                    readNames(db, std::move(ids), std::move(names), std::move(done));
                  });
}

}  // namespace

void readStoredTexts(const std::shared_ptr<platform::docdb::Database>& db, const std::string& path,
                     std::vector<std::string> fields, std::function<void(std::vector<std::string>)> done) {
  readStoredTextsFrom(db, path, std::move(fields), std::move(done), platform::docdb::Source::Cache);
}

void readAccountNames(const std::shared_ptr<platform::docdb::Database>& db, std::vector<std::string> ids,
                      std::function<void(std::map<std::string, std::string>)> done) {
  readNames(db, std::move(ids), {}, std::move(done));
}

}  // namespace tavrine
