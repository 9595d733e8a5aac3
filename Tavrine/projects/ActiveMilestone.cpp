/*
 * Converts a milestone summary between its document map, its stored model and its view model, and
 * hashes the view model. The designation is the one field that changes form, through
 * designationText and designationOf.
 */
#include "Tavrine/projects/ActiveMilestone.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/HashCombine.h"
#include <algorithm>
#include <cctype>

namespace tavrine {

namespace docdb = platform::docdb;

std::string designationText(MilestoneDesignation designation) {
  switch (designation) {
    case MilestoneDesignation::current: return "current";
    case MilestoneDesignation::next: return "next";
    case MilestoneDesignation::none: break;
  }
  return "none";
}

// Going to the view model and back normalises the text: "Current" returns as "current", and
// "later" becomes none and returns as "none".
MilestoneDesignation designationOf(const std::string& text) {
  // The stored names are ASCII; other letters never match anyway.
  std::string lower = text;
  // The unsigned char parameter matters, since std::tolower is undefined for negative values other
  // than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "current") return MilestoneDesignation::current;
  if (lower == "next") return MilestoneDesignation::next;
  return MilestoneDesignation::none;
}

docdb::Map ActiveMilestoneDbModel::toDictionary() const {
  return {{"id", id}, {"name", name}, {"designation", designation}, {"creationDate", creationDate}, {"createdBy", createdBy}};
}

ActiveMilestoneDbModel ActiveMilestoneDbModel::initFromDictionary(const docdb::Map& map) {
  // Filled by position, so the order has to follow the fields of the struct. An absent creator
  // becomes fallbackUserId.
  return {record::text(map, "id"), record::text(map, "name"), record::text(map, "designation"),
          record::timestamp(map, "creationDate"), record::text(map, "createdBy", fallbackUserId)};
}

ActiveMilestoneViewModel ActiveMilestoneDbModel::toViewModel() const {
  return {id, name, designationOf(designation), creationDate, createdBy};
}

ActiveMilestoneDbModel ActiveMilestoneViewModel::toDbModel() const {
  return {id, name, designationText(designation), creationDate, createdBy};
}

}  // namespace tavrine

// Covers the same fields as the equality operator, so equal models hash alike; a field added to
// one belongs in the other.
std::size_t std::hash<tavrine::ActiveMilestoneViewModel>::operator()(const tavrine::ActiveMilestoneViewModel& m) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, m.id);
  tavrine::hashCombine(h, m.name);
  tavrine::hashCombine(h, static_cast<int>(m.designation));
  tavrine::hashCombine(h, m.creationDate.seconds());
  tavrine::hashCombine(h, m.creationDate.nanoseconds());
  tavrine::hashCombine(h, m.createdBy);
  return h;
}
