/*
 * Converts a status to its database map and back, with a default for each field that is missing or
 * has the wrong type.
 */
#include "Tavrine/data/StatusDbModel.h"

namespace tavrine {

using platform::docdb::Map;

Map StatusDbModel::toDictionary() const {
  return Map{{"id", id},
             {"projectId", projectId},
             {"name", name},
             {"hexColor", hexColor},
             {"modifiedDate", modifiedDate},
             {"creationDate", creationDate},
             {"modifiedBy", modifiedBy},
             {"createdBy", createdBy},
             {"isDeleted", isDeleted}};
}

// The values are matched by position with the struct's members. There createdBy comes before
// modifiedBy, the reverse of the map above, and swapping two texts would still compile.
StatusDbModel StatusDbModel::initFromDictionary(const Map& m) {
  using namespace record;
  return StatusDbModel{text(m, "id"), text(m, "projectId"), text(m, "name"), text(m, "hexColor"),
                       timestamp(m, "modifiedDate"), timestamp(m, "creationDate"), text(m, "createdBy", fallbackUserId),
                       text(m, "modifiedBy", fallbackUserId), flag(m, "isDeleted")};
}

}  // namespace tavrine
