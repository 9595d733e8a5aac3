/*
 * Converts milestones between their stored map, the database model and the view model, and hashes
 * both models. Reading runs initFromDictionary and then toViewModel, which splits a version name,
 * turns the release day into an instant and takes the status from the project; writing runs
 * toDbModel and then toDictionary. The way back is not an exact mirror, since the release status
 * and the time of day are lost in storage. Changes such as markedDeleted return a copy and leave
 * the original untouched.
 */
#include "Tavrine/milestones/MilestoneViewModel.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace docdb = platform::docdb;

std::string footnote(MilestoneNamingStyle style) {
  return platform::strings::localized(style == MilestoneNamingStyle::majorMinorPatch
                                          ? "versioning_by_semantic_footnote"
                                          : "versioning_by_code_name_footnote");
}

std::string description(MilestoneFilteringTechnique technique) {
  switch (technique) {
    case MilestoneFilteringTechnique::filterBySelection:
      return platform::strings::localized("filter_by_selection_description");
    case MilestoneFilteringTechnique::filterByAnchoring:
      return platform::strings::localized("filter_by_anchoring_description");
    // Leaves the switch so that the return below also serves a value outside the enum. With no
    // default label, a compiler can warn when a new technique is not handled.
    case MilestoneFilteringTechnique::filterByDesignation: break;
  }
  return platform::strings::localized("filter_by_milestone_designation_description");
}

std::optional<MilestoneFilteringTechnique> techniqueOf(FilteringMethod method) {
  switch (method) {
    case FilteringMethod::currentMilestone:
    case FilteringMethod::nextMilestone: return MilestoneFilteringTechnique::filterByDesignation;
    case FilteringMethod::doesHave:
    case FilteringMethod::doesNotHave: return MilestoneFilteringTechnique::filterBySelection;
    case FilteringMethod::onOrBefore:
    case FilteringMethod::onOrAfter: return MilestoneFilteringTechnique::filterByAnchoring;
    // A milestone method added to FilteringMethod has no technique until it is listed above.
    default: return std::nullopt;
  }
}

MilestoneDesignation releaseStatusOf(const std::string& milestoneId, const ProjectViewModel& project) {
  // Without the empty test, a milestone that has no id yet would count as current in a project
  // that has no current milestone.
  if (!project.currentMilestoneId.empty() && milestoneId == project.currentMilestoneId) {
    return MilestoneDesignation::current;
  }
  if (!project.nextMilestoneId.empty() && milestoneId == project.nextMilestoneId) return MilestoneDesignation::next;
  return MilestoneDesignation::none;
}

// The keys must match those in initFromDictionary; one renamed on a single side would read back as
// its default.
docdb::Map MilestoneDbModel::toDictionary() const {
  return {{"id", id},
          {"projectId", projectId},
          {"name", name},
          {"namingStyle", std::string(toRaw(namingStyle))},
          {"estimatedReleaseDate", estimatedReleaseDate ? docdb::Value(estimatedReleaseDate->toDictionary()) : docdb::Value()},
          {"creationDate", creationDate},
          {"modifiedDate", modifiedDate},
          {"createdBy", createdBy},
          {"modifiedBy", modifiedBy},
          {"isDeleted", isDeleted}};
}

MilestoneDbModel MilestoneDbModel::initFromDictionary(const docdb::Map& map) {
  MilestoneDbModel m;
  m.id = record::text(map, "id");
  m.projectId = record::text(map, "projectId");
  m.name = record::text(map, "name");
  // The match is exact, including case. Other text, or a missing style, means free form, so the
  // name is then kept whole and not split.
  m.namingStyle = record::text(map, "namingStyle") == "majorMinorPatch" ? MilestoneNamingStyle::majorMinorPatch
                                                                         : MilestoneNamingStyle::freeFormText;
  // A value that is not a map, such as the null written by toDictionary, leaves the day unset.
  if (const auto found = map.find("estimatedReleaseDate"); found != map.end()) {
    if (const auto* day = found->second.ifMap()) m.estimatedReleaseDate = TimelessDate::initFromDictionary(*day);
  }
  m.creationDate = record::timestamp(map, "creationDate");
  m.modifiedDate = record::timestamp(map, "modifiedDate");
  m.createdBy = record::text(map, "createdBy", fallbackUserId);
  m.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  m.isDeleted = record::flag(map, "isDeleted");
  return m;
}

