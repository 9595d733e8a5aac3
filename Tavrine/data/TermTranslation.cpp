/*
 * Converts one translation to the map that is nested in its term's document, and back again with
 * defaults for missing fields.
 */
#include "Tavrine/data/TermTranslation.h"

namespace tavrine {

using platform::docdb::Map;

Map TermTranslation::toDictionary() const {
  return Map{{"id", id},
             {"localeId", localeId},
             {"translation", translation},
             {"creationDate", creationDate},
             {"modifiedDate", modifiedDate},
             {"createdBy", createdBy},
             {"modifiedBy", modifiedBy},
             {"isDeleted", isDeleted}};
}

TermTranslation TermTranslation::initFromDictionary(const Map& m) {
  using namespace record;
  // A missing locale reads as "en". The creation date comes before the modified date here, the
  // other way round from the term itself, and swapping them would still compile.
  return TermTranslation{text(m, "id", fallbackEntityId),    text(m, "localeId", "en"),
                         text(m, "translation"),             timestamp(m, "creationDate"),
                         timestamp(m, "modifiedDate"),       text(m, "createdBy", fallbackUserId),
                         text(m, "modifiedBy", fallbackUserId), flag(m, "isDeleted")};
}

}  // namespace tavrine
