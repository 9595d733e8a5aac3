#pragma once
// The summary of one milestone that a project document carries: the stored
// form (designation as text) and the form screens read (designation as a case).

#include <cstddef>
#include <functional>
#include <string>

#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

enum class MilestoneDesignation { none, current, next };

// "none", "current" or "next".
std::string designationText(MilestoneDesignation designation);
// Of a lowercased text; any other text is none.
MilestoneDesignation designationOf(const std::string& text);

struct ActiveMilestoneViewModel;

struct ActiveMilestoneDbModel {
  std::string id;
  std::string name;
  std::string designation;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;

  platform::docdb::Map toDictionary() const;
  // Never fails: a missing or mistyped key takes its default.
  static ActiveMilestoneDbModel initFromDictionary(const platform::docdb::Map& map);
  ActiveMilestoneViewModel toViewModel() const;

  friend bool operator==(const ActiveMilestoneDbModel&, const ActiveMilestoneDbModel&) = default;
};

struct ActiveMilestoneViewModel {
  std::string id;
  std::string name;
  MilestoneDesignation designation = MilestoneDesignation::none;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;

  ActiveMilestoneDbModel toDbModel() const;

  friend bool operator==(const ActiveMilestoneViewModel&, const ActiveMilestoneViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ActiveMilestoneViewModel> {
  std::size_t operator()(const tavrine::ActiveMilestoneViewModel& m) const;
};