MilestoneViewModel MilestoneDbModel::toViewModel(const ProjectViewModel& project) const {
  MilestoneViewModel m;
  m.id = id;
  m.projectId = projectId;
  m.namingStyle = namingStyle;
  if (namingStyle == MilestoneNamingStyle::freeFormText) {
    m.freeFormName = name;
  } else {
    // Pointers let one loop fill the parts in order. "3|~|1|~|2" gives "3", "1" and "2"; with
    // "1|~|2|~|3|~|4" the loop ends after the third part and "4" is ignored.
    std::string* parts[] = {&m.major, &m.minor, &m.patch};
    const std::string_view separator = compositeIdSeparator;
    std::size_t start = 0;
    for (std::string* part : parts) {
      // start may equal the size when the name ends in a separator, as in "3|~|1|~|"; substr then
      // gives an empty patch. A start beyond the size would make substr throw.
      if (start > name.size()) break;
      const std::size_t end = name.find(separator, start);
      *part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // The last part has been taken; those after it stay empty, so "3" fills the major part
      // alone.
      if (end == std::string::npos) break;
      start = end + separator.size();
    }
  }
  if (estimatedReleaseDate) {
    // Midnight of the day in the host's zone; the current time for a day that does not exist.
    const auto seconds = fromYearMonthDay(static_cast<int>(estimatedReleaseDate->year),
                                          static_cast<int>(estimatedReleaseDate->month),
                                          static_cast<int>(estimatedReleaseDate->day));
    m.estimatedReleaseDate = seconds ? docdb::Timestamp(static_cast<int64_t>(*seconds), 0) : docdb::Timestamp::now();
  }
  // Computed, not read from the record, so a view model kept while the project's ids change needs
  // withReleaseStatus to catch up.
  m.releaseStatus = releaseStatusOf(id, project);
  m.creationDate = creationDate;
  m.modifiedDate = modifiedDate;
  m.createdBy = createdBy;
  m.modifiedBy = modifiedBy;
  m.isDeleted = isDeleted;
  return m;
}

// The id stays empty, so isEmpty() holds for the result until an id is set.
MilestoneViewModel MilestoneViewModel::makeEmpty() {
  MilestoneViewModel m;
  m.creationDate = m.modifiedDate = docdb::Timestamp::now();
  return m;
}

std::string MilestoneViewModel::displayName() const {
  if (namingStyle == MilestoneNamingStyle::freeFormText) return freeFormName;
  // The first dot is added even when minor is empty, so a lone major "3" shows as "3."; only the
  // patch brings its dot with it.
  std::string out = major + "." + minor;
  if (!patch.empty()) out += "." + patch;
  return out;
}

MilestoneDbModel MilestoneViewModel::toDbModel() const {
  MilestoneDbModel m;
  m.id = id;
  m.projectId = projectId;
  const std::string separator(compositeIdSeparator);
  // Empty parts keep their separators, so each part returns to its own place on reading: major "3"
  // alone is written as "3|~||~|". Only the name of the chosen style is stored; text held for the
  // other style is dropped.
  m.name = namingStyle == MilestoneNamingStyle::freeFormText ? freeFormName : major + separator + minor + separator + patch;
  m.namingStyle = namingStyle;
  // Cuts the instant down to its calendar day in the host's zone: 2026-05-01 00:00 UTC is 09:00 in
  // Tokyo and is stored as May 1. Reading it back gives midnight of that day, not the original
  // time.
  if (estimatedReleaseDate) {
    m.estimatedReleaseDate = TimelessDate::fromDate(static_cast<Date>(estimatedReleaseDate->seconds()) +
                                                    estimatedReleaseDate->nanoseconds() / 1e9);
  }
  m.creationDate = creationDate;
  m.modifiedDate = modifiedDate;
  m.createdBy = createdBy;
  m.modifiedBy = modifiedBy;
  m.isDeleted = isDeleted;
  return m;
}

