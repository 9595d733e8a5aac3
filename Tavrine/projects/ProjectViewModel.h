#pragma once
// A project: the stored document of the "projects" collection (ProjectDbModel)
// and the value the rest of the program carries (ProjectViewModel), with its
// languages, countries, kind of keys and milestone summary resolved, and the
// transient state of a newly chosen icon. Plain values; readers never fail.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/storage/ImageWrapper.h"
#include "Tavrine/projects/ActiveMilestone.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

// What a project's keys hold: texts, or files (localizable assets).
enum class ProjectKeyType { editableText, localizableAssets };

template <>
struct CodedEnumTable<ProjectKeyType> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<ProjectKeyType, std::int64_t>, 2> cases{{
      {ProjectKeyType::editableText, 37},
      {ProjectKeyType::localizableAssets, 20},
  }};
};

class FileCacher;
class LanguageProvider;
class LegacyCountryProvider;
struct ProjectViewModel;

struct ProjectDbModel {
  std::string id;
  std::string name;
  std::string organizationId;
  std::string description;
  std::string brief;
  std::vector<ActiveMilestoneDbModel> milestoneInfo;
  std::int64_t keysCount = 0;
  std::int64_t keyType = 37;
  std::int64_t blankCount = 0;
  std::int64_t ongoingTaskCount = 0;
  std::int64_t ongoingOrderCount = 0;
  std::string baseLanguage;
  std::vector<std::string> additionalLanguages;
  std::vector<std::string> softwareAvailability;
  std::string googleCloudLabel;
  std::string iconRelativePath;
  std::optional<std::vector<std::string>> requiredAttributes;
  std::optional<std::vector<std::string>> referencedExportRules;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  platform::docdb::Timestamp modifiedDate;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  // Never fails: a missing key or a value of another type takes its default.
  static ProjectDbModel initFromDictionary(const platform::docdb::Map& map);
  // Exactly the four counters, for a merge write of them alone.
  platform::docdb::Map countersDictionary() const;
  // Languages from `languages`, countries from `countries`, the icon's local
  // location from `files` (none without a cacher or for a blank path).
  ProjectViewModel toViewModel(const LanguageProvider& languages, const FileCacher* files,
                               const LegacyCountryProvider& countries) const;

  friend bool operator==(const ProjectDbModel&, const ProjectDbModel&) = default;
};

struct ProjectViewModel {
  using BackingDbModel = ProjectDbModel;

  std::string id;
  std::string name;
  std::string organizationId;
  std::string description;
  std::string brief;
  std::string currentMilestoneId;  // derived from milestoneInfo, never stored
  std::string nextMilestoneId;     // derived from milestoneInfo, never stored
  std::vector<ActiveMilestoneViewModel> milestoneInfo;
  KnownLanguage baseLanguage = KnownLanguage::makeUnknown();
  std::vector<KnownLanguage> additionalLanguages;
  std::int64_t keysCount = 0;
  ProjectKeyType keyType = ProjectKeyType::editableText;
  std::int64_t blankCount = 0;
  std::int64_t ongoingTaskCount = 0;
  std::int64_t ongoingOrderCount = 0;
  std::vector<TavrineCountry> softwareAvailability;
  std::string iconRelativePath;
  std::optional<std::string> iconFullLocalUrl;
  // An icon chosen on the project form and not uploaded yet.
  std::optional<ImageWrapper> temporaryIconReference;
  // The icon path a newly chosen icon replaces.
  std::optional<std::string> previousIconRelativePath;
  // The label machine-translation requests carry as their project id.
  std::string googleCloudLabel;
  std::vector<std::string> requiredAttributes;  // custom attribute names every key has
  std::vector<std::string> referencedExportRules;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  static constexpr std::string_view allProjectsId = "_all_";

  // Every text and list empty, the unknown base language, both dates one instant.
  static ProjectViewModel makeEmpty();
  // The all-projects entry of pickers: the texts "_all_", otherwise as makeEmpty.
  static ProjectViewModel makeAllProjects();

  bool isEmpty() const { return id.empty(); }
  bool isAllProjects() const { return id == allProjectsId; }
  const std::string& getName() const { return name; }

  ProjectDbModel toDbModel() const;
  // Deleted now by the user; an already deleted project stays as it is.
  ProjectViewModel markedDeleted(const std::string& userId) const;
  ProjectViewModel withCounts(std::int64_t keysCount, std::int64_t blankCount) const;
  // Changed now by the user.
  ProjectViewModel withBrief(const std::string& brief, const std::string& userId) const;
  ProjectViewModel withMilestones(const std::string& currentMilestoneId, const std::string& nextMilestoneId,
                                  const std::vector<ActiveMilestoneViewModel>& milestoneInfo) const;

  ProjectViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  ProjectViewModel(const ProjectViewModel&);
  ProjectViewModel(ProjectViewModel&&) noexcept;
  ProjectViewModel& operator=(const ProjectViewModel&);
  ProjectViewModel& operator=(ProjectViewModel&&) noexcept;
  ~ProjectViewModel();

  friend bool operator==(const ProjectViewModel&, const ProjectViewModel&);
};

}  // namespace tavrine

// Compiled once, in ProjectViewModel.cpp.
extern template class std::vector<tavrine::ProjectViewModel>;

template <>
struct std::hash<tavrine::ProjectDbModel> {
  std::size_t operator()(const tavrine::ProjectDbModel& p) const;
};
template <>
struct std::hash<tavrine::ProjectViewModel> {
  std::size_t operator()(const tavrine::ProjectViewModel& p) const;
};

namespace tavrine {
// The projects of each organisation, by its id.
using ProjectsByOrganizationId = std::map<std::string, std::vector<ProjectViewModel>>;
}  // namespace tavrine

// The stream classes of these values are compiled once, in ProjectStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::ProjectViewModel, extern)
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::ProjectViewModel>, extern)
PLATFORM_RX_ELEMENT_INSTANCES(::std::optional<tavrine::ProjectViewModel>, extern)
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::ProjectsByOrganizationId, extern)
