#pragma once
// The summary of one milestone that a project document carries: the stored
// form (designation as text) and the form screens read (designation as a case).

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

// Raw values are what the stored selected project carries; the ids are fixed.
enum class MilestoneDesignation { none, current, next };

template <>
struct CodedEnumTable<MilestoneDesignation> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<MilestoneDesignation, int>, 3> cases{{
      {MilestoneDesignation::none, 0, "c36e9eaf-553e-4514-8c76-5bd5e403adfd"},
      {MilestoneDesignation::current, 1, "bcb66352-88ef-4749-bde1-b4b9b1cbeacb"},
      {MilestoneDesignation::next, 2, "326ddb87-8766-46d4-a36e-fd009e0d8337"},
  }};
};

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
