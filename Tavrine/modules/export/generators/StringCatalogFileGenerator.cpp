#include "Tavrine/modules/export/generators/StringCatalogFileGenerator.h"

#include <nlohmann/json.hpp>

#include "Tavrine/modules/export/archive/ZipFileArchiver.h"
#include "Tavrine/modules/export/catalog/StringCatalogJson.h"
#include "Tavrine/modules/export/generators/StringsFileGenerator.h"
#include "Tavrine/modules/export/model/ExportError.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

namespace {

constexpr const char* translated = "translated";

}  // namespace

std::vector<SerializedExportFile> StringCatalogFileGeneratorImpl::generate(
    const std::vector<TranslationKeyViewModel>& keys, const std::vector<KnownLanguage>& targetLanguages,
    const std::set<std::string>& tableNames, const ProjectViewModel& project, const ExportFileSpecsViewModel& options,
    ExportProgress* progress) const {
  const std::string fallback = fallbackTableName(options, "Localizable");
  std::vector<SerializedExportFile> results;
  for (const auto& table : tableNames) {
    auto strings = nlohmann::json::object();
    for (const auto& key : keys) {
      if (tableNameOf(key, fallback) != table) continue;
      auto unit = [&](const KnownLanguage& language, PluralForm form) {
        // Placeholders leave the application's brackets as in every other
        // format: the catalog is read by the app, which would show them.
        std::string text = convertPlaceholders(
            capitalize(valueText(key, language.localeId, form), key.capitalizationPreference, language.locale), options);
        if (!isWellFormedUtf8(text)) {
          throw ExportError("the value of \"" + key.id + "\" in " + language.localeId + " is no UTF-8 text");
        }
        return SCTranslationContainer{{translated, std::move(text)}};
      };
      if (!isWellFormedUtf8(key.id)) throw ExportError("a key name is no UTF-8 text");
      if (key.isPlural) {
        std::map<std::string, SCPluralVariation> localizations;
        for (const auto& language : targetLanguages) {
          SCPluralVariation variation;
          for (const auto form : pluralForms(language.baseLanguage)) {
            variation.variations.plural[std::string(toRaw(form))] = unit(language, form);
          }
          localizations[languageTag(language.localeId)] = std::move(variation);
        }
        if (targetLanguages.empty()) continue;
        strings[key.id] = {{"extractionState", "manual"}, {"localizations", pluralLocalizationsDictionary(localizations)}};
      } else {
        std::map<std::string, SCTranslationContainer> localizations;
        for (const auto& language : targetLanguages) {
          localizations[languageTag(language.localeId)] = unit(language, singularForm(language.baseLanguage));
        }
        strings[key.id] = {{"extractionState", "manual"},
                           {"localizations", singularLocalizationsDictionary(localizations)}};
      }
    }
    const nlohmann::json root = {{"sourceLanguage", languageTag(project.baseLanguage.localeId)},
                                 {"strings", std::move(strings)},
                                 {"version", "1.0"}};
    if (progress) progress->advance();
    SerializedExportFile file;
    file.targetLanguage = project.baseLanguage;
    file.targetFileFormat = SupportedExportFile::xcodeStringCatalog;
    file.serializedContent = std::string();
    file.dataContent = serializeCatalog(root);
    file.fileSpecs = options;
    file.targetTableName = table;
    results.push_back(std::move(file));
  }
  return results;
}

}  // namespace tavrine
