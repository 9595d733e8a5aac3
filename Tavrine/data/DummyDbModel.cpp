/*
 * Converts the placeholder record to and from a document map, through the shared readers that put
 * a default in place of missing or mistyped entries.
 */
#include "Tavrine/data/DummyDbModel.h"

namespace tavrine {

platform::docdb::Map DummyDbModel::toDictionary() const {
  return platform::docdb::Map{{"id", id},
                              {"modifiedDate", modifiedDate},
                              {"creationDate", creationDate},
                              {"modifiedBy", modifiedBy},
                              {"createdBy", createdBy},
                              {"isDeleted", isDeleted}};
}

DummyDbModel DummyDbModel::initFromDictionary(const platform::docdb::Map& m) {
  using namespace record;
  // The values are positional: createdBy comes before modifiedBy, the reverse of toDictionary(),
  // and swapping two strings would still compile.
  return DummyDbModel{text(m, "id"), timestamp(m, "modifiedDate"), timestamp(m, "creationDate"),
                      text(m, "createdBy", fallbackUserId), text(m, "modifiedBy", fallbackUserId), flag(m, "isDeleted")};
}

}  // namespace tavrine
