/*
 * Converts a glossary term to its database map and back, including the translations nested in it.
 * Each translation does its own conversion, so a new translation field needs no change here.
 */
#include "Tavrine/data/TermDbModel.h"

namespace tavrine {

using platform::docdb::Array;
using platform::docdb::Map;

Map TermDbModel::toDictionary() const {
  Array list;
  // The array keeps the order of the vector, and equality of two terms depends on that order.
  for (const auto& t : translations) list.emplace_back(t.toDictionary());
  return Map{{"id", id},
             {"orgId", orgId},
             {"name", name},
             {"description", description},
             {"translations", std::move(list)},
             {"translatable", translatable},
             {"modifiedDate", modifiedDate},
             {"creationDate", creationDate},
             {"modifiedBy", modifiedBy},
             {"createdBy", createdBy},
             {"isDeleted", isDeleted}};
}

// An empty map gives a term with fallback ids and no translations.
TermDbModel TermDbModel::initFromDictionary(const Map& m) {
  using namespace record;
  std::vector<TermTranslation> translations;
  for (const auto& t : maps(m, "translations")) translations.push_back(TermTranslation::initFromDictionary(t));
  // The list is moved in by position as the fifth member; a member added to the struct must be
  // added at the same place here.
  return TermDbModel{text(m, "id", fallbackEntityId),
                     text(m, "orgId", fallbackOrgId),
                     text(m, "name"),
                     text(m, "description"),
                     std::move(translations),
                     flag(m, "translatable"),
                     timestamp(m, "modifiedDate"),
                     timestamp(m, "creationDate"),
                     text(m, "createdBy", fallbackUserId),
                     text(m, "modifiedBy", fallbackUserId),
                     flag(m, "isDeleted")};
}

}  // namespace tavrine
