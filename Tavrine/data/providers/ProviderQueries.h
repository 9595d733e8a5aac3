#pragma once
// Small pieces the record providers build their queries and decoders from.

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

// The query restricted to documents whose "modifiedDate" is after the time,
// or the query itself when there is none.
platform::docdb::Query withModifiedAfter(const platform::docdb::Query& query,
                                         const std::optional<platform::docdb::Timestamp>& modifiedAfter);

// A document's data with "id" set to the document id and each named parent
// id set from the query's parameters (both overwrite what is stored); none
// when one of the parent ids is absent, which leaves the document out.
std::optional<platform::docdb::Map> documentDataWithIds(
    const platform::docdb::DocumentSnapshot& document,
    std::initializer_list<std::pair<const char*, const std::optional<std::string>&>> parentIds);

// The same for a record that reads its common fields from the stored bytes
// and decodes the rest when first used (`Record::fromDocument`).
template <class Record>
std::optional<Record> recordWithIds(
    const platform::docdb::DocumentSnapshot& document,
    std::initializer_list<std::pair<const char*, const std::optional<std::string>&>> parentIds) {
  platform::docdb::Map extra;
  for (const auto& [name, value] : parentIds) {
    if (!value) return std::nullopt;
    extra[name] = *value;
  }
  return Record::fromDocument(document, std::move(extra));
}

}  // namespace tavrine
