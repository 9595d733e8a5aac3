/*
 * Converts a tag to its database map and back; the trip is not symmetrical, because the remote
 * date is filled in by the server.
 */
#include "Tavrine/data/TagDbModel.h"

#include "platform/docdb/FieldValue.h"

namespace tavrine {

using platform::docdb::Map;

// The member remoteDate is ignored here: a tag holding 99 seconds still writes the placeholder.
Map TagDbModel::toDictionary() const {
  return Map{{"id", id},
             {"projectId", projectId},
             {"name", name},
             {"hexColor", hexColor},
             {"modifiedDate", modifiedDate},
             {"creationDate", creationDate},
             {"modifiedBy", modifiedBy},
             {"createdBy", createdBy},
             {"isDeleted", isDeleted},
             {"remoteDate", platform::docdb::FieldValue::serverTimestamp()}};
}

// Values follow the order of the struct's members, not that of the map. A null or absent
// "remoteDate" leaves the optional empty, so a tag read before the server time is known has none.
TagDbModel TagDbModel::initFromDictionary(const Map& m) {
  using namespace record;
  return TagDbModel{text(m, "id"),
                    text(m, "projectId"),
                    text(m, "name"),
                    text(m, "hexColor"),
                    timestamp(m, "modifiedDate"),
                    timestamp(m, "creationDate"),
                    text(m, "createdBy", fallbackUserId),
                    text(m, "modifiedBy", fallbackUserId),
                    flag(m, "isDeleted"),
                    optionalTimestamp(m, "remoteDate")};
}

}  // namespace tavrine
