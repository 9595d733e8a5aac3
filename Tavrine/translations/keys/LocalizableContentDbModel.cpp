/*
 * Converts an attached file's record to a stored map and back under the same three field names,
 * and hashes the same three fields that equality compares.
 */
#include "Tavrine/translations/keys/LocalizableContentDbModel.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

platform::docdb::Map LocalizableContentDbModel::toDictionary() const {
  return {{"relativePath", relativePath}, {"fileName", fileName}, {"uti", uti}};
}

LocalizableContentDbModel LocalizableContentDbModel::initFromDictionary(const platform::docdb::Map& map) {
  // Filled by position: the order must follow the struct's members, and swapping the two texts
  // would still compile.
  return {record::text(map, "relativePath"), record::text(map, "fileName"), fields::integer(map, "uti")};
}

}  // namespace tavrine

std::size_t std::hash<tavrine::LocalizableContentDbModel>::operator()(const tavrine::LocalizableContentDbModel& c) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, c.relativePath);
  tavrine::hashCombine(h, c.fileName);
  tavrine::hashCombine(h, c.uti);
  return h;
}
