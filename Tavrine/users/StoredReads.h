#pragma once
// Reads of what this program's store holds of a record, for texts that must
// show whether or not the record's provider is running (a notice, a row of
// the held changes): its cache first, else the server.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::docdb {
class Database;
}

namespace tavrine {

// The text fields `fields` of the document at `path` as this program's store
// has it (its cache, else the server), "" for each that is not there or not
// readable; `done` runs on the database's threads.
void readStoredTexts(const std::shared_ptr<platform::docdb::Database>& db, const std::string& path,
                     std::vector<std::string> fields, std::function<void(std::vector<std::string>)> done);

// The display names of the accounts `ids`, from their records in `db`'s
// store ("" for one not readable); `done` runs on the database's threads.
void readAccountNames(const std::shared_ptr<platform::docdb::Database>& db, std::vector<std::string> ids,
                      std::function<void(std::map<std::string, std::string>)> done);

}  // namespace tavrine
