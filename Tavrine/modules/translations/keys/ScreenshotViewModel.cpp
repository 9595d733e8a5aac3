/*
 * Maps a screenshot between its database fields, its record and its view model.
 */
#include "Tavrine/modules/translations/keys/ScreenshotViewModel.h"

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

platform::docdb::Map ScreenshotDbModel::toDictionary() const {
  return {{"id", id}, {"projectId", projectId}, {"relativePath", relativePath}, {"creationDate", creationDate},
          {"createdBy", createdBy}};
}

// Expects the key id to have been added to the map: toDictionary leaves it out, and
// ScreenshotProvider2::dbModel supplies it before calling.
ScreenshotDbModel ScreenshotDbModel::initFromDictionary(const platform::docdb::Map& map) {
  ScreenshotDbModel s;
  s.id = record::text(map, "id", fallbackEntityId);
  s.projectId = record::text(map, "projectId", fallbackProjectId);
  s.keyId = record::text(map, "keyId");
  s.relativePath = record::text(map, "relativePath");
  s.creationDate = record::timestamp(map, "creationDate");
  s.createdBy = record::text(map, "createdBy", fallbackUserId);
  s.modifiedDate = s.creationDate;
  s.modifiedBy = s.createdBy;
  return s;
}

// The local URL, picked image and raw bytes are dropped, as they have no place in the record.
ScreenshotDbModel ScreenshotViewModel::toDbModel() const {
  ScreenshotDbModel s;
  s.id = id;
  s.projectId = projectId;
  s.keyId = keyId;
  s.relativePath = relativePath;
  s.creationDate = creationDate;
  s.createdBy = createdBy;
  s.modifiedDate = creationDate;
  s.modifiedBy = createdBy;
  return s;
}

}  // namespace tavrine
