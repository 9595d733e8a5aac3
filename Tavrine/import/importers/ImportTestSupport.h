/*
 * Builds the files and context an importer test hands to a reader, with English as the language
 * unless told otherwise, and looks up keys and values in the result.
 */
#pragma once
// Helpers of the importer tests: languages, files and reading results.

#include <string>

#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "testsupport/TestSupport.h"

namespace tavrine::test {

inline KnownLanguage language(const std::string& localeId) {
  return LanguageProviderImpl::shared().allKnownLanguages().at(localeId);
}

inline ImportFileViewModel importFile(std::string contents, SupportedImportFile format,
                                      std::optional<std::string> localeId = "en") {
  ImportFileViewModel file;
  file.id = "file";
  file.fileName = "file";
  file.fileContents = std::move(contents);
  file.supportedImportFile = format;
  // Passing nullopt leaves the language unchosen, as for a file that names its own languages.
  if (localeId) file.selectedLanguage = language(*localeId);
  return file;
}

inline std::string importFixture(const std::string& name) {
  return readFixture("Tavrine/import/testdata/" + name);
}

inline ImportContext importContext(std::optional<std::string> baseLocaleId = "en") {
  ImportContext context{"project", "org", std::nullopt, "user", {}};
  if (baseLocaleId) context.baseLanguage = language(*baseLocaleId);
  return context;
}

// The text of a key's value in a language and form; "<missing>" when absent.
inline std::string textOf(const TranslationKeyViewModel& key, const std::string& localeId, const std::string& form) {
  // Values are stored under locale and form joined by a fixed separator: "de" and "one" are looked
  // up as "de|~|one".
  const auto it = key.translationValues.find(localeId + "|~|" + form);
  return it == key.translationValues.end() ? std::string("<missing>") : it->second.phrase.string;
}

inline const TranslationKeyViewModel* findKey(const FileImportResult& result, const std::string& id) {
  for (const auto& key : result.convertedKeys) {
    // The pointer leads into the result, so the result must outlive it.
    if (key.id == id) return &key;
  }
  return nullptr;
}

}  // namespace tavrine::test