MilestoneViewModel MilestoneViewModel::markedDeleted(const std::string& userId) const {
  // Keeps the user and time of the first deletion.
  if (isDeleted) return *this;
  MilestoneViewModel copy = *this;
  copy.isDeleted = true;
  copy.modifiedBy = userId;
  copy.modifiedDate = docdb::Timestamp::now();
  return copy;
}

MilestoneViewModel MilestoneViewModel::withReleaseStatus(const ProjectViewModel& project) const {
  MilestoneViewModel copy = *this;
  // The modified date stays as it was, because the status is not part of the stored record.
  copy.releaseStatus = releaseStatusOf(id, project);
  return copy;
}

}  // namespace tavrine

namespace {
void hashTimestamp(std::size_t& h, const platform::docdb::Timestamp& t) {
  tavrine::hashCombine(h, t.seconds());
  tavrine::hashCombine(h, t.nanoseconds());
}
}  // namespace

// Covers the same fields as the defaulted equality. A field added to the struct joins equality by
// itself but must be added here by hand; leaving it out keeps the hash valid and merely causes
// more collisions.
std::size_t std::hash<tavrine::MilestoneViewModel>::operator()(const tavrine::MilestoneViewModel& m) const {
  std::size_t h = 0;
  // A braced list of the strings themselves would copy each one, so it holds their addresses.
  for (const auto* text : {&m.id, &m.projectId, &m.freeFormName, &m.major, &m.minor, &m.patch}) {
    tavrine::hashCombine(h, *text);
  }
  tavrine::hashCombine(h, static_cast<int>(m.namingStyle));
  // Presence goes in first, so that a missing date and a present one feed different input to the
  // hash.
  tavrine::hashCombine(h, m.estimatedReleaseDate.has_value());
  if (m.estimatedReleaseDate) hashTimestamp(h, *m.estimatedReleaseDate);
  tavrine::hashCombine(h, static_cast<int>(m.releaseStatus));
  hashTimestamp(h, m.creationDate);
  hashTimestamp(h, m.modifiedDate);
  tavrine::hashCombine(h, m.createdBy);
  tavrine::hashCombine(h, m.modifiedBy);
  tavrine::hashCombine(h, m.isDeleted);
  return h;
}

std::size_t std::hash<tavrine::MilestoneDbModel>::operator()(const tavrine::MilestoneDbModel& m) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, m.id);
  tavrine::hashCombine(h, m.projectId);
  tavrine::hashCombine(h, m.name);
  tavrine::hashCombine(h, static_cast<int>(m.namingStyle));
  tavrine::hashCombine(h, m.estimatedReleaseDate.has_value());
  if (m.estimatedReleaseDate) {
    tavrine::hashCombine(h, m.estimatedReleaseDate->year);
    tavrine::hashCombine(h, m.estimatedReleaseDate->month);
    tavrine::hashCombine(h, m.estimatedReleaseDate->day);
  }
  hashTimestamp(h, m.creationDate);
  hashTimestamp(h, m.modifiedDate);
  tavrine::hashCombine(h, m.createdBy);
  tavrine::hashCombine(h, m.modifiedBy);
  tavrine::hashCombine(h, m.isDeleted);
  return h;
}

namespace tavrine {

MilestoneViewModel::MilestoneViewModel(const MilestoneViewModel&) = default;
// Being noexcept lets std::vector move milestones instead of copying them when it grows.
MilestoneViewModel::MilestoneViewModel(MilestoneViewModel&&) noexcept = default;
MilestoneViewModel& MilestoneViewModel::operator=(const MilestoneViewModel&) = default;
MilestoneViewModel& MilestoneViewModel::operator=(MilestoneViewModel&&) noexcept = default;
MilestoneViewModel::~MilestoneViewModel() = default;
bool operator==(const MilestoneViewModel&, const MilestoneViewModel&) = default;

}  // namespace tavrine

// Provides the code promised by the extern template in the header; units that rely on that
// declaration would fail to link without it.
template class std::vector<tavrine::MilestoneViewModel>;
