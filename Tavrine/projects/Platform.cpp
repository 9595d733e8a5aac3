/*
 * Converts a platform between its stored dictionary, its database model and the view model that
 * screens use, and defines hashing and ordering for these types. Reading goes from dictionary to
 * database model to view model, where the icon's local path is added; writing goes back the same
 * way and leaves out what only the view model holds. The icon path is called iconRemotePath in the
 * stored forms and iconRelativePath in the view model.
 */
#include "Tavrine/projects/Platform.h"

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/data/SoftDeletion.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/TextCompare.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

namespace docdb = platform::docdb;

docdb::Map PlatformDbModel::toDictionary() const {
  return {{"id", id},
          {"projectId", projectId},
          {"name", name},
          {"iconRemotePath", iconRemotePath},
          {"creationDate", creationDate},
          {"modifiedDate", modifiedDate},
          {"modifiedBy", modifiedBy},
          {"createdBy", createdBy},
          {"isDeleted", isDeleted}};
}

// The keys must match those toDictionary writes. The ids of the record, its project and its users
// name an explicit fallback for the read.
PlatformDbModel PlatformDbModel::initFromDictionary(const docdb::Map& map) {
  PlatformDbModel p;
  p.id = record::text(map, "id", fallbackEntityId);
  p.projectId = record::text(map, "projectId", fallbackProjectId);
  p.name = record::text(map, "name");
  p.iconRemotePath = record::text(map, "iconRemotePath");
  p.creationDate = record::timestamp(map, "creationDate");
  p.modifiedDate = record::timestamp(map, "modifiedDate");
  p.createdBy = record::text(map, "createdBy", fallbackUserId);
  p.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  p.isDeleted = record::flag(map, "isDeleted");
  return p;
}

// The local icon path stays unset when files is null, the remote path is blank or the cacher has
// no location for it.
PlatformViewModel PlatformDbModel::toViewModel(const FileCacher* files) const {
  PlatformViewModel vm;
  vm.id = id;
  vm.projectId = projectId;
  vm.name = name;
  vm.iconRelativePath = iconRemotePath;
  if (files && !isBlank(iconRemotePath)) {
    if (auto local = files->constructLocalUrl(iconRemotePath)) vm.iconFullLocalUrl = local->string();
  }
  vm.creationDate = creationDate;
  vm.modifiedDate = modifiedDate;
  vm.createdBy = createdBy;
  vm.modifiedBy = modifiedBy;
  vm.isDeleted = isDeleted;
  return vm;
}

PlatformDbModel PlatformViewModel::toDbModel() const {
  // Filled by position: here modifiedDate comes before creationDate, and swapping the two would
  // still compile. The local icon path, temporary icon and previous icon path are not carried
  // over.
  return {id, projectId, name, iconRelativePath, modifiedDate, creationDate, createdBy, modifiedBy, isDeleted};
}

PlatformViewModel PlatformViewModel::makeEmpty() {
  PlatformViewModel p;
  // One reading of the clock serves both dates, so a new platform has them exactly equal.
  p.creationDate = p.modifiedDate = platform::docdb::Timestamp::now();
  return p;
}

PlatformViewModel PlatformViewModel::markedDeleted(const std::string& userId) const { return markedDeletedCopy(*this, userId); }

std::string PlatformViewModel::debugDescription() const {
  return "id: " + id + "\nprojectId: " + projectId + "\nname: " + name + "\niconRelativePath: " + iconRelativePath +
         "\npreviousIconRelativePath: " + previousIconRelativePath.value_or("--");
}

bool operator<(const PlatformViewModel& a, const PlatformViewModel& b) {
  // Names differing only in case are equivalent here though == tells them apart, so a std::set
  // would keep just one of them.
  return compareCaseInsensitive(a.name, b.name) < 0;
}

}  // namespace tavrine

namespace {
void hashTimestamp(std::size_t& h, const platform::docdb::Timestamp& t) {
  tavrine::hashCombine(h, t.seconds());
  tavrine::hashCombine(h, t.nanoseconds());
}
}  // namespace

std::size_t std::hash<tavrine::PlatformDbModel>::operator()(const tavrine::PlatformDbModel& p) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, p.id);
  tavrine::hashCombine(h, p.projectId);
  tavrine::hashCombine(h, p.name);
  tavrine::hashCombine(h, p.iconRemotePath);
  hashTimestamp(h, p.modifiedDate);
  hashTimestamp(h, p.creationDate);
  tavrine::hashCombine(h, p.createdBy);
  tavrine::hashCombine(h, p.modifiedBy);
  tavrine::hashCombine(h, p.isDeleted);
  return h;
}

std::size_t std::hash<tavrine::PlatformViewModel>::operator()(const tavrine::PlatformViewModel& p) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, p.id);
  tavrine::hashCombine(h, p.projectId);
  tavrine::hashCombine(h, p.name);
  tavrine::hashCombine(h, p.iconRelativePath);
  tavrine::hashCombine(h, p.iconFullLocalUrl);
  // Mixes in whether there is a temporary icon, then the pointer itself, not what it points to.
  tavrine::hashMix(h, p.temporaryIconReference ? 1 : 0);
  if (p.temporaryIconReference) tavrine::hashCombine(h, p.temporaryIconReference.get());
  tavrine::hashCombine(h, p.previousIconRelativePath);
  hashTimestamp(h, p.creationDate);
  hashTimestamp(h, p.modifiedDate);
  tavrine::hashCombine(h, p.createdBy);
  tavrine::hashCombine(h, p.modifiedBy);
  tavrine::hashCombine(h, p.isDeleted);
  return h;
}

namespace tavrine {

// Defaulted out of line, so code that copies, moves or destroys a view model calls these
// definitions. A new field is covered automatically here, but must be added to the hash by hand.
PlatformViewModel::PlatformViewModel(const PlatformViewModel&) = default;
PlatformViewModel::PlatformViewModel(PlatformViewModel&&) noexcept = default;
PlatformViewModel& PlatformViewModel::operator=(const PlatformViewModel&) = default;
PlatformViewModel& PlatformViewModel::operator=(PlatformViewModel&&) noexcept = default;
PlatformViewModel::~PlatformViewModel() = default;
bool operator==(const PlatformViewModel&, const PlatformViewModel&) = default;

}  // namespace tavrine

// Instantiates all ordinary members of the vector here, so the view model must stay copyable and
// default-constructible.
template class std::vector<tavrine::PlatformViewModel>;
