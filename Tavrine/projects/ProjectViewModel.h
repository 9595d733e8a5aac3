#pragma once
// The part of a project that languages, keys and exports read: its id and name, base language,
// additional languages (base not among them) and software availability and required
// custom attributes.
// The projects subsystem grows it.

#include <string>
#include <vector>

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/TavrineCountry.h"

namespace tavrine {

// What a project's keys hold: texts, or files (localizable assets).
enum class ProjectKeyType { editableText, localizableAssets };

struct ProjectViewModel {
  std::string id;
  std::string name;
  // The label machine-translation requests carry as their project id.
  std::string googleCloudLabel;
  KnownLanguage baseLanguage = KnownLanguage::makeUnknown();
  std::vector<KnownLanguage> additionalLanguages;
  std::vector<TavrineCountry> softwareAvailability;
  std::vector<std::string> requiredAttributes;  // custom attribute names every key has
  ProjectKeyType keyType = ProjectKeyType::editableText;
  friend bool operator==(const ProjectViewModel&, const ProjectViewModel&) = default;
};

}  // namespace tavrine
