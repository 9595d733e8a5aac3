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

}  // namespace tavrine
