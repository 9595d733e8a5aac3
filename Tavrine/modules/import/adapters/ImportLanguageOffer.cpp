#include "Tavrine/modules/import/adapters/ImportLanguageOffer.h"

#include <algorithm>

#include "Tavrine/modules/import/importers/StringCatalogImporter.h"

namespace tavrine {

std::vector<KnownLanguage> CurrentProjectLanguageOffer::missingLanguages(const std::vector<ImportFileViewModel>& files) const {
  std::vector<KnownLanguage> missing;
  const auto project = current_ ? current_() : std::nullopt;
  if (!project) return missing;
  std::vector<KnownLanguage> languages = project->additionalLanguages;
  languages.insert(languages.begin(), project->baseLanguage);
  for (const auto& file : files) {
    if (file.supportedImportFile != SupportedImportFile::xcodeStringCatalog) continue;
    for (auto& language : StringCatalogImporter::languagesNotInProject(file.fileContents, languages)) {
      if (std::find(missing.begin(), missing.end(), language) == missing.end()) missing.push_back(std::move(language));
    }
  }
  return missing;
}

platform::rx::Single<bool> CurrentProjectLanguageOffer::addLanguages(const std::vector<KnownLanguage>& languages) {
  auto project = current_ ? current_() : std::nullopt;
  if (!project) return platform::rx::Single<bool>::just(false);
  for (const auto& language : languages) {
    if (std::find(project->additionalLanguages.begin(), project->additionalLanguages.end(), language) ==
        project->additionalLanguages.end()) {
      project->additionalLanguages.push_back(language);
    }
  }
  return save_(*project);
}

}  // namespace tavrine
