#pragma once
// A milestone: a planned release of a project, named freely or by a major,
// minor and patch version, with an optional release day. MilestoneDbModel is
// the document of a project's "milestones" sub-collection; MilestoneViewModel
// the value the rest of the program carries, with its standing (current,
// next or none) taken from the project. MilestoneFilteringTechnique is how a
// filter selects keys by milestone. Plain values; the reader never fails.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/data/TimelessDate.h"
#include "Tavrine/projects/ActiveMilestone.h"
#include "Tavrine/shared/coded/FilteringMethod.h"
#include "Tavrine/shared/coded/MilestoneNamingStyle.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

struct MilestoneViewModel;
struct ProjectViewModel;

// The localized footnote of the naming choice.
std::string footnote(MilestoneNamingStyle style);

enum class MilestoneFilteringTechnique { filterByDesignation, filterBySelection, filterByAnchoring };

template <>
struct CodedEnumTable<MilestoneFilteringTechnique> {
  static constexpr unsigned traits = kAllCases | kIdentity;
  static constexpr std::array<CodedCase<MilestoneFilteringTechnique, int>, 3> cases{{
      {MilestoneFilteringTechnique::filterByDesignation, 0, "dd896da1-c6d0-468c-b97d-14123843a008"},
      {MilestoneFilteringTechnique::filterBySelection, 1, "b0c6147d-2902-4e7f-b19d-d9453f3dcd57"},
      {MilestoneFilteringTechnique::filterByAnchoring, 2, "116972dc-33d8-40be-a359-0521523af97a"},
  }};
};

// The localized description shown under the technique choice.
std::string description(MilestoneFilteringTechnique technique);
// The technique of a milestone filtering method; none for the others.
std::optional<MilestoneFilteringTechnique> techniqueOf(FilteringMethod method);

struct MilestoneDbModel {
  std::string id;
  std::string projectId;
  std::string name;  // free text, or the three version parts joined by "|~|"
  MilestoneNamingStyle namingStyle = MilestoneNamingStyle::freeFormText;
  std::optional<TimelessDate> estimatedReleaseDate;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // All ten keys; a missing release day is written as null, so that a merge
  // clears a day stored before.
  platform::docdb::Map toDictionary() const;
  static MilestoneDbModel initFromDictionary(const platform::docdb::Map& map);
  // The release status follows the project's current and next milestone.
  MilestoneViewModel toViewModel(const ProjectViewModel& project) const;

  friend bool operator==(const MilestoneDbModel&, const MilestoneDbModel&) = default;
};

struct MilestoneViewModel {
  using BackingDbModel = MilestoneDbModel;

  std::string id;
  std::string projectId;
  std::string freeFormName;
  std::string major;
  std::string minor;
  std::string patch;
  MilestoneNamingStyle namingStyle = MilestoneNamingStyle::freeFormText;
  std::optional<platform::docdb::Timestamp> estimatedReleaseDate;
  MilestoneDesignation releaseStatus = MilestoneDesignation::none;  // never stored with the milestone
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // Both dates one reading of the clock.
  static MilestoneViewModel makeEmpty();
  bool isEmpty() const { return id.empty(); }
  // The free name, or "major.minor" and ".patch" when there is a patch.
  std::string displayName() const;
  MilestoneDbModel toDbModel() const;
  // Deleted now by the user; an already deleted one stays as it is.
  MilestoneViewModel markedDeleted(const std::string& userId) const;
  MilestoneViewModel withReleaseStatus(const ProjectViewModel& project) const;

  MilestoneViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  MilestoneViewModel(const MilestoneViewModel&);
  MilestoneViewModel(MilestoneViewModel&&) noexcept;
  MilestoneViewModel& operator=(const MilestoneViewModel&);
  MilestoneViewModel& operator=(MilestoneViewModel&&) noexcept;
  ~MilestoneViewModel();

  friend bool operator==(const MilestoneViewModel&, const MilestoneViewModel&);
};

// Current before next; an empty project-side id matches nothing.
MilestoneDesignation releaseStatusOf(const std::string& milestoneId, const ProjectViewModel& project);

}  // namespace tavrine

// Compiled once, in MilestoneViewModel.cpp.
extern template class std::vector<tavrine::MilestoneViewModel>;

template <>
struct std::hash<tavrine::MilestoneViewModel> {
  std::size_t operator()(const tavrine::MilestoneViewModel& m) const;
};
template <>
struct std::hash<tavrine::MilestoneDbModel> {
  std::size_t operator()(const tavrine::MilestoneDbModel& m) const;
};

// The stream classes of these values are compiled once, in MilestoneStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::MilestoneViewModel>, extern)
