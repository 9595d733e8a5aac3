/*
 * Converts a screenshot between the database's map, the record struct and the view model, filling
 * gaps on the way. Reading replaces missing or mistyped fields with fallbacks, and toDbModel
 * supplies the last change when the view model has none. The copying members and the vector of
 * view models are also compiled here, once for all units.
 */
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/SoftDeletion.h"

namespace tavrine {

platform::docdb::Map ScreenshotDbModel::toDictionary() const {
  return {{"id", id},
          {"projectId", projectId},
          {"relativePath", relativePath},
          {"creationDate", creationDate},
          {"createdBy", createdBy},
          {"modifiedDate", modifiedDate},
          {"modifiedBy", modifiedBy},
          {"isDeleted", isDeleted}};
}

// The creation fields must be read before the change fields, which fall back to them.
ScreenshotDbModel ScreenshotDbModel::initFromDictionary(const platform::docdb::Map& map) {
  ScreenshotDbModel s;
  s.id = record::text(map, "id", fallbackEntityId);
  s.projectId = record::text(map, "projectId", fallbackProjectId);
  s.keyId = record::text(map, "keyId");
  s.relativePath = record::text(map, "relativePath");
  s.creationDate = record::timestamp(map, "creationDate");
  s.createdBy = record::text(map, "createdBy", fallbackUserId);
  // Records written before deletions were marks carry neither.
  s.modifiedDate = record::optionalTimestamp(map, "modifiedDate").value_or(s.creationDate);
  s.modifiedBy = record::optionalText(map, "modifiedBy").value_or(s.createdBy);
  s.isDeleted = record::flag(map, "isDeleted");
  return s;
}

// Created at 50 and never changed, a screenshot is stored with 50 as its change; changed at 80,
// with 80.
ScreenshotDbModel ScreenshotViewModel::toDbModel() const {
  ScreenshotDbModel s;
  s.id = id;
  s.projectId = projectId;
  s.keyId = keyId;
  s.relativePath = relativePath;
  s.creationDate = creationDate;
  s.createdBy = createdBy;
  // A screenshot not changed since it was made carries its creation as its
  // change, which incremental reads compare.
  s.modifiedDate = modifiedDate < creationDate ? creationDate : modifiedDate;
  // Decided apart from the date: an empty name alone makes the creator the last to change it.
  s.modifiedBy = modifiedBy.empty() ? createdBy : modifiedBy;
  s.isDeleted = isDeleted;
  return s;
}

ScreenshotViewModel ScreenshotViewModel::markedDeleted(const std::string& userId) const {
  return markedDeletedCopy(*this, userId);
}

}  // namespace tavrine

namespace tavrine {

ScreenshotViewModel::ScreenshotViewModel(const ScreenshotViewModel&) = default;
ScreenshotViewModel::ScreenshotViewModel(ScreenshotViewModel&&) noexcept = default;
ScreenshotViewModel& ScreenshotViewModel::operator=(const ScreenshotViewModel&) = default;
ScreenshotViewModel& ScreenshotViewModel::operator=(ScreenshotViewModel&&) noexcept = default;
ScreenshotViewModel::~ScreenshotViewModel() = default;
bool operator==(const ScreenshotViewModel&, const ScreenshotViewModel&) = default;

}  // namespace tavrine

// The header declares this instantiation extern, so without this line units using the vector might
// not link.
template class std::vector<tavrine::ScreenshotViewModel>;
